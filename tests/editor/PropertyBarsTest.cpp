// The zoom, layer-position, transform and image-filter bars and the filter list, driven through touches,
// their handlers and the scheduler, against the recording drawing view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentInterface.h"
#include "editor/CCMyControlSlider.h"
#include "editor/EditorWidgets.h"
#include "editor/ImageFiltersBar.h"
#include "editor/ImageFiltersNamePanel.h"
#include "editor/LayerPosBar.h"
#include "editor/TransformBar.h"
#include "editor/ZoomBar.h"
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/gui/CCTableView.h"
#include "engine/gui/CCTableViewCell.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/FakeDrawView.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Records the objects posted under one engine notification name.
class Listener : public CCObject {
public:
    explicit Listener(const char* name) : name_(name) {
        CCNotificationCenter::sharedNotificationCenter()->addObserver(this, callfuncO_selector(Listener::heard), name,
                                                                      nullptr);
    }
    // Listeners live on a test's stack, so the centre must drop the pointer before the object
    // goes, or a later post would reach a dead observer.
    ~Listener() override { CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, name_); }
    void heard(CCObject* o) {
        // The cast gives null for a missing or non-integer payload. The -999 then shows up in the
        // comparison of values instead of the post going unnoticed.
        auto* i = dynamic_cast<CCInteger*>(o);
        values.push_back(i ? i->getValue() : -999);
    }
    std::vector<int> values;

private:
    const char* name_;
};

using editortest::trackPoint;

class PropertyBarsTest : public guitest::GuiTest {};

// The centre line lies at half the height plus one: 40 / 2 + 1 = 21 and 60 / 2 + 1 = 31.
TEST_F(PropertyBarsTest, ALaterHeightMovesTheControlsToTheNewCentreLine) {
    const struct {
        const char* name;
        CIBar* bar;
    } bars[] = {{"zoom", ZoomBar::create()}, {"transform", TransformBar::create()}, {"layer", LayerPosBar::create()}};
    for (const auto& b : bars) {
        b.bar->setContentSize(CCSize(800, 40));
        scene->addChild(b.bar);
        std::vector<CCNode*> onLine;  // everything on the centre line of a 40 high bar
        for (unsigned int i = 0; i < b.bar->getChildrenCount(); ++i) {
            auto* node = static_cast<CCNode*>(b.bar->getChildren()->objectAtIndex(i));
            if (node->getPositionY() == 21) onLine.push_back(node);
        }
        // Guards against an empty list, with which the position checks after the resize would pass
        // without testing anything.
        ASSERT_GE(onLine.size(), 4u) << b.name;
        const unsigned int children = b.bar->getChildrenCount();
        // onLine keeps raw pointers across this call, so the bars have to move their existing
        // controls. Rebuilding them would leave the pointers dangling even if the child count
        // matched.
        b.bar->setContentSize(CCSize(800, 60));
        EXPECT_EQ(b.bar->getChildrenCount(), children) << b.name;
        for (CCNode* node : onLine) EXPECT_FLOAT_EQ(node->getPositionY(), 31) << b.name;
    }
    auto* transform = static_cast<TransformBar*>(bars[1].bar);
    EXPECT_FLOAT_EQ(transform->getAngleEditBox()->getContentSize().height, 36) << "three fifths of the height";
}

