// The text bar, the text path panel and the text features panel against the recording drawing view: what
// they write to the active text layer's format, with which record flag, and when they stay silent.
#include <gtest/gtest.h>

#include <string>

#include "editor/EditorWidgets.h"
#include "editor/PointBezierPathPanel.h"
#include "editor/TextAdvancedFeaturesPanel.h"
#include "editor/TextBar.h"
#include "engine/foundation/CCBool.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/gui/CCControlSwitch.h"
#include "engine/gui/CCEditBox.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/FakeDrawView.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Looks up a direct child by tag and checks its type. The result is null both when no child has
// the tag and when the child is of another class, and most callers dereference it at once, so a
// renumbered tag or a changed control class ends the test run instead of failing one check.
template <typename T>
T* child(CCNode* parent, int tag) {
    return dynamic_cast<T*>(parent->getChildByTag(tag));
}

// A label that is absent gives an empty string, so the comparison in the caller fails with a
// readable message rather than through a null pointer.
std::string labelText(CCNode* parent, int tag) {
    auto* l = child<CCLabelTTF>(parent, tag);
    return l ? l->getString() : "";
}

// Builds the four-entry dictionary that setFontColor takes. Alpha is fixed at 255, so the expected
// packed colours carry a full top byte.
CCDictionary* colour(int r, int g, int b) {
    CCDictionary* d = CCDictionary::create();
    d->setObject(CCInteger::create(r), "red");
    d->setObject(CCInteger::create(g), "green");
    d->setObject(CCInteger::create(b), "blue");
    d->setObject(CCInteger::create(255), "alpha");
    return d;
}

class TextBarTest : public guitest::GuiTest {
protected:
    // The view is attached before the bar gets its size and enters the scene. The height of 40 is
    // the starting point that the layout test later changes to 60.
    void SetUp() override {
        GuiTest::SetUp();
        bar = TextBar::create();
        bar->SetView(&view);
        bar->setContentSize(CCSize(1000, 40));
        scene->addChild(bar);
    }
    // The fixture owns the view and the bar is handed its address, so a test reads straight from
    // this member what the bar has written.
    editortest::FakeDrawView view;
    TextBar* bar = nullptr;
};

// Loads a format, checks that the controls show it, then changes controls inside and after the
// silent period. The order matters: each later check counts the writes gathered since the fixture
// was set up.
TEST_F(TextBarTest, AShownFormatIsNotWrittenBackAndMutesTheControlsForHalfASecond) {
    CCDictionary* format = CCDictionary::create();
    format->setObject(CCInteger::create(2), "aglinment");
    format->setObject(CCInteger::create(10), "fontRed");
    format->setObject(CCInteger::create(20), "fontGreen");
    format->setObject(CCInteger::create(30), "fontBlue");
    format->setObject(CCFloat::create(1.5f), "spacing");
    format->setObject(CCInteger::create(11), "textStyleIndex");
    bar->setDrawingFormat(format);
    // Tags 300 to 302 are the buttons for alignments 0 to 2, so the value 2 highlights 302 and
    // clears the other two.
    EXPECT_FALSE(child<CCControlButton>(bar, 300)->isHighlighted());
    EXPECT_FALSE(child<CCControlButton>(bar, 301)->isHighlighted());
    EXPECT_TRUE(child<CCControlButton>(bar, 302)->isHighlighted());
    EXPECT_EQ(labelText(bar, 202), "Spacing:1.50");
    // Buttons 207 and 208 take turns on the bar: with style index 11 the second is visible and the
    // first hidden.
    EXPECT_FALSE(child<CCControlButton>(bar, 207)->isVisible());
    EXPECT_TRUE(child<CCControlButton>(bar, 208)->isVisible());
    EXPECT_TRUE(view.formatWrites.empty());

    // Silent: the slider changes its label only; a colour from the colour panel is written anyway.
    child<CCControlSlider>(bar, 206)->setValue(0.5f);
    EXPECT_EQ(labelText(bar, 202), "Spacing:0.50");
    EXPECT_TRUE(view.formatWrites.empty());
    bar->setFontColor(colour(255, 0, 128));
    ASSERT_EQ(view.formatWrites.size(), 1u);
    // Red sits in the lowest byte, blue is shifted by 16 and alpha by 24. Green is 0 here and adds
    // nothing, so the sum is 255 + 8388608 + 4278190080 = 4286578943.
    EXPECT_EQ(view.formatWrites[0].format.FontColor, 255u + (128u << 16) + (255u << 24));
    EXPECT_TRUE(view.formatWrites[0].record);

    step(0.05f, 6);
    child<CCControlSlider>(bar, 206)->setValue(0.75f);
    EXPECT_EQ(view.formatWrites.size(), 1u) << "0.3 s: still silent";
    // Brings the total to 12 steps of 0.05 s, or 0.6 s. The margin over the half second keeps
    // rounding in the summed steps from deciding the result.
    step(0.05f, 6);
    child<CCControlSlider>(bar, 206)->setValue(1.25f);
    ASSERT_EQ(view.formatWrites.size(), 2u);
    EXPECT_FLOAT_EQ(view.formatWrites[1].format.Spacing, 1.25f);
    EXPECT_FALSE(view.formatWrites[1].record) << "a moving thumb previews";
}

