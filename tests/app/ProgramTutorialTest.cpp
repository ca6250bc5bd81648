// The program run in this process through its real start-up with a photo on its command line and the tutorial
// left on, as a user's first start is: the photo reaches the screen before the tutorial's web view is made
// (the web view, and the library behind it, would hold up the photo's first frame), and keys typed into the
// tutorial reach its page and the program's menus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "kits/appkit/Application.h"
#include "kits/appkit/UserDefaults.h"
#include "kits/imageio/ImageEncoder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/app/TwoColourPhoto.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XTestInput.h"

namespace {

using namespace programtest;

// Whether the main window's pixels show the two-colour photo: a patch of each of its colours.
std::string g_lastLook;
bool photoOnScreen() {
  GtkWidget* window = mainWindow();
  if (!window) return false;
  synth::ScreenShot shot(window);
  if (!shot.valid()) return false;
  int red = 0, blue = 0;
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      const auto p = shot.at(x, y);
      red += apptest::near(p, {210, 40, 30}, 24);
      blue += apptest::near(p, {30, 40, 210}, 24);
    }
  }
  g_lastLook = "red " + std::to_string(red) + ", blue " + std::to_string(blue) + " of " +
               std::to_string(shot.width()) + " x " + std::to_string(shot.height());
  return red > 400 && blue > 400;  // each colour over at least 40 x 40 pixels
}

class TutorialSession {
 public:
  TutorialSession() {
    // The widget class makes its signals when first used; the hook must be in place before the program starts.
    g_type_class_ref(GTK_TYPE_WIDGET);
    // The moment the web view is made: it is put into the tutorial's window before anything is drawn again.
    hook_ = g_signal_add_emission_hook(g_signal_lookup("parent-set", GTK_TYPE_WIDGET), 0, &TutorialSession::parentSet,
                                       this, nullptr);
  }
  ~TutorialSession() { g_signal_remove_emission_hook(g_signal_lookup("parent-set", GTK_TYPE_WIDGET), hook_); }

  void run() {
    // The tutorial runs modally once made: this session's wait goes on under it, and ends it once seen.
    const guint closer = g_timeout_add(50, [](gpointer s) -> gboolean {
      auto* self = static_cast<TutorialSession*>(s);
      if (self->webViewMade_ && appkit::Application::shared().isRunningModal()) appkit::Application::shared().stopModal();
      return G_SOURCE_CONTINUE;
    }, this);
    EXPECT_TRUE(testsupport::waitFor("the tutorial's web view", [&] {
      return webViewMade_ && !appkit::Application::shared().isRunningModal();
    }, testsupport::kProgramSeconds));
    g_source_remove(closer);
    // A photo that came late is told apart from one that never came.
    EXPECT_TRUE(testsupport::waitFor("the photo", [] { return photoOnScreen(); }, testsupport::kProgramSeconds))
        << "last look: " << g_lastLook;
    EXPECT_TRUE(photoAtWebView_) << "the tutorial's web view was made before the photo showed";
    appkit::Application::shared().terminate();
  }

 private:
  static gboolean parentSet(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* self = static_cast<TutorialSession*>(data);
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    if (!self->webViewMade_ && gtk_widget_get_parent(widget) &&
        std::string(gtk_widget_get_name(widget)) == "HelpWebView") {
      self->webViewMade_ = true;
      self->photoAtWebView_ = photoOnScreen();
    }
    return TRUE;
  }

  gulong hook_ = 0;
  bool webViewMade_ = false, photoAtWebView_ = false;
};

// A program whose first start shows the tutorial, with a photo to open beside it.
void prepareFirstStartWithAPhoto(InProcessProgram& program, std::string* photo) {
  ASSERT_EQ(program.busError(), "");
  appkit::UserDefaults defaults(program.root() + "/config/quellane/defaults.ini");
  defaults.setBool("hideHelpWindow", false);
  defaults.synchronize();
  *photo = program.root() + "/photo.png";
  ASSERT_TRUE(writeTwoColourPhoto(*photo, imageio::EncodeFormat::Png));
}

