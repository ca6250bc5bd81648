/*
 * Checks the scroll view's motion and clipping through touches sent as a user would make them. A
 * touch drags the content, letting go starts a glide or a spring back, and two touches zoom; the
 * tests move the scheduler by fixed frames of 1/60 s, so each offset can be worked out in advance.
 * The delegate counts notifications. The clipping test reads pixels and looks at the GL scissor
 * state after drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gui/CCScrollView.h"
#include "engine/scene/CCLayerColor.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Opens the protected steps to the tests.
class ProbedScrollView : public CCScrollView {
public:
    // The view is returned autoreleased, so a caller must add it to a parent to keep it.
    static ProbedScrollView* make(CCSize size) {
        auto* view = new ProbedScrollView();
        view->initWithViewSize(size);
        view->autorelease();
        return view;
    }
    using CCScrollView::relocateContainer;
};

class Scrolls : public CCScrollViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(CCScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

// A 200 x 200 view with its lower-left corner at (50, 20): it covers x 50..250, y 20..220 of the target.
class ScrollViewTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        view = ProbedScrollView::make(CCSize(200, 200));
        view->setPosition(CCPoint(50, 20));
        view->setDelegate(&scrolls);
        scene->addChild(view);
    }
    // At 0 the content's bottom edge is on the view's bottom edge; negative values show parts
    // higher up.
    float offsetY() { return view->getContentOffset().y; }

    // Hides the base fixture's view of the same name; the touch helpers are base members and go on
    // using the GL view.
    ProbedScrollView* view = nullptr;
    Scrolls scrolls;
};

TEST_F(ScrollViewTest, ADragStartsPastSevenPointsAndAVerticalViewIgnoresX) {
    view->setDirection(kCCScrollViewDirectionVertical);
    view->setContentSize(CCSize(200, 2000));
    view->setContentOffset(CCPoint(0, -1000));
    const struct {
        CCPoint to;
        float y;
        bool moved;
    } moves[] = {
        {{150, 106}, -1000, false},  // 6 points: ignored
        {{150, 108}, -1000, true},   // past the threshold: the drag starts, the content stays
        {{150, 118}, -990, true},
        {{190, 128}, -980, true},  // the horizontal part does not count
    };
    touchBegin(1, CCPoint(150, 100));
    EXPECT_TRUE(view->isDragging());
    // Movement is measured from the previous touch position, and the move that passes the
    // threshold is used up: from 108 to 118 the content goes 10 points, not the 18 since
    // touch-down.
    for (const auto& m : moves) {
        touchMove(1, m.to);
        EXPECT_FLOAT_EQ(offsetY(), m.y) << m.to.y;
        EXPECT_FLOAT_EQ(view->getContentOffset().x, 0);
        EXPECT_EQ(view->isTouchMoved(), m.moved);
    }
    touchCancel(1, CCPoint(190, 128));
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, PulledPastItsEndItGivesAFifthAndSpringsBackIn015Seconds) {
    view->setDirection(kCCScrollViewDirectionVertical);
    view->setContentSize(CCSize(200, 600));  // offsets from -400 (top shown) to 0 (bottom shown)
    view->setContentOffset(CCPoint(0, 0));
    touchBegin(1, CCPoint(150, 30));
    // The finger travels 170 points in all while the content is already at its limit; 200 / 5 = 40
    // is as far as it gives way.
    for (float y = 40; y <= 200; y += 10) {
        touchMove(1, CCPoint(150, y));
        EXPECT_LE(offsetY(), 40.0f) << "never more than a fifth of the view";
    }
    EXPECT_FLOAT_EQ(offsetY(), 40);
    touchEnd(1, CCPoint(150, 200));
    // A newly scheduled glide first runs on the second frame; it stops at the limit and starts the spring,
    // whose move takes its first (zero) tick on the frame after.
    step(1.0f / 60, 3);
    float highest = offsetY();
    EXPECT_LE(highest, 40.0f);
    // The spring's 0.15 s is nine frames of 1/60 s, so after eight it must still be on its way.
    step(1.0f / 60, 8);
    EXPECT_GT(offsetY(), 1.0f) << "not yet back after 8 frames";
    step(1.0f / 60);
    // Nine float steps may add up to slightly less than 0.15, hence the tolerance; one more frame
    // must land exactly.
    EXPECT_NEAR(offsetY(), 0, 0.01) << "back at the end after 0.15 s";
    step(1.0f / 60);
    EXPECT_FLOAT_EQ(offsetY(), 0);
}

TEST_F(ScrollViewTest, AFlingGlidesSlowingByFivePercentAFrameUntilAStepIsAPoint) {
    view->setDirection(kCCScrollViewDirectionVertical);
    // Long enough that the glide, at most 20 / 0.05 = 400 points, never meets the limit at either
    // end.
    view->setContentSize(CCSize(200, 20000));
    view->setContentOffset(CCPoint(0, -10000));
    touchBegin(1, CCPoint(150, 50));
    // These 10 points only pass the drag threshold. The next move of 20 shifts the content to
    // -9980 and also sets the speed of the glide.
    touchMove(1, CCPoint(150, 60));
    touchMove(1, CCPoint(150, 80));
    touchEnd(1, CCPoint(150, 80));
    ASSERT_FLOAT_EQ(offsetY(), -9980);
    std::vector<float> steps;
    float last = offsetY();
    for (int frame = 0; frame < 200; ++frame) {
        step(1.0f / 60);
        // Frames without movement are left out, both before the glide begins and after it has
        // ended.
        if (offsetY() != last) steps.push_back(offsetY() - last);
        last = offsetY();
    }
    ASSERT_GE(steps.size(), 2u);
    EXPECT_NEAR(steps[0], 20, 1e-3);
    EXPECT_NEAR(steps[1], 19, 1e-3);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] / steps[i - 1], 0.95f, 1e-3);
    // 20 x 0.95^59 is the first step of at most a point: it is not taken.
    EXPECT_EQ(steps.size(), 59u);
    // The last step taken is 20 x 0.95^58, about 1.02.
    EXPECT_GT(steps.back(), 1.0f);
}

TEST_F(ScrollViewTest, ContentSmallerThanTheViewSettlesTopLeft) {
    const CCSize sizes[] = {CCSize(0, 0), CCSize(100, 50)};
    for (const CCSize& size : sizes) {
        view->setContentSize(size);
        // An offset that is wrong on both axes, so that settling has something to correct.
        view->setContentOffset(CCPoint(-37, 13));
        // The offset is read with no scheduler step in between, so the move has to be immediate.
        view->relocateContainer(false);
        const CCPoint offset = view->getContentOffset();
        ASSERT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y));
        EXPECT_FLOAT_EQ(offset.x, 0) << "left edge at the view's left";
        // For the 50-point content this means an offset of 200 - 50 = 150.
        EXPECT_FLOAT_EQ(offset.y + size.height, 200) << "top edge at the view's top";
    }
}

TEST_F(ScrollViewTest, APinchZoomsAboutItsMiddleWithinTheScaleBounds) {
    view->setMinScale(0.5f);
    view->setMaxScale(2.0f);
    view->setContentSize(CCSize(400, 400));
    view->setContentOffset(CCPoint(-100, -100));

    // Two touches down at one point give nothing to compare with: no zoom, nothing that is not a number.
    touchBegin(1, CCPoint(150, 120));
    // The starting distance is 0, so a ratio to it would divide by zero.
    touchBegin(2, CCPoint(150, 120));
    touchMove(2, CCPoint(190, 120));
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_TRUE(std::isfinite(view->getContentOffset().x));
    touchEnd(1, CCPoint(150, 120));
    touchEnd(2, CCPoint(190, 120));

    touchBegin(1, CCPoint(100, 120));
    touchBegin(2, CCPoint(200, 120));
    // The touches go from 100 to 150 points apart, a zoom of 1.5.
    touchMove(2, CCPoint(250, 120));
    EXPECT_NEAR(view->getZoomScale(), 1.5f, 1e-4);
    // The pinch from a single point above must not have reported a zoom.
    EXPECT_EQ(scrolls.zooms, 1);
    // 500 points apart would be a zoom of 5.
    touchMove(2, CCPoint(600, 120));
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2) << "held at the maximum";
    touchEnd(1, CCPoint(100, 120));
    touchEnd(2, CCPoint(600, 120));

    // Bounds of 1 and 1 keep the zoom.
    view->setMinScale(1);
    view->setMaxScale(1);
    // The last pinch left the zoom at 2, so it is brought back to 1 first.
    view->setZoomScale(1);
    touchBegin(1, CCPoint(100, 120));
    touchBegin(2, CCPoint(200, 120));
    touchMove(2, CCPoint(250, 120));
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    touchEnd(1, CCPoint(100, 120));
    touchEnd(2, CCPoint(250, 120));
}

TEST_F(ScrollViewTest, AZoomOfZeroShowsNothing) {
    CCLayerColor* node = CCLayerColor::create(ccc4(255, 0, 0, 255), 10, 10);
    view->addChild(node);
    // Visible at first, so that the later result can only come from the zoom.
    EXPECT_TRUE(view->isNodeVisible(node));
    // The lower bound has to go first, as a zoom is held within the bounds.
    view->setMinScale(0);
    view->setZoomScale(0);
    EXPECT_FALSE(view->isNodeVisible(node));
}

TEST_F(ScrollViewTest, DrawingIsClippedToTheViewAndANestedViewToBothWithTheParentBoxRestored) {
    view->setContentSize(CCSize(300, 300));
    // Larger than the view: unclipped it would cover x 50..350 and y 20..320 of the target.
    view->addChild(CCLayerColor::create(ccc4(255, 0, 0, 255), 300, 300));
    drawFrame();
    EXPECT_EQ(pixelFromTop(100, 240 - 100).r, 255);
    EXPECT_EQ(pixelFromTop(30, 240 - 100).a, 0) << "left of the view";
    EXPECT_EQ(pixelFromTop(260, 240 - 100).a, 0) << "right of the view";
    EXPECT_EQ(pixelFromTop(100, 240 - 230).a, 0) << "above the view";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // Inside: a view at (100, 100) of the container, 200 x 200, green; then a blue square drawn after it.
    view->getContainer()->removeAllChildren();
    ProbedScrollView* inner = ProbedScrollView::make(CCSize(200, 200));
    // On the target the inner view covers x 150..350 and y 120..320, so only x 150..250 and y
    // 120..220 lie inside both.
    inner->setPosition(CCPoint(100, 100));
    inner->setContentSize(CCSize(300, 300));
    inner->addChild(CCLayerColor::create(ccc4(0, 255, 0, 255), 300, 300));
    view->addChild(inner, 0);
    CCLayerColor* blue = CCLayerColor::create(ccc4(0, 0, 255, 255), 20, 20);
    blue->setPosition(CCPoint(5, 5));
    // The higher order draws the square after the inner view. It lies at x 55..75, y 25..45,
    // outside the inner box, so it shows only if the outer box is in force again.
    view->addChild(blue, 1);
    drawFrame();
    EXPECT_EQ(pixelFromTop(200, 240 - 170).g, 255) << "inside both";
    EXPECT_EQ(pixelFromTop(260, 240 - 170).a, 0) << "inside the inner view only";
    EXPECT_EQ(pixelFromTop(200, 240 - 230).a, 0) << "above the outer view";
    EXPECT_EQ(pixelFromTop(120, 240 - 100).a, 0) << "in the outer view, left of the inner";
    EXPECT_EQ(pixelFromTop(65, 240 - 35).b, 255) << "drawn after the inner view: the outer box was restored";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

}  // namespace