TEST_F(TextBarTest, AlignmentsOutsideTheButtonsAreIgnoredAndEditsReachTheView) {
    CCDictionary* format = CCDictionary::create();
    // No button belongs to alignment 7, so the highlight must stay on the left button, where it is
    // before any format arrives.
    format->setObject(CCInteger::create(7), "aglinment");
    bar->setDrawingFormat(format);
    EXPECT_TRUE(child<CCControlButton>(bar, 300)->isHighlighted()) << "the left button stays as it was";
    // Lets the half second started by setDrawingFormat run out, so that the presses below meet
    // controls that are no longer muted.
    step(0.05f, 12);
    // The handler is called directly and learns the alignment from the sender: button 301 stands
    // for 1.
    bar->setTextAlignment(child<CCControlButton>(bar, 301), CCControlEventTouchUpInside);
    ASSERT_EQ(view.formatWrites.size(), 1u);
    EXPECT_EQ(view.formatWrites[0].format.Align, 1);
    // Pressing the visible style button 207 writes index 11 and brings up 208, the same pairing
    // that a loaded format with index 11 shows.
    bar->setTextStyle(child<CCControlButton>(bar, 207), CCControlEventTouchUpInside);
    EXPECT_EQ(view.formatWrites.back().format.TextStyleIndex, 11);
    EXPECT_TRUE(child<CCControlButton>(bar, 208)->isVisible());

    // Empties the record so that the indices below start at 0: two text changes, each passed on
    // with the whole text so far, then the loss of focus.
    view.clear();
    bar->editBoxTextChanged(bar->getEditBox(), "Hi");
    bar->editBoxTextChanged(bar->getEditBox(), "Hi!");
    bar->editBoxEditingDidEnd(bar->getEditBox());
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[0].text, "Hi");
    EXPECT_EQ(view.calls[1].text, "Hi!");
    EXPECT_EQ(view.calls[2].name, "editBoxLostFocus");

    // The fake view still exists and keeps its three calls. Only the bar's pointer is cleared, so
    // both handlers must cope with a null view.
    bar->SetView(nullptr);
    bar->setFontColor(colour(1, 2, 3));
    bar->setTextAlignment(child<CCControlButton>(bar, 300), CCControlEventTouchUpInside);
    EXPECT_EQ(view.calls.size(), 3u) << "no view, nothing applied";
}