TEST(ProgramTutorialTest, AFirstStartWithAPhotoShowsThePhotoBeforeTheTutorialsWebViewIsMade) {
  InProcessProgram program("tutorial-XXXXXX");
  std::string photo;
  ASSERT_NO_FATAL_FAILURE(prepareFirstStartWithAPhoto(program, &photo));
  TutorialSession session;
  EXPECT_EQ(program.run(session, {photo}), 0);
  testsupport::removeTree(program.root());
}

// Keys typed into the tutorial's page while it is up over the photo, as a user types them: Ctrl+A and Ctrl+C are
// the page's own (its text copied, not the program's Copy of the photo); Ctrl+Q, which the page leaves, quits
// the program from there. The tutorial runs modally: each step runs from a timer.
class TutorialKeysSession {
 public:
  ~TutorialKeysSession() {
    if (source_) g_source_remove(source_);
  }
  void run() {
    source_ = g_timeout_add(50, [](gpointer s) -> gboolean { return static_cast<TutorialKeysSession*>(s)->step(); }, this);
  }

  bool tutorialShown = false, quitByKey = false;
  std::string copied;  // the clipboard's text after Ctrl+C

 private:
  gboolean step() {
    const gint64 now = g_get_monotonic_time();
    if (!stepStart_) stepStart_ = now;
    const double waited = (now - stepStart_) / 1e6 / testsupport::waitScale();
    if (state_ == State::WaitForPage) {
      for (GtkWidget* top : shownToplevels(GTK_TYPE_WINDOW)) {
        GtkWidget* page = find(named(top, "HelpWebView"), [](GtkWidget* w) {
          return std::string(G_OBJECT_TYPE_NAME(w)) == "WebKitWebView" && gtk_widget_get_mapped(w);
        });
        if (!page) continue;
        tutorialShown = true;
        testsupport::giveKeyboardTo(top);
        gtk_widget_grab_focus(page);
        if (!gtk_window_has_toplevel_focus(GTK_WINDOW(top)) || !gtk_widget_has_focus(page)) return G_SOURCE_CONTINUE;
        testsupport::chordOnKeyboard({XK_Control_L}, XK_a);
        testsupport::chordOnKeyboard({XK_Control_L}, XK_c);
        next(State::Copying, now);
        return G_SOURCE_CONTINUE;
      }
      if (waited > testsupport::kProgramSeconds) next(State::GiveUp, now);
    } else if (state_ == State::Copying) {
      if (copied.find("Blur the background of a photo in three steps") != std::string::npos || waited > 10) {
        testsupport::chordOnKeyboard({XK_Control_L}, XK_q);
        quitByKey = true;
        next(State::Quitting, now);
      } else if (!asking_) {
        asking_ = true;
        gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), [](GtkClipboard*, const gchar* text, gpointer s) {
          auto* self = static_cast<TutorialKeysSession*>(s);
          self->copied = text ? text : "";
          self->asking_ = false;
        }, this);
      }
    } else if (state_ == State::Quitting && waited > 20) {
      quitByKey = false;
      next(State::GiveUp, now);
    } else if (state_ == State::GiveUp) {
      appkit::Application::shared().terminate();
    }
    return G_SOURCE_CONTINUE;
  }
  enum class State { WaitForPage, Copying, Quitting, GiveUp };
  void next(State state, gint64 now) {
    state_ = state;
    stepStart_ = now;
  }

  State state_ = State::WaitForPage;
  gint64 stepStart_ = 0;
  bool asking_ = false;
  guint source_ = 0;
};

TEST(ProgramTutorialTest, ThePagesKeysStayItsOwnAndCtrlQInTheTutorialQuits) {
  InProcessProgram program("tutorial-keys-XXXXXX");
  std::string photo;
  ASSERT_NO_FATAL_FAILURE(prepareFirstStartWithAPhoto(program, &photo));
  TutorialKeysSession session;
  EXPECT_EQ(program.run(session, {photo}), 0);
  EXPECT_TRUE(session.tutorialShown);
  EXPECT_NE(session.copied.find("Blur the background of a photo in three steps"), std::string::npos)
      << "the clipboard after Ctrl+A, Ctrl+C in the page: \"" << session.copied << "\"";
  EXPECT_TRUE(session.quitByKey) << "the program went on after Ctrl+Q in the tutorial";
  testsupport::removeTree(program.root());
}

}  // namespace
