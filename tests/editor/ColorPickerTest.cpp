/*
 * Checks the colour picker's wheel, slider and delegate reports, and the colour item that stores a
 * picked colour. A tap on the wheel becomes an angle (hue) and a distance from the centre
 * (saturation), the slider supplies the brightness, and the resulting red, green and blue reach
 * the Reports delegate. A touch recorder at a later priority sits under the widgets, so its count
 * tells whether a widget claimed a touch or let it pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/CIColorItem.h"
#include "editor/CIColorPicker.h"
#include "editor/CIControlSlider.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;

namespace {

using editortest::Colour;

class Reports : public CIColorPickerDelegate {
public:
    void colorPickerValueChanged(int red, int green, int blue) override { colours.push_back({red, green, blue}); }
    std::vector<Colour> colours;
};

// 235 x 200 at the origin: the wheel is 180 across (radius 90) centred at (100, 100), the slider at x = 218.
class ColorPickerTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        below = editortest::TouchRecorder::create(10);
        scene->addChild(below);
        picker = CIColorPicker::create();
        ASSERT_NE(picker, nullptr);
        // The delegate is set before the size because the first layout already reports a colour,
        // and the first test expects exactly that one report.
        picker->setColorPickerDelegate(&reports);
        picker->setContentSize(CCSize(235, 200));
        scene->addChild(picker);
    }
    void TearDown() override {
        // Gives back the reference the fixture holds on the picker, while the scene still exists.
        picker->release();
        GuiTest::TearDown();
    }
    editortest::TouchRecorder* below = nullptr;
    CIColorPicker* picker = nullptr;
    Reports reports;
};

TEST_F(ColorPickerTest, TheWheelReadsHueCounterClockwiseFromTheRight) {
    EXPECT_EQ(reports.colours, std::vector<Colour>({{0, 0, 0}})) << "black through the slider's first layout";
    ASSERT_FLOAT_EQ(picker->getWheel()->boundingBox().size.width, 180);
    // Full brightness first, so the taps below vary only hue and saturation.
    picker->getSlider()->setValue(1);
    // The diagonal offset that keeps the fourth point 50 from the centre: d is about 35.36, and
    // its squares add up to 2500.
    const float d = 50 / std::sqrt(2.0f);
    // Each point is 50 from the centre (100, 100), so the saturation is 50 / 90, about 0.556, in
    // each case while the angle changes. With y upwards, (100, 50) lies straight down, at 270
    // degrees.
    const struct {
        CCPoint at;
        double hue;
    } cases[] = {{{50, 100}, 180}, {{100, 50}, 270}, {{150, 100}, 0}, {{100 - d, 100 + d}, 135}};
    for (const auto& c : cases) {
        tap(c.at);
        EXPECT_NEAR(picker->getHue(), c.hue, 1e-3) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(picker->getSaturation(), 50.0 / 90.0, 1e-4);
        EXPECT_EQ(picker->getHandle()->getPosition().x, c.at.x);
    }
    EXPECT_EQ(below->began, 0);
}

TEST_F(ColorPickerTest, TheRimIsTheWheelsAndBeyondPassesOn) {
    // Exactly 90 from the centre: the radius itself still counts as the wheel and gives full
    // saturation. The second tap, 91.5 away, falls through to the recorder and must leave the
    // handle alone.
    tap(CCPoint(190, 100));
    EXPECT_EQ(below->began, 0);
    EXPECT_DOUBLE_EQ(picker->getSaturation(), 1);
    const CCPoint handle = picker->getHandle()->getPosition();
    tap(CCPoint(191.5f, 100));
    EXPECT_EQ(below->began, 1);
    EXPECT_EQ(picker->getHandle()->getPosition().x, handle.x);
}

TEST_F(ColorPickerTest, SetColoursRoundTripWithTruncation) {
    // Drops the black report from the first layout, so the emptiness check below proves that
    // setRGBColor itself reports.
    reports.colours.clear();
    picker->setRGBColor(0, 5, 30);
    ASSERT_FALSE(reports.colours.empty());
    EXPECT_EQ(reports.colours.back(), (Colour{0, 4, 30}));

    picker->setRGBColor(255, 0, 0);
    EXPECT_EQ(reports.colours.back(), (Colour{255, 0, 0}));
    // Pure red is hue 0 at full saturation, which puts the handle one radius right of the centre:
    // 100 + 90 = 190.
    EXPECT_FLOAT_EQ(picker->getHandle()->getPositionX(), 190);
    EXPECT_FLOAT_EQ(picker->getHandle()->getPositionY(), 100);
    EXPECT_FLOAT_EQ(picker->getSlider()->getValue(), 1);

    picker->setRGBColor(128, 128, 128);  // a grey has no hue and keeps its grey
    EXPECT_EQ(reports.colours.back(), (Colour{128, 128, 128}));
}

TEST_F(ColorPickerTest, TheCentreGivesTheGreyOfTheBrightness) {
    // The largest component sets the brightness, here 200 of 255. At the centre the saturation is
    // 0, so the three components all take that value.
    picker->setRGBColor(200, 100, 50);
    tap(CCPoint(100, 100));
    EXPECT_EQ(reports.colours.back(), (Colour{200, 200, 200}));
}

class ItemObserver : public CCObject {
public:
    // Keeps the bare pointer without retaining it; the test only compares addresses.
    void active(CCObject* item) { items.push_back(item); }
    std::vector<CCObject*> items;
};

TEST_F(ColorPickerTest, AColourItemTakesColoursOnlyWhileActiveAndAnnouncesClicks) {
    CIColorItem* item = CIColorItem::create();
    item->setContentSize(CCSize(20, 20));
    // Covers x 260..280 and y 10..30, clear of the 235 wide picker, so a touch that misses the
    // item reaches the recorder.
    item->setPosition(CCPoint(260, 10));
    scene->addChild(item);
    item->setColorItemRGB(1, 2, 3);
    int r = 0, g = 0, b = 0;
    item->getColorItemRGB(&r, &g, &b);
    EXPECT_EQ((Colour{r, g, b}), (Colour{255, 255, 255})) << "inactive";
    item->setColorItemActive(true);
    item->setColorItemRGB(1, 2, 3);
    item->getColorItemRGB(&r, &g, &b);
    EXPECT_EQ((Colour{r, g, b}), (Colour{1, 2, 3}));
    EXPECT_EQ(item->getSwatch()->getColor().b, 3);

    ItemObserver observer;
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        &observer, callfuncO_selector(ItemObserver::active), "notificationColorItemActive", nullptr);
    // The far corner belongs to the item. One point further right, the touch goes to the recorder,
    // so there is one announcement and one recorded touch.
    tap(CCPoint(280, 30));  // the corner
    tap(CCPoint(281, 30));  // beyond
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(&observer, "notificationColorItemActive");
    EXPECT_EQ(observer.items, std::vector<CCObject*>({item}));
    EXPECT_EQ(below->began, 1);
}

}  // namespace