// Resizes a bar that is already laid out. The unchanged child count shows that the controls are
// moved, not created again, and the unchanged x that a new height affects only the vertical
// layout. The expected 31 is 60 / 2 + 1, and the edit box gets 60 * 3 / 5 = 36.
TEST_F(TextBarTest, ALaterHeightMovesEveryControlToTheNewCentreLine) {
    const unsigned int children = bar->getChildrenCount();
    const float x = bar->getChildByTag(300)->getPositionX();
    bar->setContentSize(CCSize(1000, 60));
    EXPECT_EQ(bar->getChildrenCount(), children) << "nothing built twice";
    for (int tag : {201, 202, 206, 207, 300, 551}) EXPECT_FLOAT_EQ(bar->getChildByTag(tag)->getPositionY(), 31) << tag;
    EXPECT_FLOAT_EQ(bar->getChildByTag(300)->getPositionX(), x);
    EXPECT_FLOAT_EQ(bar->getEditBox()->getContentSize().height, 36) << "three fifths of the height";
}

class PathPanelTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        panel = PointBezierPathPanel::create();
        panel->SetView(&view);
        panel->setContentSize(CCSize(480, 220));
        scene->addChild(panel);
        // A document of 1024 by 1024 whose centre is -512 + 1024 / 2 = 0 on both axes, which keeps
        // the centre out of the slider arithmetic below.
        view.left = -512;
        view.top = -512;
        view.width = 1024;
        view.height = 1024;
    }
    editortest::FakeDrawView view;
    PointBezierPathPanel* panel = nullptr;
};

// The fraction of the first point is dropped, giving (100, 200), and the other three points are
// placed relative to it. For this preset the x offsets are 50, 700 and 800 and y does not change.
// All four points arrive in a single write.
TEST_F(PathPanelTest, APresetIsPlacedFromTheWholeFirstPointAsOneRecordedStep) {
    view.format.BPx0 = 100.7f;
    view.format.BPy0 = 200.2f;
    panel->onButton(child<CCControlButton>(panel, 1), CCControlEventTouchUpInside);
    ASSERT_EQ(view.formatWrites.size(), 1u);
    const DRAWING_TEXT_FORMAT& f = view.formatWrites[0].format;
    EXPECT_TRUE(view.formatWrites[0].record);
    const float got[8] = {f.BPx0, f.BPy0, f.BPx1, f.BPy1, f.BPx2, f.BPy2, f.BPx3, f.BPy3};
    const float want[8] = {100, 200, 150, 200, 800, 200, 900, 200};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
    EXPECT_FALSE(panel->canBePostNotification()) << "the sliders take the new path silently";
}

TEST_F(PathPanelTest, ASliderReleasedAtItsShownValueLeavesThePointWhereItWas) {
    // Shown y of document y 40 with (cy, h, vh) = (0, 1024, 240): 40 * 2 + 120 = 200.
    view.format.BPy1 = 40;
    CCDictionary* path = CCDictionary::create();
    path->setObject(CCFloat::create(200), "pointBezierPath_1_y");
    panel->setPathType(path);
    step(0.05f, 12);
    ASSERT_TRUE(panel->canBePostNotification());
    // Slider tags run from 101 in the order p[0].x, p[0].y, p[1].x, p[1].y, so 104 is the y of
    // point 1. Its label has the tag 100 higher.
    auto* slider = child<CCControlSlider>(panel, 104);
    EXPECT_FLOAT_EQ(slider->getValue(), 200);
    // Sends the release without any change of value. The panel has to map the shown 200 back to
    // the document, (200 - 120) / 2 = 40, and a release is recorded, whereas the plain value
    // change further down is not.
    slider->sendActionsForControlEvents(CCControlEventTouchUpInside);
    ASSERT_EQ(view.formatWrites.size(), 1u);
    EXPECT_FLOAT_EQ(view.formatWrites[0].format.BPy1, 40) << "the inverse of the shown mapping, not the mirror";
    EXPECT_TRUE(view.formatWrites[0].record);
    EXPECT_EQ(labelText(panel, 204), "p[1].y: 200.00");

    // The x sliders: the middle of the visible width is the document's centre.
    child<CCControlSlider>(panel, 105)->setValue(160);
    EXPECT_FLOAT_EQ(view.formatWrites.back().format.BPx2, 0);
    EXPECT_FALSE(view.formatWrites.back().record);
}

