/*
 * Drives two kinds of slider with simulated touches. The vertical CIControlSlider is checked for
 * the value and thumb position that a touch gives, at the track's ends and just beyond them. The
 * horizontal CCMyControlSlider is checked for the events it sends, in order, through a touch that
 * ends on the slider or off it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/CCMyControlSlider.h"
#include "editor/CIControlSlider.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

const ccColor4B kGrey = {128, 128, 128, 255};
const ccColor4B kWhite = {255, 255, 255, 255};

// Each method appends a fixed number of its own and ignores the mask it is passed, so the list
// shows which registered action ran and in what order.
class EventLog : public CCObject {
public:
    void changed(CCObject*, unsigned int) { events.push_back(256); }
    void upInside(CCObject*, unsigned int) { events.push_back(32); }
    void upOutside(CCObject*, unsigned int) { events.push_back(64); }
    std::vector<int> events;
};

using SliderTest = guitest::GuiTest;

// A 100-point track standing at (160, 120): it runs from y = 70 to 170; the thumb is 10 high.
TEST_F(SliderTest, TheVerticalSliderTakesItsValueUpTheTrackWithinTheAllowedRange) {
    CIControlSlider* slider =
        CIControlSlider::create(solidSprite(10, 100, kGrey), solidSprite(10, 100, kGrey), solidSprite(20, 10, kWhite));
    ASSERT_NE(slider, nullptr);
    slider->setAnchorPoint(CCPoint(0.5f, 0.5f));
    slider->setPosition(CCPoint(160, 120));
    scene->addChild(slider);

    // A touch at the middle would mean 0.5, but a range of [0, 0] holds the value at 0.
    tap(CCPoint(160, 120));
    EXPECT_FLOAT_EQ(slider->getValue(), 0) << "allowed range [0, 0] until minimum and maximum are set";

    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    const struct {
        // The value is (y - 70) / 100, so 95 gives 0.25. The touches at 66 and 174 miss the track
        // by 4, less than half a thumb, and are taken with the value held at 0 or 1.
        float y, value;
    } cases[] = {{120, 0.5f}, {70, 0}, {66, 0}, {170, 1}, {174, 1}, {95, 0.25f}};
    for (const auto& c : cases) {
        touchBegin(1, CCPoint(160, c.y));
        EXPECT_NEAR(slider->getValue(), c.value, 1e-5) << c.y;
        // The thumb's position is in the slider's own coordinates, where the track starts at 0.
        EXPECT_NEAR(slider->getThumbSprite()->getPositionY(), c.value * 100, 1e-3) << c.y;
        touchEnd(1, CCPoint(160, c.y));
        EXPECT_NEAR(slider->getValue(), c.value, 1e-5) << c.y;
    }
    // Starts from the middle, so that a touch taken by mistake would show as a jump to 1. The
    // touch at 176 is 6 above the track's end, more than half a thumb.
    slider->setValue(0.5f);
    touchBegin(1, CCPoint(160, 176));  // beyond half a thumb above the track: not the slider's
    touchEnd(1, CCPoint(160, 176));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
}

TEST_F(SliderTest, TheReleaseReportsWhereTheTouchLeftTheSlider) {
    CCMyControlSlider* slider = CCMyControlSlider::create(solidSprite(100, 10, kGrey), solidSprite(100, 10, kGrey),
                                                          solidSprite(20, 20, kWhite));
    ASSERT_NE(slider, nullptr);
    slider->setPosition(CCPoint(160, 120));
    scene->addChild(slider);
    EventLog log;
    slider->addTargetWithActionForControlEvents(&log, cccontrol_selector(EventLog::changed),
                                                CCControlEventValueChanged);
    slider->addTargetWithActionForControlEvents(&log, cccontrol_selector(EventLog::upInside),
                                                CCControlEventTouchUpInside);
    slider->addTargetWithActionForControlEvents(&log, cccontrol_selector(EventLog::upOutside),
                                                CCControlEventTouchUpOutside);
    const struct {
        float endY;
        // The code expected from EventLog: 32 when the touch ends on the slider, 64 when it ends
        // at y = 200, well above it.
        int release;
    } cases[] = {{121, 32}, {200, 64}};
    for (const auto& c : cases) {
        log.events.clear();
        touchBegin(1, CCPoint(150, 121));
        touchMove(1, CCPoint(170, 121));
        touchMove(1, CCPoint(180, c.endY));
        // One report for the touch's beginning and one for each move, even when the second move
        // leaves the slider.
        EXPECT_EQ(log.events, std::vector<int>({256, 256, 256})) << "moves send only value changed";
        touchEnd(1, CCPoint(180, c.endY));
        // The release sends one more value change before the event that tells inside from outside.
        EXPECT_EQ(log.events, std::vector<int>({256, 256, 256, 256, c.release}));
    }
}

}  // namespace
