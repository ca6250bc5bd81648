/*
 * Checks that CIScrollView's content and the thumb of its side bar stay in step, whichever of the
 * two is dragged. The content offset runs from -600, with the top showing, to 0, with the bottom
 * showing, while the thumb's centre runs from 175 down to 25. Touches near the right edge take the
 * bar and those further left take the content. The last test leaves nothing to scroll, where the
 * positions must still be finite.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/CIScrollView.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// A 200 x 200 view at (50, 20) of the target on content 800 tall, scrolled to its top.
class ScrollViewTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        view = CIScrollView::create(CCSize(200, 200), nullptr);
        view->setDirection(kCCScrollViewDirectionVertical);
        view->setPosition(CCPoint(50, 20));
        view->setContentSize(CCSize(200, 800));
        // The lowest offset comes from both heights, 200 - 800 = -600, so the content size has to
        // be set first.
        view->setContentOffset(view->minContainerOffset());
        scene->addChild(view);
    }
    // A point of the view in target coordinates.
    static CCPoint at(float x, float y) { return CCPoint(50 + x, 20 + y); }
    float thumbY() const { return view->getThumb()->getPositionY(); }
    float offsetY() const { return view->getContentOffset().y; }
    CIScrollView* view = nullptr;
};

TEST_F(ScrollViewTest, TheThumbShowsTheVisiblePartAndDragsTheContent) {
    view->setVerticalSliderVisible(true);
    CCScale9Sprite* thumb = view->getThumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->getParent(), view);
    EXPECT_EQ(view->getChildByTag(CIScrollView::kThumbTag), thumb);
    EXPECT_EQ(view->getChildByTag(CIScrollView::kTrackTag), view->getTrack());
    EXPECT_FLOAT_EQ(thumb->getPreferredSize().height, 50) << "a quarter of the content shows";
    EXPECT_FLOAT_EQ(thumb->getPositionX(), 192);
    // The centre of a thumb 50 high at the top of a view 200 high: 200 - 25 = 175.
    EXPECT_FLOAT_EQ(thumbY(), 175) << "the bar starts at the top";
    EXPECT_FLOAT_EQ(view->getTrack()->getPreferredSize().height, 210);

    // The thumb's centre follows the touch; past either end it stays at that end.
    const struct {
        // The offset is -600 * (thumb - 25) / 150: a touch at 40 gives -600 * 15 / 150 = -60.
        // Going from 230 back to 175 checks that the overshoot is not remembered.
        float touchY, offset, thumb;
    } cases[] = {{100, -300, 100}, {230, -600, 175}, {175, -600, 175}, {40, -60, 40}, {-5, 0, 25}};
    touchBegin(1, at(195, 100));
    for (const auto& c : cases) {
        touchMove(1, at(195, c.touchY));
        EXPECT_FLOAT_EQ(offsetY(), c.offset) << c.touchY;
        EXPECT_FLOAT_EQ(thumbY(), c.thumb) << c.touchY;
    }
    touchEnd(1, at(195, 100));
    // The last move was at -5, so -300 shows that the release applies its own position too.
    EXPECT_FLOAT_EQ(offsetY(), -300);
}

TEST_F(ScrollViewTest, TheThumbFollowsAContentDragAndItsGlide) {
    view->setVerticalSliderVisible(true);
    touchBegin(1, at(184, 60));  // the bar's left edge belongs to the content
    touchMove(1, at(184, 90));   // starts the drag
    touchMove(1, at(184, 150));  // the content moves up by 60
    EXPECT_FLOAT_EQ(offsetY(), -540);
    // At offset -540 this is 135 + 25 = 160.
    EXPECT_FLOAT_EQ(thumbY(), 150.0f * 540 / 600 + 25);
    touchMove(1, at(184, 190));
    touchEnd(1, at(184, 190));
    const float released = offsetY();
    step(1.0f / 30, 30);
    EXPECT_GT(offsetY(), released) << "the content glides on";
    // The offset is limited to -600 .. 0 before the conversion, so a glide past an end leaves the
    // thumb resting at that end.
    const float expected = 150.0f * (0 - std::max(-600.0f, std::min(0.0f, offsetY()))) / 600 + 25;
    EXPECT_FLOAT_EQ(thumbY(), expected);
}

TEST_F(ScrollViewTest, ContentNoTallerThanTheViewShowsOrKeepsNoTravel) {
    // Content exactly as tall as the view gets no bar, even when one is asked for.
    CIScrollView* flat = CIScrollView::create(CCSize(200, 200), nullptr);
    flat->setContentSize(CCSize(200, 200));
    flat->setVerticalSliderVisible(true);
    EXPECT_EQ(flat->getThumb(), nullptr);

    // The bar is created while the content is still 800 tall and the content shrinks afterwards,
    // so an existing thumb meets a travel of zero and then a negative one.
    view->setVerticalSliderVisible(true);
    touchBegin(1, at(195, 100));
    touchEnd(1, at(195, 100));
    for (float height : {200.0f, 120.0f}) {
        view->setContentSize(CCSize(200, height));
        view->updateVerticalSliderPosition(false);
        EXPECT_FLOAT_EQ(thumbY(), 175) << height << ": the thumb rests at the top";
        touchBegin(1, at(195, 30));
        touchMove(1, at(195, 60));
        touchEnd(1, at(195, 60));
        // With equal heights the travel is 200 - 200 = 0, and dividing by it would give an
        // infinite value or NaN.
        EXPECT_TRUE(std::isfinite(offsetY())) << height;
        // Shorter content hangs from the top: a height of 120 gives an offset of 80.
        EXPECT_FLOAT_EQ(offsetY(), 200 - height) << height << ": the content's top shows";
        EXPECT_FLOAT_EQ(thumbY(), 175) << height;
        touchBegin(1, at(100, 100));
        touchMove(1, at(100, 140));
        touchEnd(1, at(100, 180));
        step(1.0f / 30, 20);
        EXPECT_TRUE(std::isfinite(thumbY())) << height;
    }
}

}  // namespace