TEST_F(PathPanelTest, APathArrivingMidDragMutesTheSlidersForHalfASecond) {
    auto* slider = child<CCControlSlider>(panel, 101);
    slider->setValue(50);
    ASSERT_EQ(view.formatWrites.size(), 1u);
    CCDictionary* path = CCDictionary::create();
    path->setObject(CCFloat::create(90), "pointBezierPath_0_x");
    panel->setPathType(path);
    // The path overrides the value being dragged, and setting the slider from it causes no write
    // of its own.
    EXPECT_FLOAT_EQ(slider->getValue(), 90);
    slider->setValue(60);
    step(0.05f, 8);
    slider->setValue(70);
    EXPECT_EQ(view.formatWrites.size(), 1u);
    EXPECT_EQ(labelText(panel, 201), "p[0].x: 70.00");
    step(0.05f, 4);
    slider->setValue(80);
    EXPECT_EQ(view.formatWrites.size(), 2u);

    // With the view gone, a preset press and a slider change must both pass without effect,
    // although the silent period is already over.
    panel->SetView(nullptr);
    panel->onButton(child<CCControlButton>(panel, 3), CCControlEventTouchUpInside);
    slider->setValue(10);
    EXPECT_EQ(view.formatWrites.size(), 2u) << "no view, nothing applied";
}

TEST_F(PathPanelTest, ALaterHeightRefitsThePresetsAndTheSliders) {
    const unsigned int children = panel->getChildrenCount();
    panel->setContentSize(CCSize(480, 300));  // 277 below the bar
    EXPECT_EQ(panel->getChildrenCount(), children);
    auto* preset = child<CCControlButton>(panel, 4);  // second row, first column
    ASSERT_NE(preset, nullptr);
    // Five preset rows share the 277 units after 8 are taken off, so a button is 53.8 high. The
    // second row's centre is 277 - 54.8 - 26.9 = 195.3, cut to 195. The eight slider rows are 277
    // / 8 = 34.625 high each.
    const float bh = (277 - 8) / 5.0f;
    EXPECT_FLOAT_EQ(preset->getContentSize().height, bh);
    EXPECT_FLOAT_EQ(preset->getPositionY(), static_cast<int>(277 - (bh + 1) - bh / 2));
    EXPECT_FLOAT_EQ(panel->getChildByTag(101)->getPositionY(), 7.5f * 277 / 8) << "the first slider row on top";
    EXPECT_FLOAT_EQ(panel->getChildByTag(208)->getPositionY(), 0.5f * 277 / 8) << "the last label row at the bottom";
}

class FeaturesPanelTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        panel = TextAdvancedFeaturesPanel::create();
        panel->SetView(&view);
        panel->setContentSize(CCSize(260, 180));
        scene->addChild(panel);
    }
    // The tag must belong to an existing child, because the lookup is dereferenced unchecked.
    bool shown(int tag) { return panel->getChildByTag(tag)->isVisible(); }
    editortest::FakeDrawView view;
    TextAdvancedFeaturesPanel* panel = nullptr;
};

TEST_F(FeaturesPanelTest, ALaterHeightPutsTheControlsOnTheirNewLines) {
    const unsigned int children = panel->getChildrenCount();
    panel->setContentSize(CCSize(260, 263));  // a quarter of the 240 below the bar is 60
    EXPECT_EQ(panel->getChildrenCount(), children);
    // With quarters of 60, the values 30, 90 and 150 are the centres of the lowest three. Tag 217
    // lies 4 below the top quarter's centre of 210, while 209 and 210 do not sit on quarter
    // centres.
    const struct {
        int tag;
        float y;
    } lines[] = {{215, 150}, {207, 90}, {208, 30}, {217, 206}, {209, 120}, {210, 64}};
    for (const auto& line : lines) EXPECT_FLOAT_EQ(panel->getChildByTag(line.tag)->getPositionY(), line.y) << line.tag;
}

