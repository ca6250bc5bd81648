#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/TextField.h"
#include "kits/appkit/Window.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

struct Recorder : TextFieldDelegate {
  std::vector<std::string> log;
  void controlTextDidChange(TextField* f) override { log.push_back("change:" + f->stringValue()); }
  void controlTextDidEndEditing(TextField*) override { log.push_back("end"); }
};

// Counts the warnings GLib, GTK and Pango log (an invalid UTF-8 text makes Pango warn at each draw).
int g_warnings = 0;
GLogWriterOutput countingWriter(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
  if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) ++g_warnings;
  return g_log_writer_default(level, fields, n, nullptr);
}

class TextFieldTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The simple input method composes dead keys itself, so the test does not depend on a running IM daemon.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    ASSERT_TRUE(Application::shared().initialize()) << "needs a display";
  }
  void SetUp() override {
    window = std::make_unique<Window>(Rect(100, 100, 400, 300), kWindowTitled, "text field");
    window->setContentView(&view);
    field = std::make_unique<TextField>(Rect(50, 40, 200, 30));
    ASSERT_TRUE(field->addToView(&view));
    field->setDelegate(&recorder);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(Application::shared().runUntil([&] { return view.hasContext(); }, 30 * testsupport::waitScale()));
    synth::flush();
    top = GTK_WIDGET(window->gtkWindow());
  }
  void TearDown() override {
    field.reset();
    window.reset();
  }
  // The field's place in the view, top-left origin (the overlay gives each child a window of its own, so the
  // allocation alone says nothing of the place).
  GtkAllocation placed() {
    GtkAllocation a;
    gtk_widget_get_allocation(field->widget(), &a);
    gtk_widget_translate_coordinates(field->widget(), view.overlay(), 0, 0, &a.x, &a.y);
    return a;
  }
  // Fills the GL view with one colour and shows it.
  void paintCanvas(float r, float g, float b) {
    ASSERT_TRUE(view.lockContext());
    glViewport(0, 0, view.pixelWidth(), view.pixelHeight());
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view.flushBuffer();
    view.unlockContext();
    synth::flush();
  }

  OpenGLView view{400, 300};
  std::unique_ptr<Window> window;
  std::unique_ptr<TextField> field;
  Recorder recorder;
  GtkWidget* top = nullptr;
};

TEST_F(TextFieldTest, SitsOnItsFrameByABottomLeftOriginAndFollowsIt) {
  GtkAllocation a = placed();
  EXPECT_EQ(a.x, 50);
  EXPECT_EQ(a.y, 300 - 40 - 30);
  EXPECT_EQ(a.width, 200);
  EXPECT_EQ(a.height, 30);
  field->setFrameOrigin(Point{10, 0});
  EXPECT_TRUE(testsupport::waitFor("the field at its new place", [&](std::string& seen) {
    a = placed();
    seen = std::to_string(a.x) + ", " + std::to_string(a.y);
    return a.x == 10 && a.y == 270;
  }));
  EXPECT_EQ(a.width, 200);
}

TEST_F(TextFieldTest, ShowsItsTextFiveBeyondItsLeftEdgeOverTheCanvas) {
  field->setTextColor(1, 1, 1);
  field->setStringValue("MMMM");
  paintCanvas(1, 0, 0);
  // Along the middle row of the field: the canvas shows through the clear background, the first ink sits just
  // inside the side padding.
  int firstInk = -1;
  std::array<guchar, 3> p{};
  EXPECT_TRUE(testsupport::waitFor("the text over the red canvas", [&](std::string& seen) {
    firstInk = -1;
    for (int x = 0; x < 200 && firstInk < 0; ++x) {
      if (!synth::screenPixel(view.canvas(), 50 + x, 245, &p)) return false;
      if (p[1] > 100) firstInk = x;  // white ink over red
    }
    if (!synth::screenPixel(view.canvas(), 240, 245, &p)) return false;
    seen = "first ink at " + std::to_string(firstInk) + ", the canvas beside the text " + synth::rgbText(p);
    return firstInk >= 0 && p[0] > 200;
  }));
  EXPECT_GE(firstInk, 5);
  EXPECT_LE(firstInk, 8);
  ASSERT_TRUE(synth::screenPixel(view.canvas(), 240, 245, &p));
  EXPECT_GT(p[0], 200);
  EXPECT_LT(p[1], 50) << "no background of its own";
  ASSERT_TRUE(synth::screenPixel(view.canvas(), 55, 231, &p));
  EXPECT_LT(p[1], 50) << "no border";
}