// A step moves the slider, which posts the new ratio, and then posts it again itself, so three
// real steps from 100 give six values. The fourth call, already at 20, changes nothing and posts
// nothing.
TEST_F(PropertyBarsTest, ZoomStepsThroughTheTableAndTheSliderGivesAnyRatio) {
    ZoomBar* bar = ZoomBar::create();
    bar->setContentSize(CCSize(600, 40));
    scene->addChild(bar);
    Listener posted("notificationZoomValue");
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        bar->onZoomOut(nullptr, CCControlEventTouchUpInside);
        shown.push_back(bar->getRatioPercent());
    }
    EXPECT_EQ(shown, (std::vector<int>{80, 50, 20, 20}));
    EXPECT_EQ(posted.values, (std::vector<int>{80, 80, 50, 50, 20, 20})) << "slider then step, nothing at 20";
    EXPECT_STREQ(bar->getRatioLabel()->getString(), "20%");

    // A ratio of 0.999 is 99.9 percent and is cut to 99, not rounded to 100. Stepping in from
    // there reaches 100, and stepping out reaches 80.
    bar->getSlider()->setValue(0.999f);
    EXPECT_STREQ(bar->getRatioLabel()->getString(), "99%");
    EXPECT_EQ(posted.values.back(), 99);
    bar->onZoomIn(nullptr, CCControlEventTouchUpInside);
    EXPECT_EQ(bar->getRatioPercent(), 100);
    bar->getSlider()->setValue(0.999f);
    bar->onZoomOut(nullptr, CCControlEventTouchUpInside);
    EXPECT_EQ(bar->getRatioPercent(), 80);

    // The next ratio is the nearest table entry strictly beyond the given one, which need not be
    // in the table itself: 99 goes up to 100 or down to 80. At the ends 20 and 400 stay put, while
    // values outside are brought in, as 401 to 400 and 10 to 20.
    const struct {
        int ratio;
        bool up;
        int next;
    } steps[] = {{100, true, 150}, {20, false, 20}, {400, true, 400}, {99, true, 100}, {99, false, 80},
                 {401, false, 400}, {10, true, 20},  {200, true, 300}, {300, true, 400}, {400, false, 300},
                 {300, false, 200}};
    for (const auto& s : steps) EXPECT_EQ(ZoomBar::getNextRatio(s.ratio, s.up), s.next) << s.ratio << s.up;

    posted.values.clear();
    bar->setUIValue();
    EXPECT_STREQ(bar->getRatioLabel()->getString(), "100%");
    EXPECT_FLOAT_EQ(bar->getZoomRatio(), 1.0f);
    EXPECT_EQ(posted.values, std::vector<int>{100});
    // A ratio of 9 would be 900 percent. The slider stops at its maximum of 4, so 400 is posted.
    bar->setZoomRatio(9);
    EXPECT_EQ(posted.values.back(), 400) << "clamped by the slider";
}

TEST_F(PropertyBarsTest, LayerAlphaPreviewsWhileDraggingAndRecordsOnceOnRelease) {
    editortest::FakeDrawView view;
    LayerPosBar* bar = LayerPosBar::create();
    bar->SetView(&view);
    bar->setContentSize(CCSize(800, 40));
    bar->setPosition(CCPoint(-420, 100));  // the slider lands inside the 320-wide view
    scene->addChild(bar);
    view.alpha = 255;
    // Copies the layer's alpha from the view to the slider. That sends the value back to the view
    // once, so the call must be marked as not recorded, or merely showing a layer would count as
    // an edit.
    bar->refreshLayerAlpha(nullptr);
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].args[0], 255);
    EXPECT_FALSE(view.calls[0].record) << "showing the layer's alpha is not a change";
    view.clear();

    CCMyControlSlider* slider = bar->getAlphaSlider();
    touchBegin(1, trackPoint(slider, 1.0f));
    touchMove(1, trackPoint(slider, 0.75f));
    touchMove(1, trackPoint(slider, 0.5f));
    touchEnd(1, trackPoint(slider, 0.5f));
    const auto alphas = view.callsNamed("LayerPos_SetAlpha");
    // The lower bound of three stands for two moves and the release. The last two calls both carry
    // 127, from 0.5 * 255 = 127.5 cut to a whole number: first the final preview, then the
    // recorded change.
    ASSERT_GE(alphas.size(), 3u);
    for (size_t i = 0; i + 1 < alphas.size(); ++i) EXPECT_FALSE(alphas[i].record) << i;
    EXPECT_EQ(alphas[alphas.size() - 2].args[0], 127);
    EXPECT_TRUE(alphas.back().record);
    EXPECT_EQ(alphas.back().args[0], 127);

    view.clear();
    // A negative alpha leaves the slider where the drag put it and sends nothing to the view.
    view.alpha = -1;  // no active layer
    bar->refreshLayerAlpha(nullptr);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_NEAR(slider->getValue(), 0.5f, 0.01f);

    // The handler is called directly, and the two calls must switch the option on and then off
    // again, ending with the button unlit.
    bar->checkAutoSelectLayer(bar->getAutoSelectButton(), CCControlEventTouchUpInside);
    bar->checkAutoSelectLayer(bar->getAutoSelectButton(), CCControlEventTouchUpInside);
    const auto toggles = view.callsNamed("LayerPos_EnableAutoSlectLayer");
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[0].args[0], 1);
    EXPECT_EQ(toggles[1].args[0], 0);
    EXPECT_FALSE(bar->getAutoSelectButton()->isHighlighted());
}

