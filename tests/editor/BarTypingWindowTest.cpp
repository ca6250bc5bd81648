// Typing into the text and transform bars' edit boxes in a real window: every change of the text bar's box
// reaches the drawing view whole, and the transform bar's typed angle moves its slider.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "editor/TextBar.h"
#include "editor/TransformBar.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/gui/CCEditBox.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/TextField.h"
#include "tests/editor/FakeDrawView.h"
#include "tests/engine/gui/EngineWindowTest.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/WaitFor.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// A 1000 x 300 engine window with the text bar at y 200 and the transform bar at y 50, both 40 high.
class BarTypingWindowTest : public guitest::EngineWindowTest {
protected:
    // The bars span y 200 to 240 and 50 to 90, so their centre lines are at 220 and 70, next to
    // the heights the tests click at. A fatal failure while opening the window also ends SetUp.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openWindow(1000, 300, [&](CCScene* scene) {
            textBar = TextBar::create();
            textBar->SetView(&drawView);
            textBar->setPosition(CCPoint(0, 200));
            textBar->setContentSize(CCSize(1000, 40));
            scene->addChild(textBar);
            transformBar = TransformBar::create();
            transformBar->SetView(&drawView);
            transformBar->setPosition(CCPoint(0, 50));
            transformBar->setContentSize(CCSize(1000, 40));
            scene->addChild(transformBar);
        }));
    }

    TextBar* textBar = nullptr;
    TransformBar* transformBar = nullptr;
    // Both bars report to this one fake, so the tests pick out calls by name.
    editortest::FakeDrawView drawView;
};

TEST_F(BarTypingWindowTest, KeysTypedInTheTextBarReachTheLayerWholeEachTime) {
    // The box starts 11 right of the first separator (60) and is 230 wide, on the bar's centre line.
    clickView(150, 221, 100);
    // The click at x 150 falls inside the box, which spans 71 to 301. The keys are meant for the
    // focused field, so the test stops here if the click gave no focus.
    ASSERT_TRUE(textFieldOf(textBar->getEditBox())->isFirstResponder());
    synth::typeKey(top, GDK_KEY_H, 200);
    synth::typeKey(top, GDK_KEY_i, 210);
    synth::typeKey(top, GDK_KEY_exclam, 220);
    std::vector<std::string> texts;
    // The wait ends at three or more calls, but the comparison below needs exactly three, each
    // holding the full text so far. A timeout does not stop the test, so the texts that did arrive
    // are still shown.
    EXPECT_TRUE(testsupport::waitFor("three texts", [&] { return drawView.callsNamed("setLayerText").size() >= 3; }));
    for (const auto& call : drawView.callsNamed("setLayerText")) texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"H", "Hi", "Hi!"}));
}

TEST_F(BarTypingWindowTest, AnAngleTypedInTheTransformBarMovesItsSlider) {
    appkit::TextField* box = textFieldOf(transformBar->getAngleEditBox());
    clickView(200, 71, 100);
    ASSERT_TRUE(box->isFirstResponder());
    // Emptying the box first makes the typed keys its whole text.
    box->setStringValue("");
    synth::typeKey(top, GDK_KEY_n, 200);
    synth::typeKey(top, GDK_KEY_a, 210);
    synth::typeKey(top, GDK_KEY_n, 220);
    auto rotations = drawView.callsNamed("Transform_Rotate");
    // Both conditions are needed: the rotation may already be 0 after the first letter, while the
    // box reads "nan" only after the third. The lambda refreshes the outer list, which the checks
    // below then use, and returns early on an empty one because back() needs an element.
    EXPECT_TRUE(testsupport::waitFor("\"nan\" read as no angle", [&](std::string& seen) {
        rotations = drawView.callsNamed("Transform_Rotate");
        if (rotations.empty()) return false;
        seen = "the last rotation " + std::to_string(rotations.back().args[0]) + ", the box \"" + box->stringValue() + "\"";
        return box->stringValue() == "nan" && rotations.back().args[0] == 0;
    }));
    ASSERT_FALSE(rotations.empty());
    EXPECT_EQ(rotations.back().args[0], 0) << "\"nan\" is no angle";
    EXPECT_FLOAT_EQ(transformBar->getAngleSlider()->getValue(), 0);

    box->setStringValue("");
    // Cleared after the box is emptied, so the calls read below come from the keys typed next.
    drawView.clear();
    synth::typeKey(top, GDK_KEY_4, 300);
    synth::typeKey(top, GDK_KEY_0, 310);
    synth::typeKey(top, GDK_KEY_0, 320);
    synth::typeKey(top, GDK_KEY_Return, 330);
    // The box reads 400 until Return ends the edit, so the text "360.0" marks the end of editing.
    EXPECT_TRUE(testsupport::waitFor("the edit ended", [&](std::string& seen) {
        seen = "the box \"" + box->stringValue() + "\"";
        return box->stringValue() == "360.0";
    }));
    // This wait did not refresh the list, so it is read again. The last rotation is still 400
    // although the slider and box hold 360: ending the edit sends the view no clamped angle.
    rotations = drawView.callsNamed("Transform_Rotate");
    ASSERT_FALSE(rotations.empty());
    EXPECT_EQ(rotations.back().args[0], 400) << "the typed angle is previewed last";
    EXPECT_FLOAT_EQ(transformBar->getAngleSlider()->getValue(), 360);
    EXPECT_EQ(box->stringValue(), "360.0") << "shown clamped once editing ends";
}

}  // namespace
