/*
 * Drives a slider with simulated touches and direct setter calls, then checks its value, its thumb
 * and progress sprites and the value-changed events it sends. The fixture builds one slider in the
 * inherited scene and registers a counter as its event target, so the count is shared state that a
 * test sets to zero just before the calls it wants to measure. Touch positions are scene points,
 * and the expected values follow from where they fall along the track. The later tests cover range
 * setters, the disabled state, non-finite numbers, empty spans and missing sprites.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gui/CCControlSlider.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

const ccColor4B kGrey = {128, 128, 128, 255};
const ccColor4B kBlue = {0, 0, 255, 255};
const ccColor4B kWhite = {255, 255, 255, 255};

class Counter : public CCObject {
public:
    // Takes the sender and the event bits because a control calls its targets with them; both are
    // ignored, as only the number of calls matters.
    void changed(CCObject*, unsigned int) { ++count; }
    int count = 0;
};

// A 100-point track centred at (160, 120): it runs from x = 110 to 210; the thumb is 20 wide.
class SliderTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        slider = CCControlSlider::create(solidSprite(100, 10, kGrey), solidSprite(100, 10, kBlue),
                                         solidSprite(20, 20, kWhite));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null slider.
        ASSERT_NE(slider, nullptr);
        slider->setPosition(CCPoint(160, 120));
        slider->addTargetWithActionForControlEvents(&counter, cccontrol_selector(Counter::changed),
                                                    CCControlEventValueChanged);
        scene->addChild(slider);
    }
    // The progress sprite is cropped to end at the thumb's centre: at value 0.5 on this track the
    // thumb is at x 50, and texture rect and content size are both 50 wide. Checking both catches
    // a crop that changes one without the other.
    void expectLaidOut() {
        const float thumbX = slider->getThumbSprite()->getPositionX();
        EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, thumbX);
        EXPECT_FLOAT_EQ(slider->getProgressSprite()->getContentSize().width, thumbX);
    }
    CCControlSlider* slider = nullptr;
    Counter counter;
};

TEST_F(SliderTest, ATouchSetsTheValueWithinTheAllowedRange) {
    const struct {
        const char* name;
        float minAllowed, maxAllowed;
        float touchX;
        float value;
    } cases[] = {
        {"left end", 0, 1, 110, 0},
        {"middle", 0, 1, 160, 0.5f},
        {"right end", 0, 1, 210, 1},
        {"half a thumb left of the track", 0, 1, 101, 0},
        {"half a thumb right of the track", 0, 1, 219, 1},
        {"allowed minimum", 0.2f, 0.8f, 110, 0.2f},
        {"allowed maximum", 0.2f, 0.8f, 210, 0.8f},
        {"inverted allowed range gives its minimum", 0.8f, 0.2f, 160, 0.8f},
    };
    // The value is the touch's distance from the track's start over its width, then held to the
    // allowed range: x 160 gives (160 - 110) / 100 = 0.5. In the inverted case that 0.5 meets a
    // minimum of 0.8 and a maximum of 0.2, and the minimum wins.
    for (const auto& c : cases) {
        slider->setMinimumAllowedValue(c.minAllowed);
        slider->setMaximumAllowedValue(c.maxAllowed);
        // Reset after the setters, so that only what the touch sends is counted.
        counter.count = 0;
        touchBegin(1, CCPoint(c.touchX, 121));
        EXPECT_TRUE(slider->isSelected()) << c.name;
        EXPECT_FLOAT_EQ(slider->getValue(), c.value) << c.name;
        touchEnd(1, CCPoint(c.touchX, 121));
        EXPECT_FLOAT_EQ(slider->getValue(), c.value) << c.name;
        EXPECT_FALSE(slider->isSelected());
        EXPECT_EQ(counter.count, 2) << c.name << ": at touch down and at the end";
        expectLaidOut();
    }
    // Outside the widened box the touch is not the slider's.
    counter.count = 0;
    // The box reaches half a thumb, 10 points, past the track, to x 220; 219 was accepted above,
    // 225 lies beyond.
    touchBegin(1, CCPoint(225, 121));
    touchEnd(1, CCPoint(225, 121));
    EXPECT_EQ(counter.count, 0);
}

TEST_F(SliderTest, ADragFollowsTheTouchAndGreysTheThumbMeanwhile) {
    touchBegin(1, CCPoint(120, 120));
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, 166);
    touchMove(1, CCPoint(185, 125));
    // 185 is 75 points along the 100-point track; the thumb's x is measured from the track's
    // start, hence 75 and not 185.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 75);
    expectLaidOut();
    touchMove(1, CCPoint(400, 125));  // far off the track: held at its end
    EXPECT_FLOAT_EQ(slider->getValue(), 1);
    touchEnd(1, CCPoint(400, 125));
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, 255);
    // One event at touch down, one for either move and one at the end, although the last move and
    // the end leave the value at 1.
    EXPECT_EQ(counter.count, 4);
}

TEST_F(SliderTest, RangeSettersKeepMinimumBelowMaximumAndReclampTheValue) {
    slider->setValue(0.5f);
    counter.count = 0;
    // The new minimum 5 passes the maximum 1, which is pushed to 5 + 1 = 6. The value 0.5 is
    // raised to 5 and the allowed minimum follows, all with a single event.
    slider->setMinimumValue(5);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6);
    EXPECT_FLOAT_EQ(slider->getValue(), 5);
    EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), 5);
    EXPECT_EQ(counter.count, 1);
    // The mirror case: 2 is below the minimum 5, so the minimum drops to 2 - 1 = 1 and the value
    // comes down from 5 to 2.
    slider->setMaximumValue(2);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1);
    EXPECT_FLOAT_EQ(slider->getValue(), 2);
    slider->setValue(2);
    EXPECT_EQ(counter.count, 3) << "value changed is sent even when nothing changed";

    // With the allowed minimum raised, a touch cannot go below it while setValue still can.
    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    slider->setMinimumAllowedValue(0.2f);
    slider->setValue(0);
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
}

TEST_F(SliderTest, ADisabledSliderShowsAHalfOpaqueThumbAndClaimsNothing) {
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    EXPECT_EQ(slider->getState(), CCControlStateDisabled);
    counter.count = 0;
    touchBegin(1, CCPoint(160, 120));
    touchEnd(1, CCPoint(160, 120));
    EXPECT_EQ(counter.count, 0);
    // An accepted touch at the track's centre would have given 0.5.
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);
}

TEST_F(SliderTest, DegenerateSpansAndValuesLeaveNoNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    slider->setValue(0.5f);
    counter.count = 0;
    // Each of these five calls passes NaN or an infinity and must be dropped whole: the old number
    // stays and no event is sent.
    slider->setValue(nan);
    slider->setMinimumValue(-inf);
    slider->setMaximumValue(nan);
    slider->setMinimumAllowedValue(nan);
    slider->setMaximumAllowedValue(inf);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 0);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 1);
    EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), 0);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 1);
    EXPECT_EQ(counter.count, 0);

    // Past 2^24 the maximum m + 1 equals m: an empty span puts the thumb at the start.
    slider->setMinimumValue(1e8f);
    // Floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8. The thumb's fraction would then
    // be 0 / 0, which is why an empty span needs its own answer.
    EXPECT_EQ(slider->getMinimumValue(), slider->getMaximumValue());
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 0);
    expectLaidOut();
}

TEST_F(SliderTest, ATrackWithoutWidthGivesTheMinimumAndAMissingSpriteNoSlider) {
    CCSprite* track = solidSprite(100, 10, kGrey);
    // Cropping the track to zero width makes the touch's fraction a division by zero; the value
    // must still be the minimum and the thumb's x a number.
    track->setTextureRect(CCRect(0, 0, 0, 10));
    CCControlSlider* flat = CCControlSlider::create(track, solidSprite(100, 10, kBlue), solidSprite(20, 20, kWhite));
    ASSERT_NE(flat, nullptr);
    flat->setPosition(CCPoint(60, 60));
    scene->addChild(flat);
    touchBegin(2, CCPoint(60, 60));
    EXPECT_FLOAT_EQ(flat->getValue(), 0);
    touchEnd(2, CCPoint(65, 60));
    EXPECT_FALSE(std::isnan(flat->getThumbSprite()->getPositionX()));

    EXPECT_EQ(CCControlSlider::create(nullptr, solidSprite(4, 4, kBlue), solidSprite(4, 4, kWhite)), nullptr);
    EXPECT_EQ(CCControlSlider::create(solidSprite(4, 4, kBlue), solidSprite(4, 4, kBlue), nullptr), nullptr);
}

}  // namespace