TEST_F(FeaturesPanelTest, WrapAndLineSwapTheirControlsAndRecordTheMode) {
    // The sender selects the mode: 218 gives mode 1 and shows the line controls 209 to 212, while
    // 217 gives mode 0 and brings the edge controls back.
    panel->setTextMode(panel->getChildByTag(218), CCControlEventTouchUpInside);
    for (int tag : {209, 210, 211, 212}) EXPECT_TRUE(shown(tag)) << tag;
    for (int tag : {201, 202, 203, 204, 207, 208, 215, 216}) EXPECT_FALSE(shown(tag)) << tag;
    EXPECT_TRUE(child<CCControlButton>(panel, 218)->isHighlighted());
    ASSERT_EQ(view.formatWrites.size(), 1u);
    EXPECT_EQ(view.formatWrites[0].format.TxtMode, 1);
    EXPECT_TRUE(view.formatWrites[0].record);
    panel->setTextMode(panel->getChildByTag(217), CCControlEventTouchUpInside);
    for (int tag : {209, 210, 211, 212}) EXPECT_FALSE(shown(tag)) << tag;
    EXPECT_TRUE(shown(215));
    EXPECT_EQ(view.formatWrites.back().format.TxtMode, 0);

    auto* width = child<CCControlSlider>(panel, 209);
    // The fraction is cut, not rounded: 512.9 gives 512 in both the label and the format. The
    // slider is hidden in mode 0 at this point, yet a change of its value is still written.
    width->setValue(512.9f);
    EXPECT_EQ(labelText(panel, 211), "LIWidth: 512");
    EXPECT_EQ(view.formatWrites.back().format.LineW, 512);
    EXPECT_FALSE(view.formatWrites.back().record);
}

TEST_F(FeaturesPanelTest, AShownFormatWritesNothingAndMissingKeysLeaveTheirControls) {
    // Only three keys are present. Each one updates its control, and a control without a key, such
    // as the edge scale slider, keeps its value.
    CCDictionary* format = CCDictionary::create();
    format->setObject(CCInteger::create(1), "textMode");
    format->setObject(CCInteger::create(300), "lineWidth");
    format->setObject(CCBool::create(true), "edgeEnabled");
    panel->setAdvancedDrawingFormat(format);
    EXPECT_TRUE(view.formatWrites.empty());
    EXPECT_TRUE(shown(209));
    EXPECT_EQ(labelText(panel, 211), "LIWidth: 300");
    EXPECT_TRUE(child<CCControlSwitch>(panel, 215)->isOn());
    EXPECT_FLOAT_EQ(child<CCControlSlider>(panel, 207)->getValue(), 1.0f) << "no edgeScale: untouched";
    child<CCControlSlider>(panel, 210)->setValue(1.5f);
    EXPECT_TRUE(view.formatWrites.empty()) << "silent for 0.5 s";
    // 9 steps of 0.05 s make 0.45 s, and the 3 steps further down bring the total to 0.6 s, so the
    // two changes fall on either side of the half second.
    step(0.05f, 9);
    child<CCControlSlider>(panel, 210)->setValue(1.25f);
    EXPECT_TRUE(view.formatWrites.empty()) << "still silent at 0.45 s";
    step(0.05f, 3);
    child<CCControlSlider>(panel, 207)->setValue(2.5f);
    EXPECT_EQ(labelText(panel, 203), "EdgeScale: 2.50");
    ASSERT_EQ(view.formatWrites.size(), 1u);
    EXPECT_FLOAT_EQ(view.formatWrites[0].format.EScale, 2.5f);
}

}  // namespace
