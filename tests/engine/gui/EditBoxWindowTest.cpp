/*
 * Runs an edit box in a real engine window and checks the GTK text field that lies over it: its
 * place, its visibility, typed input, and text set from code. Synthetic clicks and keys go in
 * through the window, and the resulting edits come back through the box's delegate, whose log the
 * tests compare. The engine counts y from the bottom and GTK from the top, so expected positions
 * are turned over with the window height of 300.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/TextField.h"
#include "tests/engine/gui/EngineWindowTest.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/WaitFor.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Puts all callbacks into one log, so their order is checked too. A change entry carries the whole
// text, not just the new character.
struct Recorder : CCEditBoxDelegate {
    std::vector<std::string> log;
    void editBoxEditingDidBegin(CCEditBox*) override { log.push_back("begin"); }
    void editBoxEditingDidEnd(CCEditBox*) override { log.push_back("end"); }
    void editBoxTextChanged(CCEditBox*, const std::string& text) override { log.push_back("change:" + text); }
    void editBoxReturn(CCEditBox*) override { log.push_back("return"); }
};

// A 400 x 300 engine window running a scene with a 200 x 30 edit box centred at (150, 100): the box covers
// x 50..250, y 85..115 of the GL view (origin bottom-left).
class EditBoxWindowTest : public guitest::EngineWindowTest {
protected:
    void SetUp() override {
        // A fatal failure inside openWindow ends that function alone. This wrapper makes SetUp
        // stop as well, before it uses a box that was never made.
        ASSERT_NO_FATAL_FAILURE(openWindow(400, 300, [&](CCScene* scene) {
            // Sixteen pixels fill the 4 x 4 texture created below.
            std::vector<ccColor4B> grey(16, ccColor4B{90, 90, 90, 255});
            auto* texture = new CCTexture2D();
            glObjects.push_back(texture);
            texture->initWithData(grey.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
            CCScale9Sprite* background = CCScale9Sprite::create();
            background->initWithBatchNode(CCSpriteBatchNode::createWithTexture(texture, 9), CCRectZero, CCRectZero);
            box = CCEditBox::create(CCSize(200, 30), background);
            box->setPosition(CCPoint(150, 100));
            box->setDelegate(&recorder);
            scene->addChild(box);
        }));
        // With a real view the box must have its field, which the next line looks up.
        ASSERT_NE(box->getImpl(), nullptr);
        field = textFieldOf(box);
    }
    // The field's place in the view, top-left origin.
    GtkAllocation placed() {
        GtkAllocation a;
        gtk_widget_get_allocation(field->widget(), &a);
        // Replaces x and y with the place of the field's own corner in the overlay. Width and
        // height stay as read from the allocation.
        gtk_widget_translate_coordinates(field->widget(), view->overlay(), 0, 0, &a.x, &a.y);
        return a;
    }

    CCEditBox* box = nullptr;
    appkit::TextField* field = nullptr;
    Recorder recorder;
};

TEST_F(EditBoxWindowTest, TheFieldLiesOnTheBoxAndFollowsItsPositionAndVisibility) {
    GtkAllocation a = placed();
    EXPECT_EQ(a.x, 50);
    // The box's top edge is 115 above the bottom, which is 185 below the top.
    EXPECT_EQ(a.y, 300 - 115);
    EXPECT_EQ(a.width, 200);
    EXPECT_EQ(a.height, 30);
    EXPECT_DOUBLE_EQ(field->fontSize(), 20);

    box->setPosition(CCPoint(200, 200));
    // The field may follow the box later than the setPosition call, so its place is polled. The
    // box now starts at x = 200 - 100 = 100 and its top edge is at 200 + 15 = 215.
    EXPECT_TRUE(testsupport::waitFor("the field at the box's new place", [&](std::string& seen) {
        a = placed();
        seen = std::to_string(a.x) + ", " + std::to_string(a.y);
        return a.x == 100 && a.y == 300 - 215;
    }));

    box->setVisible(false);
    // Checked without waiting, so hiding and showing must take effect within the call.
    EXPECT_TRUE(field->isHidden());
    box->setVisible(true);
    EXPECT_FALSE(field->isHidden());
}

TEST_F(EditBoxWindowTest, TypingReportsEachChangeAndReturnEndsTheEditOnce) {
    clickView(150, 100, 100);
    ASSERT_TRUE(field->isFirstResponder()) << "the click at the box's place reached its field";
    synth::typeKey(top, GDK_KEY_a, 200);
    synth::typeKey(top, GDK_KEY_b, 210);
    // The dead accent changes no text by itself. It combines with the e that follows, so four keys
    // before Return give three changes.
    synth::typeKey(top, GDK_KEY_dead_acute, 220);
    synth::typeKey(top, GDK_KEY_e, 230);
    synth::typeKey(top, GDK_KEY_Return, 240);
    // Three changes, the end and the return make five. The exact comparison afterwards catches an
    // extra or misplaced report.
    EXPECT_TRUE(testsupport::waitFor("five reports", [&] { return recorder.log.size() >= 5; }));
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"change:a", "change:ab", "change:ab\u00e9", "end", "return"}));
    EXPECT_STREQ(box->getText(), "ab\u00e9");
    EXPECT_FALSE(box->getImpl()->isEditing());

    recorder.log.clear();
    // Return has already ended the edit, so clicking elsewhere must not report a second end.
    clickView(350, 250, 300);  // on the canvas
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(EditBoxWindowTest, SetTextIsNoEditAndTheTextComesBackWholeAndValid) {
    box->setText("set");
    // Null leaves the text as it was, which the read below confirms.
    box->setText(nullptr);
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_STREQ(box->getText(), "set");
    // The byte 0xFF can never occur in UTF-8, so it comes back as the replacement character
    // U+FFFD.
    box->setText("a\xff");
    EXPECT_STREQ(box->getText(), "a\ufffd");
    // Long enough to show that reading the text back does not cut it to some fixed buffer size.
    const std::string longText(100000, 'x');
    box->setText(longText.c_str());
    EXPECT_EQ(std::string(box->getText()), longText);
    EXPECT_TRUE(recorder.log.empty());
}

}  // namespace