TEST_F(PropertyBarsTest, TypedAnglesMoveTheSliderAndAreCheckedForNumbers) {
    editortest::FakeDrawView view;
    TransformBar* bar = TransformBar::create();
    bar->SetView(&view);
    bar->setContentSize(CCSize(800, 40));
    scene->addChild(bar);

    // Typing 400 sets the slider, which clamps to 360 and sends that rotation, and then the typed
    // 400 goes out as well. The box is rewritten from the slider when editing ends, which is why
    // it then reads 360.0.
    bar->editBoxTextChanged(bar->getAngleEditBox(), "400");
    EXPECT_FLOAT_EQ(bar->getAngleSlider()->getValue(), 360);
    EXPECT_EQ(bar->getShownAngle(), "0.0") << "the box stays the user's while they type";
    bar->editBoxEditingDidEnd(bar->getAngleEditBox());
    EXPECT_EQ(bar->getShownAngle(), "360.0");
    auto rotations = view.callsNamed("Transform_Rotate");
    ASSERT_EQ(rotations.size(), 2u);
    EXPECT_EQ(rotations[0].args[0], 360);
    EXPECT_EQ(rotations[1].args[0], 400) << "the typed angle is previewed last";
    EXPECT_FALSE(rotations[1].record);

    // Text that is not a number, is infinite or overflows, such as 1e999, becomes 0. Finite angles
    // pass through with their sign, and the range is left to the slider.
    const struct {
        const char* text;
        float angle;
    } texts[] = {{"nan", 0}, {"inf", 0}, {"-inf", 0}, {"1e999", 0}, {"abc", 0}, {"45.5", 45.5f}, {"-30", -30}};
    for (const auto& t : texts) EXPECT_FLOAT_EQ(TransformBar::angleFromText(t.text), t.angle) << t.text;

    view.clear();
    bar->editBoxTextChanged(bar->getAngleEditBox(), "nan");
    bar->editBoxEditingDidEnd(bar->getAngleEditBox());
    rotations = view.callsNamed("Transform_Rotate");
    ASSERT_FALSE(rotations.empty());
    EXPECT_EQ(rotations.back().args[0], 0);
    EXPECT_EQ(bar->getShownAngle(), "0.0");
    bar->getAngleSlider()->setValue(45);
    EXPECT_EQ(bar->getShownAngle(), "45.0") << "the slider writes the box";

    view.clear();
    bar->cancelTransform(nullptr, CCControlEventTouchUpInside);
    bar->applyTransform(nullptr, CCControlEventTouchUpInside);
    std::vector<std::string> order;
    // Flattens each call to its name plus its first argument as a whole number, so that one
    // comparison covers order and on/off state. Calls without arguments keep the bare name.
    for (const auto& c : view.calls) order.push_back(c.name + (c.args.empty() ? "" : std::to_string(int(c.args[0]))));
    EXPECT_EQ(order, (std::vector<std::string>{"Transform_EnableShowController0", "Transform_EnableShowController1",
                                               "Transform_Apply", "Transform_EnableShowController1"}));
}

class FilterBarTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        bar = ImageFiltersBar::create();
        bar->SetView(&view);
        bar->setContentSize(CCSize(320, 40));
        scene->addChild(bar);
    }
    // The row starts at -1, which the bar shows as "Null", so a name that leaves it unset cannot
    // pass for a real filter.
    static int rowNamed(const char* name) {
        int row = -1;
        DWD_GetAlgorithmFromName(name, row);
        return row;
    }
    // Adds the row to the caller's dictionary when one is given, so parameter values and row reach
    // the bar together.
    void show(int row, CCDictionary* extra = nullptr) {
        CCDictionary* d = extra ? extra : CCDictionary::create();
        d->setObject(CCInteger::create(row), "index");
        bar->setImageFiltersBar(d);
    }
    editortest::FakeDrawView view;
    ImageFiltersBar* bar = nullptr;
};

TEST_F(FilterBarTest, ParametersBecomeColumnsAndUnknownRowsShowNull) {
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCFloat::create(0.25f), "paramIndex0");
    values->setObject(CCFloat::create(1.5f), "paramIndex1");
    show(rowNamed("HighlightShadow"), values);
    EXPECT_STREQ(bar->getNameLabel()->getString(), "HighlightShadow");
    auto* first = dynamic_cast<CCControlSlider*>(bar->getContainer()->getChildByTag(300));
    auto* second = dynamic_cast<CCControlSlider*>(bar->getContainer()->getChildByTag(301));
    ASSERT_TRUE(first && second);
    // The column step comes to (320 - 15 - 25 - 139 - 60) / 9 = 81 / 9 = 9. Neighbouring sliders,
    // tagged 300 plus the parameter index, are one step apart.
    const float U = (320 - 15 - 25 - 139 - 60) / 9.0f;
    EXPECT_NEAR(second->getPositionX() - first->getPositionX(), U, 1e-4);
    EXPECT_FLOAT_EQ(first->getValue(), 0.25f);
    EXPECT_FLOAT_EQ(second->getValue(), 1.5f);
    EXPECT_TRUE(view.calls.empty()) << "showing a filter sends nothing back";

    // Setting the value sends an unrecorded preview. No touch is involved, so the release event is
    // sent by hand to get the recorded call that follows a drag.
    second->setValue(1.0f);
    second->sendActionsForControlEvents(CCControlEventTouchUpInside);
    const auto params = view.callsNamed("layerSetFilterParam");
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].args[0], 1);
    EXPECT_FALSE(params[0].record);
    EXPECT_TRUE(params[1].record);
    EXPECT_DOUBLE_EQ(params[1].args[1], 1.0);

    // Rows count from 0, so the supported count is itself the first row past the end. The
    // container must be empty too, with no sliders left from the filter shown before.
    for (int row : {-1, DWD_GetSupportedCount(), 1000}) {
        show(row);
        EXPECT_STREQ(bar->getNameLabel()->getString(), "Null") << row;
        EXPECT_EQ(bar->getContainer()->getChildrenCount(), 0u) << row;
    }
}

TEST_F(FilterBarTest, ALaterHeightMovesTheShownParametersToTheirRows) {
    // In a bar 60 high, HighlightShadow's controls sit at one and two thirds, 20 and 40. Those of
    // Levels share the centre line at 60 / 2 + 1 = 31.
    const struct {
        const char* filter;
        int tag;
        float y;  // in a 60 high bar
    } rows[] = {{"HighlightShadow", 300, 20}, {"HighlightShadow", 200, 40}, {"Levels", 502, 31}, {"Levels", 202, 31}};
    for (const auto& row : rows) {
        // Goes back to 40 before showing the filter, so the controls are created at the old height
        // and the next resize has to move them.
        bar->setContentSize(CCSize(320, 40));
        show(rowNamed(row.filter));
        bar->setContentSize(CCSize(320, 60));
        CCNode* control = bar->getContainer()->getChildByTag(row.tag);
        ASSERT_NE(control, nullptr) << row.filter << " " << row.tag;
        EXPECT_FLOAT_EQ(control->getPositionY(), row.y) << row.filter << " " << row.tag;
    }
}

