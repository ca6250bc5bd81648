/*
 * Plays frame animations and flips on sprites, then checks both the order in which frames were set
 * and the pixel that is drawn. The texture is a row of single-colour texels, so a frame's column
 * gives its colour and its place in the animation. CCAnimate sets a frame once the time passes
 * that frame's split time, which is its start as a fraction of one loop. The tests drive most
 * actions by hand, with startWithTarget before update or step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actions/CCActionAnimate.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/render/CCAnimation.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCActionManager.h"
#include "tests/engine/render/RenderTestSupport.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kGreen;
using rendertest::kBlue;
using rendertest::kWhite;

namespace {

const RGBA kGrey = {128, 128, 128, 255};
// The position in this list is the texel column, and so the number that WatchedSprite notes: 0 is
// red, 4 is grey.
const std::vector<RGBA> kColours = {kRed, kGreen, kBlue, kWhite, kGrey};

// A sprite that notes the column of each frame it is given, so a test sees the order frames pass in.
class WatchedSprite : public CCSprite {
public:
    // A null frame isn't noted but is still passed on, so the sprite behaves as it would without
    // the watching.
    void setDisplayFrame(CCSpriteFrame* frame) override {
        if (frame) columns.push_back(static_cast<int>(frame->getRect().origin.x));
        CCSprite::setDisplayFrame(frame);
    }
    std::vector<int> columns;
};

class SpriteActions : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // One texel per frame: red, green, blue, white; grey is the sprite's own picture.
        texture = new CCTexture2D();
        texture->initWithData(kColours.data(), kCCTexture2DPixelFormat_RGBA8888, 5, 1, CCSize(5, 1));
        // Without smoothing, a texel enlarged 32 times keeps its pure colour; blending with its
        // neighbours would spoil the exact comparisons.
        texture->setAliasTexParameters();
        sprite = new WatchedSprite();
        sprite->initWithTexture(texture, CCRect(4, 0, 1, 1));
    }
    void TearDown() override {
        sprite->release();
        texture->release();
        // Popped before the base class tears down, so that autoreleased animations and frames let
        // go of the texture while the render setup still stands.
        CCPoolManager::sharedPoolManager()->pop();
        RenderTest::TearDown();
    }
    // Frames of the given delay units, one per texel column from 0.
    CCAnimation* animation(std::vector<float> units, float delayPerUnit, unsigned int loops = 1) {
        CCArray* frames = CCArray::createWithCapacity(static_cast<unsigned int>(units.size()));
        for (unsigned int i = 0; i < units.size(); ++i) {
            auto* frame = new CCAnimationFrame();
            frame->initWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(static_cast<float>(i), 0, 1, 1)),
                                       units[i], nullptr);
            frames->addObject(frame);
            // The array keeps its own reference, so the one from new is given up here.
            frame->release();
        }
        return CCAnimation::create(frames, delayPerUnit, loops);
    }
    // What the sprite shows, drawn 32 x 32 in the middle of the target.
    RGBA shown() {
        clearTarget();
        rendertest::loadPixelProjection(64, 64);
        sprite->setPosition(CCPoint(32, 32));
        sprite->setScale(32);
        sprite->visit();
        return pixelFromTop(32, 32);
    }

    CCTexture2D* texture = nullptr;
    WatchedSprite* sprite = nullptr;
};

TEST_F(SpriteActions, FramesAreShownWhenTheirSplitTimeComes) {
    // Four frames of one unit at 0.1 s last 0.4 s, and each starts a quarter later than the one
    // before.
    CCAnimate* animate = CCAnimate::create(animation({1, 1, 1, 1}, 0.1f));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
    EXPECT_EQ(animate->getSplitTimes(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
    // Units of 1 and 3 make 4 in all, so the second frame starts at 1/4 however long it stays.
    EXPECT_EQ(CCAnimate::create(animation({1, 3}, 0.1f))->getSplitTimes(), (std::vector<float>{0, 0.25f}));

    EXPECT_EQ(shown(), kGrey);
    animate->startWithTarget(sprite);
    animate->update(0);
    EXPECT_EQ(shown(), kRed);
    animate->update(0.3f);
    EXPECT_EQ(shown(), kGreen);
    // Jumps from the second frame to the end. The third is still set on the way, which is why the
    // log holds all four columns.
    animate->update(1);
    EXPECT_EQ(shown(), kWhite);
    EXPECT_EQ(sprite->columns, (std::vector<int>{0, 1, 2, 3}));

    // A slow frame passes several frames in one update, in order.
    sprite->columns.clear();
    // A new start has to begin again at the first frame; otherwise the log would stay empty.
    animate->startWithTarget(sprite);
    animate->update(0);
    animate->update(0.8f);
    EXPECT_EQ(sprite->columns, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(shown(), kWhite);
}

TEST_F(SpriteActions, EachLoopStartsAgainFromTheFirstFrame) {
    CCAnimate* animate = CCAnimate::create(animation({1, 1, 1, 1}, 0.1f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    animate->startWithTarget(sprite);
    // Two loops double the time: 0.45 is 0.9 of the first loop, past the last split at 0.75. 0.5
    // is exactly the beginning of the second loop, where only the first frame is due.
    animate->update(0.45f);
    EXPECT_EQ(shown(), kWhite);
    sprite->columns.clear();
    animate->update(0.5f);
    EXPECT_EQ(sprite->columns, (std::vector<int>{0}));
    EXPECT_EQ(shown(), kRed);
}

TEST_F(SpriteActions, TheRestoreFlagPutsBackTheEarlierFrameOnStop) {
    for (bool restore : {true, false}) {
        // Sets grey as the earlier frame for each round, so neither depends on what the other left
        // showing.
        sprite->setDisplayFrame(CCSpriteFrame::createWithTexture(texture, CCRect(4, 0, 1, 1)));
        CCAnimation* frames = animation({1, 1, 1}, 0.1f);
        frames->setRestoreOriginalFrame(restore);
        CCAnimate* animate = CCAnimate::create(frames);
        animate->startWithTarget(sprite);
        // With three equal frames the splits are 0, 1/3 and 2/3, so 0.5 shows the second one.
        animate->update(0.5f);
        ASSERT_EQ(shown(), kGreen);
        animate->stop();
        EXPECT_EQ(shown(), restore ? kGrey : kGreen) << "restore " << restore;
    }
}

TEST_F(SpriteActions, TheReversePlaysCopiesOfTheFramesBackwards) {
    CCAnimation* frames = animation({1, 1, 2}, 0.25f, 3);
    frames->setRestoreOriginalFrame(true);
    auto* reversed = dynamic_cast<CCAnimate*>(CCAnimate::create(frames)->reverse());
    ASSERT_NE(reversed, nullptr);
    CCAnimation* back = reversed->getAnimation();
    EXPECT_EQ(back->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(back->getLoops(), 3u);
    EXPECT_TRUE(back->getRestoreOriginalFrame());
    // Compares the objects themselves: the reverse holds copies, so changing one of its frames
    // leaves the original animation alone.
    EXPECT_NE(back->getFrames()->objectAtIndex(0), frames->getFrames()->objectAtIndex(2));
    // Backwards the units are 2, 1, 1 out of 4, which gives starts at 0, 0.5 and 0.75.
    EXPECT_EQ(reversed->getSplitTimes(), (std::vector<float>{0, 0.5f, 0.75f}));

    reversed->startWithTarget(sprite);
    // Three loops make 0.2 into 0.6 and 0.3 into 0.9 of the first loop, past the splits at 0.5 and
    // 0.75 in turn.
    for (float t : {0.0f, 0.2f, 0.3f}) reversed->update(t);
    EXPECT_EQ(sprite->columns, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(shown(), kRed);
}

TEST_F(SpriteActions, AnAnimationOfNoLengthShowsItsLastFrame) {
    CCActionManager* manager = new CCActionManager();
    // The length is zero either through the delay or through the units. The split times must come
    // out as 0, not as the result of dividing zero by zero.
    for (CCAnimation* still : {animation({1, 1, 1}, 0), animation({0, 0, 0}, 0.1f)}) {
        sprite->columns.clear();
        CCAnimate* animate = CCAnimate::create(still);
        EXPECT_EQ(animate->getSplitTimes(), (std::vector<float>{0, 0, 0}));
        manager->addAction(animate, sprite, false);
        manager->update(0.1f);
        manager->update(0.1f);
        // The action has to finish and leave the manager, with each frame set once even though
        // there were two updates.
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(sprite), 0u);
        EXPECT_EQ(sprite->columns, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(shown(), kBlue);
    }
    manager->release();
}

TEST_F(SpriteActions, NoAnimationOrATargetThatIsNoSpriteIsLeftAlone) {
    EXPECT_EQ(CCAnimate::create(nullptr), nullptr);
    CCNode* node = CCNode::create();
    CCAnimation* frames = animation({1, 1}, 0.1f);
    // With the flag set, stop() also has an earlier frame to think of, which a plain node or a
    // null target can't supply.
    frames->setRestoreOriginalFrame(true);
    CCAnimate* animate = CCAnimate::create(frames);
    for (CCNode* target : {node, static_cast<CCNode*>(nullptr)}) {
        animate->startWithTarget(target);
        animate->update(0.7f);
        animate->stop();
    }
    CCFlipX::create(true)->startWithTarget(node);
}

TEST_F(SpriteActions, FlipsTurnTheSpritesPicture) {
    CCSprite* pair = CCSprite::createWithTexture(texture, CCRect(0, 0, 2, 1));
    pair->setPosition(CCPoint(32, 32));
    pair->setScale(16);
    auto leftColour = [&] {
        clearTarget();
        rendertest::loadPixelProjection(64, 64);
        pair->visit();
        // The pair is 32 pixels wide around x = 32, from 16 to 48, so 20 lies in its left texel.
        return pixelFromTop(20, 32);
    };
    EXPECT_EQ(leftColour(), kRed);
    CCFiniteTimeAction* flip = CCFlipX::create(true);
    flip->startWithTarget(pair);
    // The flip is applied by stepping, not by starting alone, so both calls are made before
    // looking at the picture.
    flip->step(0);
    EXPECT_TRUE(pair->isFlipX());
    EXPECT_EQ(leftColour(), kGreen);
    // The reverse of a flip to true is a flip to false, which puts red back on the left.
    CCFiniteTimeAction* back = flip->reverse();
    back->startWithTarget(pair);
    back->step(0);
    EXPECT_EQ(leftColour(), kRed);

    CCFiniteTimeAction* flipY = CCFlipY::create(true);
    flipY->startWithTarget(pair);
    flipY->step(0);
    // Only the flag is checked, because a picture one texel high looks the same upside down.
    EXPECT_TRUE(pair->isFlipY());
}

}  // namespace
