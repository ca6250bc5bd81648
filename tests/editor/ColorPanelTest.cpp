/*
 * Drives a colour panel through real taps and engine notifications, then reads its state back
 * through its getters. The fixture adds a sized, positioned panel to the scene, and its helpers
 * turn swatch numbers into world points and panel state into comparable values. The tests follow
 * one loop: a colour is set, an add stores it in the swatch at the next index, and a tapped swatch
 * moves that index and hands its colour back. Other tests cover posts the panel must ignore,
 * relayout and the drawn preview.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/CIColorItem.h"
#include "editor/ColorPanel.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;

namespace {

using editortest::Colour;

class PostCounter : public CCObject {
public:
    void posted(CCObject*) { ++count; }
    int count = 0;
};

// A 220 x 200 panel at (10, 10): swatch i spans x 20 + 30i .. 40 + 30i, y 40..60 in the world; the add
// button is centred at (210, 22).
class ColorPanelTest : public guitest::GuiTest {
protected:
    // The base SetUp comes first because it provides the scene the panel is added to. The size is
    // set before the swatches are counted and before taps, since the tap helpers hold world
    // coordinates worked out for 220 x 200 at (10, 10).
    void SetUp() override {
        GuiTest::SetUp();
        panel = new ColorPanel();
        ASSERT_TRUE(panel->init());
        panel->autorelease();
        panel->setContentSize(CCSize(220, 200));
        panel->setPosition(CCPoint(10, 10));
        scene->addChild(panel);
        // The helpers index the swatches without a bounds check, so a wrong count has to stop the
        // test here.
        ASSERT_EQ(panel->getSwatches().size(), 7u);
    }
    // Aims at the swatch's centre: swatch 3 spans x 110..130, so the tap lands at (120, 50).
    void tapSwatch(int i) { tap(CCPoint(30 + 30 * i, 50)); }
    void add() { tap(CCPoint(210, 22)); }
    // Tests compare with this read-back value rather than the numbers they passed in, because the
    // picker may report a component one lower than it was set.
    Colour current() const {
        Colour c{};
        panel->getRGBColor(&c.r, &c.g, &c.b);
        return c;
    }
    Colour swatch(int i) const {
        Colour c{};
        panel->getSwatches()[i]->getColorItemRGB(&c.r, &c.g, &c.b);
        return c;
    }
    // Gathers the tags of the active swatches in row order, so one comparison shows both that the
    // right swatch is active and that no second one is.
    std::vector<int> active() const {
        std::vector<int> on;
        for (CIColorItem* item : panel->getSwatches())
            if (item->isColorItemActive()) on.push_back(item->getTag());
        return on;
    }
    ColorPanel* panel = nullptr;
};

TEST_F(ColorPanelTest, EightAddsFillTheRowAndWrapToSwatchZero) {
    std::vector<Colour> added;
    for (int k = 0; k < 8; ++k) {
        // Red rises and green falls by 30 a step, which makes the eight colours distinct: k = 7
        // gives (210, 45, 100) before read-back.
        panel->setRGBColor(30 * k, 255 - 30 * k, 100);
        added.push_back(current());
        add();
    }
    // With seven swatches, the eighth add lands on index 7 mod 7 = 0 and leaves 1 as the next
    // index.
    EXPECT_EQ(swatch(0), added[7]) << "the eighth add overwrites swatch 0";
    for (int i = 1; i < 7; ++i) EXPECT_EQ(swatch(i), added[i]) << i;
    EXPECT_EQ(active(), std::vector<int>({0}));
    EXPECT_EQ(panel->getNextIndex(), 1);
}

// The tap on swatch 3 overrides the running index, which two adds had brought to 2. The next add
// therefore fills 3 itself and the one after it fills 4.
TEST_F(ColorPanelTest, AClickedSwatchIsFilledByTheNextAddAndTheOneAfterByTheFollowing) {
    panel->setRGBColor(10, 20, 200);
    add();
    add();
    tapSwatch(3);  // never filled
    EXPECT_EQ(current(), (Colour{255, 255, 255})) << "a swatch's colour becomes the current colour";
    EXPECT_EQ(active(), std::vector<int>({3}));
    const Colour preview{panel->getPreview()->getColor().r, panel->getPreview()->getColor().g,
                         panel->getPreview()->getColor().b};
    EXPECT_EQ(preview, (Colour{255, 255, 255}));

    panel->setRGBColor(200, 40, 0);
    const Colour third = current();
    add();
    EXPECT_EQ(swatch(3), third);
    // The add must stop at the clicked swatch; its neighbour stays white until the following add.
    EXPECT_EQ(swatch(4), (Colour{255, 255, 255}));
    panel->setRGBColor(0, 120, 60);
    const Colour fourth = current();
    add();
    EXPECT_EQ(swatch(4), fourth);
    EXPECT_EQ(swatch(3), third);
    EXPECT_EQ(active(), std::vector<int>({4}));

    tapSwatch(3);  // a filled swatch brings its colour back
    EXPECT_EQ(current(), third);
    EXPECT_EQ(active(), std::vector<int>({3}));
}

TEST_F(ColorPanelTest, ItemsThatAreNotThisPanelsSwatchesAreIgnored) {
    panel->setRGBColor(200, 40, 0);
    add();  // swatch 0 active, next 1
    const Colour before = current();

    // The foreign item is made active before it is coloured because an inactive item ignores new
    // colours. Its (1, 2, 3) would show up in current() if the panel accepted it.
    CIColorItem* foreign = CIColorItem::create();
    foreign->setContentSize(CCSize(20, 20));
    foreign->setColorItemActive(true);
    foreign->setColorItemRGB(1, 2, 3);
    CCNode* plain = CCNode::create();
    // Tag 2 is a valid swatch number, so only the item's identity can rule that case out; 9 and -1
    // lie outside the row, and the plain node has a valid tag but the wrong type.
    const struct {
        CCObject* object;
        int tag;
        const char* what;
    } cases[] = {{foreign, 2, "another panel's swatch 2"}, {foreign, 9, "tag past the row"},
                 {foreign, -1, "negative tag"},            {plain, 1, "not a colour item"},
                 {nullptr, 0, "no object"}};
    for (const auto& c : cases) {
        if (c.object) static_cast<CCNode*>(c.object)->setTag(c.tag);
        // Posts the notification a clicked colour item sends, so the panel's handler runs without
        // a tap. The colour, the active swatch and the next index must all stay as the add left
        // them.
        CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationColorItemActive", c.object);
        EXPECT_EQ(current(), before) << c.what;
        EXPECT_EQ(active(), std::vector<int>({0})) << c.what;
        EXPECT_EQ(panel->getNextIndex(), 1) << c.what;
    }
    EXPECT_EQ(swatch(2), (Colour{255, 255, 255}));
}

TEST_F(ColorPanelTest, ColourChangesArePostedAndReadBackAsThePickerReportsThem) {
    PostCounter counter;
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        &counter, callfuncO_selector(PostCounter::posted), "notificationColorPickerValueChanged", nullptr);
    panel->setRGBColor(0, 5, 30);
    EXPECT_EQ(current(), (Colour{0, 4, 30})) << "the picker's truncated report replaces the stored colour";
    EXPECT_EQ(panel->getPreview()->getColor().g, 4);
    EXPECT_GT(counter.count, 0);

    // Setting the colour has already posted, so the tap is measured against this count and not
    // against zero.
    const int posts = counter.count;
    CIColorPicker* picker = panel->getColorPicker();
    const CCPoint centre = picker->convertToWorldSpace(picker->getWheel()->getPosition());
    // Ten points right of the centre is a weak saturation whose exact value depends on the wheel's
    // radius, hence the checks only that red leads.
    tap(CCPoint(centre.x + 10, centre.y));  // on the wheel, right of the centre: a red hue
    EXPECT_GT(counter.count, posts);
    const Colour picked = current();
    EXPECT_GT(picked.r, picked.g);
    EXPECT_GT(picked.r, picked.b);
    // The counter lives on the stack, so it has to be unregistered before the scope ends or a
    // later post would call a destroyed object.
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(&counter, "notificationColorPickerValueChanged");
}

TEST_F(ColorPanelTest, ALaterLayoutKeepsTheSwatchesAndThePicker) {
    panel->setRGBColor(200, 40, 0);
    const Colour stored = current();
    add();
    CIColorPicker* picker = panel->getColorPicker();
    // An equal child count after the resize shows that the layout moved the existing children
    // instead of adding a second set.
    const unsigned int children = panel->getChildrenCount();
    panel->setContentSize(CCSize(240, 200));
    EXPECT_EQ(panel->getColorPicker(), picker);
    EXPECT_EQ(panel->getChildrenCount(), children);
    ASSERT_EQ(panel->getSwatches().size(), 7u);
    EXPECT_EQ(swatch(0), stored);
    // 120 is half the new width of 240, and the last swatch comes to 120 + 87.5 = 207.5.
    EXPECT_FLOAT_EQ(panel->getSwatches()[6]->getPositionX(), 120 + 7 * 100 / 8.0f);
}

// The preview sits in its frame: the frame rims it by a point and is drawn behind it, so the current colour is
// what shows in the middle.
TEST_F(ColorPanelTest, ThePreviewShowsTheCurrentColourOverItsFrame) {
    panel->setRGBColor(255, 0, 0);
    drawFrame();
    // The preview is centred at (110, 200 - 23 - 15) in the panel, (120, 172) in the world.
    const CCSize image = panel->getPreview()->getContentSize();
    // Keeps the sample near the left edge, taken below, a different pixel from the centre one.
    ASSERT_GT(image.width, 4);
    // World y runs upwards and pixelFromTop counts downwards in a 240 high target, so y 172
    // becomes row 68.
    const rendertest::RGBA centre = pixelFromTop(120, 240 - 172);
    EXPECT_GT(centre.r, 200) << centre;
    EXPECT_LT(centre.g, 40) << centre;
    EXPECT_LT(centre.b, 40) << centre;
    const rendertest::RGBA inner = pixelFromTop(120 - static_cast<int>(image.width / 2) + 1, 240 - 172);
    EXPECT_EQ(inner, centre) << "the preview reaches its own edge";
}

}  // namespace