TEST_F(TextFieldTest, AClickFocusesItTypingReportsEachChangeAndReturnEndsTheEditOnce) {
  synth::clickAt(top, 60, 245, 100);
  ASSERT_TRUE(field->isFirstResponder()) << "the click at the field's place reached the entry";
  synth::typeKey(top, GDK_KEY_a, 200);
  synth::typeKey(top, GDK_KEY_b, 210);
  // A dead acute and an e make one character, committed as one change.
  synth::typeKey(top, GDK_KEY_dead_acute, 220);
  synth::typeKey(top, GDK_KEY_e, 230);
  synth::typeKey(top, GDK_KEY_Return, 240);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"change:a", "change:ab", "change:ab\u00e9", "end"}));

  recorder.log.clear();
  synth::clickAt(top, 300, 50, 300);  // on the canvas
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_TRUE(gtk_widget_has_focus(view.eventWidget())) << "the GL view took the keyboard";
  EXPECT_TRUE(recorder.log.empty()) << "the edit had already ended";

  // A new edit ends with the focus loss instead. Focusing selects the text; typing over it replaces it, and
  // that is one change, though the entry deletes and then inserts.
  ASSERT_TRUE(field->becomeFirstResponder());
  synth::typeKey(top, GDK_KEY_c, 400);
  synth::clickAt(top, 300, 50, 500);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"change:c", "end"}));
}

TEST_F(TextFieldTest, SetTextIsNotAnEditAndComesBackAsValidUtf8) {
  ASSERT_TRUE(field->becomeFirstResponder());
  recorder.log.clear();
  field->setStringValue("set");
  EXPECT_TRUE(recorder.log.empty());
  EXPECT_EQ(field->stringValue(), "set");

  g_warnings = 0;
  g_log_set_writer_func(countingWriter, nullptr, nullptr);
  field->setStringValue(std::string("a\xff" "b\xc3", 4));
  paintCanvas(0, 0, 0);
  EXPECT_EQ(field->stringValue(), "a\ufffdb\ufffd");
  EXPECT_EQ(g_warnings, 0);
  field->setPlaceholderString("p\xfe");
  EXPECT_EQ(field->placeholderString(), "p\ufffd");
}

TEST_F(TextFieldTest, ATextBeyondWhatTheEntryHoldsIsKeptWholeAndReadOnly) {
  const std::string longText(100000, 'x');
  field->setStringValue(longText);
  EXPECT_EQ(field->stringValue(), longText);
  EXPECT_FALSE(field->isEditable());
  ASSERT_TRUE(field->becomeFirstResponder());
  recorder.log.clear();
  synth::typeKey(top, GDK_KEY_a, 100);
  EXPECT_EQ(field->stringValue(), longText);
  EXPECT_TRUE(std::none_of(recorder.log.begin(), recorder.log.end(),
                           [](const std::string& s) { return s.rfind("change", 0) == 0; }));
  field->setStringValue("short");
  EXPECT_TRUE(field->isEditable());
  EXPECT_EQ(field->stringValue(), "short");
}

TEST_F(TextFieldTest, HidingAndRemovalEndQuietly) {
  field->setHidden(true);
  EXPECT_TRUE(field->isHidden());
  EXPECT_FALSE(field->becomeFirstResponder());
  field->setHidden(false);
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"end"}));

  // Going away while focused: the focus moves, but nothing reaches the delegate any more.
  ASSERT_TRUE(field->becomeFirstResponder());
  recorder.log.clear();
  field.reset();
  synth::flush();
  EXPECT_TRUE(recorder.log.empty());
}

}  // namespace
