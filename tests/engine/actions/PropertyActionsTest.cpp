/*
 * Starts property actions on a node and compares the node's values at chosen times with results
 * worked out by hand. Most tests call startWithTarget and then update(t) directly, with t as the
 * fraction of the duration; those about stacking, repeating and finishing go through run() and
 * frame() of the fixture. The start must come first, because the actions take their starting
 * values from the target at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/actions/CCActionProperty.h"
#include "engine/scene/CCNodeRGBA.h"
#include "tests/engine/actions/ActionTestSupport.h"

using namespace stage2d;

namespace {

class PropertyActions : public actiontest::ActionFixture {
protected:
    // Starts the action on the node and updates it at t.
    void at(CCActionInterval* action, float t, CCNode* target = nullptr) {
        // A null target falls back to the fixture's node, so this helper can't be used to test an
        // action without a target.
        action->startWithTarget(target ? target : node);
        action->update(t);
    }
};

TEST_F(PropertyActions, RotateToTakesTheShorterWayRound) {
    struct Case {
        float start, destination, end;
    };
    // The end angle is start plus the shorter turn and isn't brought back into 0 to 360: 350 to 10
    // turns +20 and ends at 370, 10 to 350 turns -20 and ends at -10. -350 and 10 are the same
    // direction, so nothing turns.
    for (const Case& c : {Case{350, 10, 370}, Case{-350, 10, -350}, Case{10, 350, -10}, Case{0, 90, 90}}) {
        node->setRotationX(c.start);
        node->setRotationY(c.start);
        at(CCRotateTo::create(1, c.destination), 1);
        EXPECT_FLOAT_EQ(node->getRotationX(), c.end) << c.start << " -> " << c.destination;
        EXPECT_FLOAT_EQ(node->getRotationY(), c.end) << c.start << " -> " << c.destination;
    }
}

TEST_F(PropertyActions, SkewToReducesXByHalfATurnAndYByAWholeTurn) {
    node->setSkewX(200);
    node->setSkewY(200);
    // At the start 200 becomes 20 for x (200 - 180), but stays 200 for y, being under 360. From
    // there x runs to 30 and y to 190.
    CCSkewTo* skew = CCSkewTo::create(1, 30, 190);
    at(skew, 0);
    EXPECT_FLOAT_EQ(node->getSkewX(), 20);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200);
    skew->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getSkewY(), 190);

    node->setSkewX(10);
    node->setSkewY(0);
    at(CCSkewBy::create(1, 15, -5), 1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 25);
    EXPECT_FLOAT_EQ(node->getSkewY(), -5);
}

TEST_F(PropertyActions, MovesStackWithWhatElseMovesTheNode) {
    node->setPosition(CCPoint(5, 5));
    run(CCMoveBy::create(1, CCPoint(100, 0)));
    run(CCMoveBy::create(1, CCPoint(0, 10)));
    // Five quarter-second frames add up to 1.25 s, one frame more than the moves last, so both
    // have finished. Each adds its own part to the position: 5 + 100 across and 5 + 10 up. Were
    // either to write start plus offset blindly, it would wipe out the other.
    for (int i = 0; i < 5; ++i) frame(0.25f);
    EXPECT_FALSE(running());
    EXPECT_FLOAT_EQ(node->getPositionX(), 105);
    EXPECT_FLOAT_EQ(node->getPositionY(), 15);

    run(CCMoveTo::create(1, CCPoint(0, 0)));
    frame(0);
    frame(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    EXPECT_FLOAT_EQ(node->getPositionY(), 0);
}

TEST_F(PropertyActions, JumpsAreParabolasOfTheirHeightSharingTheDuration) {
    node->setPosition(CCPoint(0, 0));
    // Two jumps share the one second, so each takes half of t. The peaks of 50 fall at 0.25 and
    // 0.75 and the landings at 0.5 and 1, while x advances evenly.
    CCJumpBy* jump = CCJumpBy::create(1, CCPoint(100, 0), 50, 2);
    jump->startWithTarget(node);
    struct Sample {
        float t, x, y;
    };
    for (const Sample& s : {Sample{0.25f, 25, 50}, Sample{0.5f, 50, 0}, Sample{0.75f, 75, 50}, Sample{1, 100, 0}}) {
        jump->update(s.t);
        EXPECT_FLOAT_EQ(node->getPositionX(), s.x) << "t = " << s.t;
        EXPECT_NEAR(node->getPositionY(), s.y, 1e-4) << "t = " << s.t;
    }

    // A jump-to aims at its destination again on every start.
    node->setPosition(CCPoint(0, 0));
    // The second round starts at x = 40, where the distance left is 0. An offset kept from the
    // first round would carry the node on to 80.
    run(CCRepeat::create(CCJumpTo::create(1, CCPoint(40, 0), 10, 1), 2));
    for (int i = 0; i < 6; ++i) frame(0.5f);
    EXPECT_FALSE(running());
    EXPECT_FLOAT_EQ(node->getPositionX(), 40);
}

TEST_F(PropertyActions, BezierFollowsTheCubicAndEndsExactlyAtItsEnd) {
    // At one half the four values weigh 1, 3, 3 and 1 eighths: (0 + 3 + 6 + 3) / 8 = 1.5.
    EXPECT_FLOAT_EQ(bezierat(0, 1, 2, 3, 0.5f), 1.5f);
    node->setPosition(CCPoint(10, 20));
    // The end point comes first in the config, followed by the two control points. For a
    // CCBezierBy all three are offsets from the start, so the end is (10 + 30, 20 - 7) = (40, 13).
    _ccBezierConfig config{CCPoint(30, -7), CCPoint(100, 100), CCPoint(-50, 80)};
    at(CCBezierBy::create(1, config), 1);
    EXPECT_EQ(node->getPositionX(), 40);
    EXPECT_EQ(node->getPositionY(), 13);
    // A quarter of the way the first control point weighs three times the second.
    node->setPosition(CCPoint(10, 20));
    at(CCBezierBy::create(1, config), 0.25f);
    // The weights at t = 0.25 are 3 * 0.25 * 0.75² = 0.421875, 3 * 0.25² * 0.75 = 0.140625 and
    // 0.25³ = 0.015625. The start offset is zero and drops out.
    EXPECT_NEAR(node->getPositionX(), 10 + 0.421875 * 100 + 0.140625 * -50 + 0.015625 * 30, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 20 + 0.421875 * 100 + 0.140625 * 80 + 0.015625 * -7, 1e-4);
    // Puts the node on the forward curve's end, since the reverse also works with offsets from
    // wherever it starts.
    node->setPosition(CCPoint(40, 13));

    // Its reverse runs the same curve back to the start.
    auto* back = static_cast<CCActionInterval*>(CCBezierBy::create(1, config)->reverse());
    at(back, 0.25f);  // where the forward curve was at three quarters
    EXPECT_NEAR(node->getPositionX(), 10 + 0.140625 * 100 + 0.421875 * -50 + 0.421875 * 30, 1e-4);
    EXPECT_NEAR(node->getPositionY(), 20 + 0.140625 * 100 + 0.421875 * 80 + 0.421875 * -7, 1e-4);
    node->setPosition(CCPoint(40, 13));
    at(back, 1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    EXPECT_FLOAT_EQ(node->getPositionY(), 20);
    _ccBezierConfig absolute{CCPoint(0, 0), CCPoint(5, 5), CCPoint(6, 6)};
    // The To variant reads the config as positions, so the node ends at (0, 0) itself and not at
    // an offset from (10, 20).
    at(CCBezierTo::create(1, absolute), 1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    EXPECT_FLOAT_EQ(node->getPositionY(), 0);
}

TEST_F(PropertyActions, ScaleByMultipliesAndItsReverseDivides) {
    node->setScale(1.5f);
    CCScaleBy* twice = CCScaleBy::create(1, 2);
    at(twice, 1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    at(static_cast<CCActionInterval*>(twice->reverse()), 1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);

    // The scale is 1.5 on both axes here, so halfway x is (1.5 + 0.5) / 2 = 1 and y is (1.5 + 4) /
    // 2 = 2.75.
    at(CCScaleTo::create(1, 0.5f, 4), 0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.75f);

    // Nothing scales a node back from 0: no reverse rather than an infinite scale.
    EXPECT_EQ(CCScaleBy::create(1, 0)->reverse(), nullptr);
    // A zero on one axis is enough to rule out the reverse.
    EXPECT_EQ(CCScaleBy::create(1, 2, 0)->reverse(), nullptr);
}

TEST_F(PropertyActions, BlinkShowsTheSecondHalfOfEachSliceAndRestoresVisibilityOnStop) {
    // Starting hidden makes the restore visible in the test: stop() has to bring back false, not
    // just show the node.
    node->setVisible(false);
    CCBlink* blink = CCBlink::create(1, 2);
    blink->startWithTarget(node);
    // Two blinks make slices of 0.5, each hidden up to 0.25 and shown after it. 0.1 and 0.6 are
    // 0.1 into their slice and hidden; 0.3 and 0.8 are 0.3 into it and shown.
    for (float t : {0.1f, 0.3f, 0.6f, 0.8f}) {
        blink->update(t);
        EXPECT_EQ(node->isVisible(), std::fmod(t, 0.5f) > 0.25f) << "t = " << t;
    }
    blink->update(0.3f);
    ASSERT_TRUE(node->isVisible());
    blink->stop();
    EXPECT_FALSE(node->isVisible());

    // No blinks: nothing to divide the time into, the visibility is left alone.
    node->setVisible(true);
    run(CCBlink::create(1, 0));
    for (int i = 0; i < 3; ++i) {
        frame(0.3f);
        EXPECT_TRUE(node->isVisible());
    }
}

TEST_F(PropertyActions, FadesAndTintsTruncateAndWrapTheirBytes) {
    CCNodeRGBA* coloured = CCNodeRGBA::create();
    struct Case {
        std::function<CCActionInterval*()> make;
        unsigned char opacity;
    };
    coloured->setOpacity(255);
    for (const Case& c : {Case{[] { return CCFadeIn::create(1); }, 127}, Case{[] { return CCFadeOut::create(1); }, 127},
                          Case{[] { return CCFadeTo::create(1, 0); }, 127}}) {
        coloured->setOpacity(255);
        // Half of 255 is 127.5, which is cut to 127 and not rounded to 128.
        at(c.make(), 0.5f, coloured);
        EXPECT_EQ(coloured->getOpacity(), c.opacity);
    }

    coloured->setColor({200, 10, 0});
    // Channels wrap modulo 256 instead of stopping at the limits: 200 + 100 = 300 gives 44, and 10
    // - 20 = -10 gives 246.
    at(CCTintBy::create(1, 100, -20, 0), 1, coloured);
    EXPECT_EQ(coloured->getColor().r, 44);
    EXPECT_EQ(coloured->getColor().g, 246);

    coloured->setColor({100, 0, 0});
    // The copy must carry the colour offsets along: 100 - 50 = 50. It belongs to the test, hence
    // the release below.
    auto* copy = static_cast<CCActionInterval*>(CCTintBy::create(1, -50, 0, 0)->copy());
    at(copy, 1, coloured);
    EXPECT_EQ(coloured->getColor().r, 50);
    copy->release();

    coloured->setColor({0, 100, 200});
    at(CCTintTo::create(1, 255, 0, 100), 0.5f, coloured);
    EXPECT_EQ(coloured->getColor().r, 127);
    EXPECT_EQ(coloured->getColor().g, 50);
    EXPECT_EQ(coloured->getColor().b, 150);
}

// A caller that reverses one of these actions gets null and has to check for it.
TEST_F(PropertyActions, ToActionsHaveNoReverse) {
    EXPECT_EQ(CCRotateTo::create(1, 10)->reverse(), nullptr);
    EXPECT_EQ(CCSkewTo::create(1, 10, 10)->reverse(), nullptr);
    EXPECT_EQ(CCScaleTo::create(1, 2)->reverse(), nullptr);
    EXPECT_EQ(CCFadeTo::create(1, 10)->reverse(), nullptr);
    EXPECT_EQ(CCTintTo::create(1, 1, 2, 3)->reverse(), nullptr);
}

TEST_F(PropertyActions, ATargetOfTheWrongKindOrNoneIsLeftAlone) {
    // The order matters: the loop at the end takes the entries from index 8 on as the fades and
    // tints. An action of another kind has to go in before CCFadeIn with that index raised, or the
    // loop runs the wrong ones.
    const std::vector<std::function<CCActionInterval*()>> makers = {
        [] { return CCRotateTo::create(1, 10); },
        [] { return CCRotateBy::create(1, 10); },
        [] { return CCMoveTo::create(1, CCPoint(1, 1)); },
        [] { return CCSkewBy::create(1, 10, 10); },
        [] { return CCJumpTo::create(1, CCPoint(1, 1), 5, 2); },
        [] { return CCBezierTo::create(1, _ccBezierConfig{}); },
        [] { return CCScaleBy::create(1, 2); },
        [] { return CCBlink::create(1, 3); },
        [] { return CCFadeIn::create(1); },
        [] { return CCFadeTo::create(1, 9); },
        [] { return CCTintTo::create(1, 1, 2, 3); },
        [] { return CCTintBy::create(1, 1, 2, 3); },
    };
    for (const auto& make : makers) {
        CCActionInterval* action = make();
        // Started directly, because at() would put the fixture's node in place of null. Start,
        // update and stop must each cope without a target.
        action->startWithTarget(nullptr);
        action->update(0.5f);
        action->stop();
    }
    // A plain node has no colour: the fades and tints leave it as it is.
    node->setVisible(true);
    for (int i = 8; i < static_cast<int>(makers.size()); ++i) at(makers[i](), 0.5f);
    EXPECT_TRUE(node->isVisible());
}

}  // namespace
