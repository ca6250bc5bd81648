/*
 * Runs a masked on/off switch through taps, drags, disabling and drawing. The fixture builds the
 * mask texture by hand, makes the switch from solid sprites and counts its value-changed events. A
 * tap changes the state and sends its event at once, while the strip slides there over the
 * following steps, so tests advance time with step() before reading its position. The last test
 * reads drawn pixels instead of the strip's position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/CCControlSwitch.h"
#include "engine/gui/CCControlSwitchSprite.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

const ccColor4B kGreen = {0, 255, 0, 255};
const ccColor4B kRed = {255, 0, 0, 255};
const ccColor4B kWhite = {255, 255, 255, 255};

class Counter : public CCObject {
public:
    void changed(CCObject*, unsigned int) { ++count; }
    int count = 0;
};

// A 60 x 30 switch centred at (160, 120): it covers x 130..190, y 105..135. Its mask shows the left 40
// columns only. On is green, off is red; the thumb is 10 x 10, so the strip slides from 0 to -55.
class SwitchTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        std::vector<ccColor4B> mask(60 * 30, ccColor4B{255, 255, 255, 255});
        for (int y = 0; y < 30; ++y) {
            // Pixels are stored row by row, 60 to a row; alpha 0 in columns 40 to 59 hides that
            // part of the strip.
            for (int x = 40; x < 60; ++x) mask[y * 60 + x].a = 0;
        }
        auto* maskTexture = new CCTexture2D();
        maskTexture->initWithData(mask.data(), kCCTexture2DPixelFormat_RGBA8888, 60, 30, CCSize(60, 30));
        CCSprite* maskSprite = CCSprite::createWithTexture(maskTexture);
        // Gives up the reference that new returned; the sprite already made from the texture has
        // to keep it alive from here.
        maskTexture->release();
        control = CCControlSwitch::create(maskSprite, solidSprite(60, 30, kGreen), solidSprite(60, 30, kRed),
                                          solidSprite(10, 10, kWhite));
        ASSERT_NE(control, nullptr);
        control->setPosition(CCPoint(160, 120));
        control->addTargetWithActionForControlEvents(&counter, cccontrol_selector(Counter::changed),
                                                     CCControlEventValueChanged);
        scene->addChild(control);
    }
    // The strip's offset: 0 when on, -55 when off, and between them while it slides or is dragged.
    float slider() { return control->getSwitchSprite()->getSliderXPosition(); }

    CCControlSwitch* control = nullptr;
    Counter counter;
};

TEST_F(SwitchTest, ATapTogglesSendsOnceAndRestsAfterAFifthOfASecond) {
    ASSERT_TRUE(control->isOn());
    // The strip's travel is the switch's 60 points less half the 10-point thumb.
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getOffPosition(), -55);
    tap(CCPoint(150, 120));
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(counter.count, 1);
    step(0.1f);  // the tween's first (zero) tick
    step(0.1f);
    // 0.1 of the 0.2 seconds has passed after the zero tick, so the strip is halfway: -55 / 2.
    EXPECT_NEAR(slider(), -27.5f, 0.01f);
    step(0.1f);
    EXPECT_FLOAT_EQ(slider(), -55);
    step(0.5f);
    EXPECT_FLOAT_EQ(slider(), -55);
    EXPECT_EQ(counter.count, 1);

    control->setOn(false);
    EXPECT_EQ(counter.count, 2) << "also when nothing changes";
}

TEST_F(SwitchTest, ADragHoldsTheStripAtItsEndsAndTheReleaseSideDecides) {
    touchBegin(1, CCPoint(140, 120));
    // 160 points to the right, then 300 back to the left: both far more than the 55 the strip can
    // travel, so the ends must hold it.
    touchMove(1, CCPoint(300, 120));
    EXPECT_FLOAT_EQ(slider(), 0) << "held at the on position";
    touchMove(1, CCPoint(0, 120));
    EXPECT_FLOAT_EQ(slider(), -55) << "held at the off position";
    touchMove(1, CCPoint(150, 120));
    // The switch's middle is x 160, so a release at 159 is on the off side. The three moves send
    // nothing; the single event comes from the release.
    touchEnd(1, CCPoint(159, 120));  // just left of the middle
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(counter.count, 1);
}

TEST_F(SwitchTest, ADisabledSwitchIsHalfOpaqueAndIgnoresTouches) {
    control->setEnabled(false);
    EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 128);
    EXPECT_EQ(control->getState(), CCControlStateNormal) << "the state is left alone";
    tap(CCPoint(150, 120));
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(counter.count, 0);
}

TEST_F(SwitchTest, TheStripShowsThroughTheMaskOnly) {
    drawFrame();
    // The target is 240 high and rows count from the top, so y 110 is row 130. It lies 10 points
    // below the switch's centre, clear of a centred thumb 10 high. x 150 is mask column 20, which
    // shows; x 180 is column 50, which does not.
    const rendertest::RGBA on = pixelFromTop(150, 240 - 110);
    EXPECT_EQ(on.g, 255);
    EXPECT_EQ(on.r, 0);
    EXPECT_EQ(pixelFromTop(180, 240 - 110).a, 0) << "outside the mask";
    EXPECT_EQ(pixelFromTop(125, 240 - 110).a, 0) << "outside the switch";

    control->setOn(false);
    drawFrame();
    const rendertest::RGBA off = pixelFromTop(150, 240 - 110);
    EXPECT_EQ(off.r, 255);
    EXPECT_EQ(off.g, 0);
    EXPECT_EQ(pixelFromTop(180, 240 - 110).a, 0);
}

}  // namespace