TEST_F(FilterBarTest, AChosenColourTintsItsButtonAndIsRecordedPacked) {
    show(rowNamed("Levels"));
    auto colour = [](int param, int r, int g, int b) {
        CCDictionary* d = CCDictionary::create();
        d->setObject(CCInteger::create(r), "red");
        d->setObject(CCInteger::create(g), "green");
        d->setObject(CCInteger::create(b), "blue");
        d->setObject(CCInteger::create(255), "alpha");
        d->setObject(CCInteger::create(param), "paramIndex");
        d->setObject(CCInteger::create(4), "type");
        return d;
    };
    bar->setImageFiltersBarColorBtn(colour(2, 255, 127, 0));
    auto* button = dynamic_cast<CCControlButton*>(bar->getContainer()->getChildByTag(502));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(editortest::Colour({editorwidgets::backgroundTint(button).r, editorwidgets::backgroundTint(button).g,
                                  editorwidgets::backgroundTint(button).b}),
              editortest::Colour({255, 127, 0}));
    auto params = view.callsNamed("layerSetFilterParam");
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].args[0], 2);
    // Red fills the lowest byte and green the next: 255 + 127 * 256 = 32767. The alpha of 255 in
    // the dictionary does not appear in the packed value.
    EXPECT_EQ(params[0].args[2], 255 + 127 * 256);
    EXPECT_TRUE(params[0].record);

    // The log is checked once at the end, so neither the two stray colours nor the change of
    // filter between them may send a call.
    view.clear();
    bar->setImageFiltersBarColorBtn(colour(7, 1, 2, 3));  // Levels has no parameter 7
    show(rowNamed("Negative"));
    bar->setImageFiltersBarColorBtn(colour(2, 1, 2, 3));  // the buttons went with the filter
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(PropertyBarsTest, TheFilterListOffersNullFirstAndLeavesAfterAChoice) {
    editortest::FakeDrawView view;
    ImageFiltersNamePanel* panel = ImageFiltersNamePanel::create();
    panel->SetView(&view);
    panel->setContentSize(CCSize(200, 200));
    panel->setPosition(CCPoint(10, 10));
    scene->addChild(panel);
    CCTableView* table = panel->getTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(panel->numberOfCellsInTableView(table), static_cast<unsigned>(DWD_GetSupportedCount()) + 1);
    // The row above ties the count to the filter table plus the "Null" row. This one pins the
    // number, so a filter added or removed has to be noticed here.
    EXPECT_EQ(panel->numberOfCellsInTableView(table), 20u);

    CCTableViewCell* first = table->cellAtIndex(0);
    ASSERT_NE(first, nullptr);
    auto* name = dynamic_cast<CCLabelTTF*>(first->getChildByTag(102));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->getString(), "Null");

    // Leaving the scene gives up the scene's reference, and the test still reads the parent
    // afterwards.
    panel->retain();  // it takes itself out of the scene
    // The list fills the 177 below the bar, rows of 30 from its top: the second row spans y 127..157.
    tap(CCPoint(100, 140));
    const auto chosen = view.callsNamed("layerChangeFilter");
    ASSERT_EQ(chosen.size(), 1u);
    char expected[128] = {0};
    // "Null" takes the first table row, so the tapped second row stands for algorithm 0.
    DWD_GetAlgorithmName(0, expected);
    EXPECT_EQ(chosen[0].text, expected);
    // Two steps of 0.1 s stop short of the delay of 0.3 s and two more pass it at 0.4 s. Checking
    // on either side avoids the exact limit, where sums of 0.1 in floating point may fall just
    // under.
    step(0.1f, 2);
    EXPECT_EQ(panel->getParent(), scene) << "still there after 0.2 s";
    step(0.1f, 2);
    EXPECT_EQ(panel->getParent(), nullptr) << "gone 0.3 s after the choice";
    panel->release();
}

}  // namespace
