// Buttons, check boxes, images, cursors, modal windows, web views and file drops, on screen and through the
// toolkit's own event delivery.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/Button.h"
#include "kits/appkit/CheckBox.h"
#include "kits/appkit/Cursor.h"
#include "kits/appkit/Image.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/View.h"
#include "kits/appkit/WebView.h"
#include "kits/appkit/Window.h"
#include "kits/imageio/ImageDecoder.h"
#include "tests/kits/appkit/DragSynth.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

// Each test gets a fresh window whose content view is already mapped when its body starts, and
// drives controls in it with synthetic events. The window is given a plain pointer to the content
// view, so the view is declared first: members are destroyed in reverse order, and the window goes
// before the view it points to.
class ButtonsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    window = std::make_unique<Window>(Rect(300, 300, 300, 200), kWindowTitled, "controls");
    window->setContentView(&content);
    window->makeKeyAndOrderFront();
    // A fatal failure here makes gtest skip the test body, so no test sends events to a widget
    // that is not on screen.
    ASSERT_TRUE(Application::shared().runUntil([&] { return gtk_widget_get_mapped(content.widget()); },
        30 * testsupport::waitScale()));
  }
  // The assertion returns from this helper only, so after a timeout the test body still runs on.
  // The view is added by address and has to stay alive while it is shown.
  void show(View& v) {
    content.addSubview(&v);
    ASSERT_TRUE(testsupport::waitFor("the view mapped", [&] { return gtk_widget_get_mapped(v.widget()); }));
    synth::flush();
  }
  // Press and release happen at the same point, each with a later time stamp than the last event.
  // The release carries the button 1 mask because an event's state describes the buttons as they
  // were just before it.
  void click(View& v, double x, double y) {
    synth::button(v.widget(), GDK_BUTTON_PRESS, 1, x, y, ++time);
    synth::button(v.widget(), GDK_BUTTON_RELEASE, 1, x, y, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }
  View content{Rect(0, 0, 300, 200)};
  std::unique_ptr<Window> window;
  // Counted up before each event, so the first one is stamped 5001 and no two events of a test
  // share a time.
  guint32 time = 5000;
};

// The colour parts run from 0 to 1, as cairo takes them. The context is destroyed before the image
// is handed out, so no drawing is left open on it.
std::shared_ptr<Image> solid(int w, int h, double r, double g, double b) {
  auto image = std::make_shared<Image>(w, h);
  cairo_t* cr = image->createContext();
  cairo_set_source_rgb(cr, r, g, b);
  cairo_paint(cr);
  cairo_destroy(cr);
  return image;
}

}  // namespace

TEST_F(ButtonsTest, AClickReleasedInsideSendsTheActionAndOneDraggedOutDoesNot) {
  Button button(Rect(20, 20, 60, 28));
  button.setBordered(false);
  button.setImage(solid(4, 4, 0, 0, 1));
  // Needed for the corner check below: the 4 by 4 image has to stretch to 60 by 28. At its own
  // size in the middle it would cover only about x 28 to 32 and y 12 to 16, and the pixel at (2,
  // 2) would not be blue.
  button.setImageScaling(ImageScaling::AxesIndependently);
  int clicks = 0;
  button.setAction([&](Button&) { ++clicks; });
  show(button);
  // The image fills the button: blue on screen at a corner of it.
  EXPECT_TRUE(testsupport::waitFor("the blue image at the button's corner", [&](std::string& seen) {
    std::array<guchar, 3> p{};
    if (!synth::screenPixel(button.widget(), 2, 2, &p)) return false;
    seen = synth::rgbText(p);
    // The limit on red matters as much as the one on blue, since a white background has full blue
    // too and would pass without it.
    return p[2] > 200 && p[0] < 60;
  }));

  click(button, 30, 14);
  EXPECT_EQ(clicks, 1);
  synth::button(button.widget(), GDK_BUTTON_PRESS, 1, 30, 14, ++time);
  // With the button still held, x 200 is far outside the 60 wide button. The release comes there
  // as well, so the count must stay at the 1 left by the full click before it.
  synth::motion(button.widget(), 200, 14, ++time, GDK_BUTTON1_MASK);
  synth::button(button.widget(), GDK_BUTTON_RELEASE, 1, 200, 14, ++time, GDK_BUTTON1_MASK);
  synth::flush();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonsTest, ACheckBoxTurnsOnAndOffBeforeItsAction) {
  CheckBox box(Rect(10, 100, 200, 38));
  box.setTitle(" Don't show this on startup");
  std::vector<int> states;
  // The state is read while the action runs, so the list shows the order of the two steps. If the
  // action came before the change, the same two clicks would give {0, 1} rather than {1, 0}.
  box.setAction([&](Button& b) { states.push_back(b.state()); });
  show(box);
  click(box, 8, 19);
  click(box, 100, 19);
  EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

TEST(ImageTest, BitmapsGoInAndComeOutWithStraightAlpha) {
  imageio::Bitmap b;
  b.width = 2;
  b.height = 1;
  b.hasAlpha = true;
  // Two pixels of four bytes each: opaque red, then green 200 and blue 100 at alpha 128. Indexes 5
  // and 6 below are the second pixel's green and blue.
  b.rgba = {255, 0, 0, 255, 0, 200, 100, 128};
  auto image = Image::fromBitmap(b);
  ASSERT_TRUE(image);
  const imageio::Bitmap out = image->toBitmap();
  ASSERT_EQ(out.rgba.size(), 8u);
  EXPECT_EQ(out.rgba[0], 255);
  EXPECT_EQ(out.rgba[3], 255);
  // A tolerance is needed because cairo's alpha format holds colours multiplied by alpha, in whole
  // bytes. Green 200 at alpha 128 becomes about 100, and 100 * 255 / 128 comes back as about 199.
  EXPECT_NEAR(out.rgba[5], 200, 2);
  EXPECT_NEAR(out.rgba[6], 100, 2);
  EXPECT_EQ(out.rgba[7], 128);
  EXPECT_EQ(Image::fromFile("/nonexistent.png"), nullptr);
  // A bitmap with nothing filled in gives a null image, just as the unreadable file does, so
  // callers have to check the result.
  imageio::Bitmap empty;
  EXPECT_EQ(Image::fromBitmap(empty), nullptr);
}

TEST_F(ButtonsTest, ACursorSetIsShownOverTheWindows) {
  auto cursor = std::make_shared<Cursor>(*solid(16, 16, 0, 0, 0), Point{8, 8});
  Cursor::setCurrent(cursor);
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window->gtkWindow()));
  // Without this the next check could pass for nothing: a GDK window with no cursor of its own
  // reports null, which would equal a null cursor.
  ASSERT_NE(cursor->gdkCursor(), nullptr);
  EXPECT_EQ(gdk_window_get_cursor(w), cursor->gdkCursor());
  Cursor::setCurrent(Cursor::arrow());
  EXPECT_NE(gdk_window_get_cursor(w), cursor->gdkCursor());
  EXPECT_TRUE(Cursor::current()->isArrow());
}

TEST_F(ButtonsTest, AModalRunKeepsMainThreadTasksGoingUntilStopped) {
  Window dialog(Rect(350, 350, 200, 100), kWindowTitled | kWindowClosable, "modal");
  int ticks = 0;
  bool taskRan = false;
  // The third tick posts a task once, and the first tick that finds it done ends the run. If the
  // modal run held posted tasks back, taskRan would stay false and the run would never be stopped.
  Timer::schedule(0.01, true, [&](Timer& t) {
    if (++ticks == 3) {
      runOnMainThread([&] { taskRan = true; }, false);
    }
    if (taskRan) {
      // A repeating timer left alive would also fire in the second modal run below and stop it,
      // hiding whether termination ends that run. It also refers to this test's locals.
      t.invalidate();
      EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(dialog.gtkWindow())));
      EXPECT_TRUE(gtk_window_get_modal(dialog.gtkWindow()));
      Application::shared().stopModal(7);
    }
  });
  // The code given to stopModal comes back as the result of the run it ended.
  EXPECT_EQ(Application::shared().runModalForWindow(dialog), 7);
  // Ending the program ends a modal run as well.
  Timer::schedule(0.01, false, [](Timer&) { Application::shared().terminate(); });
  Application::shared().runModalForWindow(dialog);
  EXPECT_TRUE(taskRan);
  EXPECT_FALSE(Application::shared().isRunningModal());
  EXPECT_EQ(Window::mainWindow(), window.get());
}

// A termination that comes while the main loop's work is about to run a window modally (a signal just before
// the tutorial is made) ends the program all the same.
TEST_F(ButtonsTest, AModalRunStartedAfterTheProgramWasToldToEndDoesNotKeepItAlive) {
  Window dialog(Rect(350, 350, 200, 100), kWindowTitled | kWindowClosable, "late");
  bool kept = false;
  runOnMainThread(
      [&] {
        // The order is the point of the test: the program is told to end first, and only then does
        // the modal run begin, inside the same task.
        Application::shared().terminate();
        // Turns a hang into a failure. If the modal run ignores the termination, this timer
        // records that after 5 seconds and stops the run itself.
        auto guard = Timer::schedule(5, false, [&](Timer&) {
          kept = true;
          Application::shared().stopModal(1);
        });
        Application::shared().runModalForWindow(dialog);
        // Reached as soon as the modal run returns. In the good case that is well before the 5
        // seconds, and the timer must not fire later, when the locals it refers to are gone.
        guard->invalidate();
      },
      false);
  Application::shared().run();
  EXPECT_FALSE(kept) << "the modal run kept the ended program alive";
  EXPECT_FALSE(Application::shared().isRunningModal());
}

// A window run modally before it is shown (a page that loads first) already holds the input; the toolkit is
// not asked to grab for a window it has not made.
TEST_F(ButtonsTest, AModalRunOfAWindowShownLaterHoldsTheInputFromTheStartWithoutAComplaint) {
  // Static so that the log handler can reach it without a capture, since only a lambda that
  // captures nothing converts to the plain function pointer GLib takes. It outlives the test, so
  // it is cleared for a repeated run.
  static std::vector<std::string> complaints;
  complaints.clear();
  const GLogLevelFlags levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
  const auto note = [](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    complaints.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
  };
  const guint gdk = g_log_set_handler("Gdk", levels, note, nullptr);
  const guint gtk = g_log_set_handler("Gtk", levels, note, nullptr);
  Window dialog(Rect(350, 350, 200, 100), kWindowTitled | kWindowClosable, "later");
  bool grabbed = false, shown = false;
  // The first tick looks at the grab before it shows the window, while the dialog is still
  // unshown. Later ticks wait until the window is mapped and then end the run with 3, so the
  // showing itself is also covered by the log handlers.
  Timer::schedule(0.01, true, [&](Timer& t) {
    if (!shown) {
      grabbed = gtk_grab_get_current() == GTK_WIDGET(dialog.gtkWindow());
      Application::shared().showModalWindow(dialog);
      shown = true;
    } else if (gtk_widget_get_mapped(GTK_WIDGET(dialog.gtkWindow()))) {
      t.invalidate();
      Application::shared().stopModal(3);
    }
  });
  // False leaves the showing to the timer above.
  EXPECT_EQ(Application::shared().runModalForWindow(dialog, false), 3);
  g_log_remove_handler("Gdk", gdk);
  g_log_remove_handler("Gtk", gtk);
  EXPECT_TRUE(grabbed) << "the window holds the input before it is shown";
  EXPECT_EQ(complaints, std::vector<std::string>{});
}

TEST_F(ButtonsTest, AWebViewLoadsALocalPage) {
  const std::string dir = testsupport::makeTempFolder("webviewXXXXXX");
  const std::string page = dir + "/page.html";
  std::ofstream(page) << "<html><head><title>Local page</title></head>"
                         "<body style='background:#00ff00'></body></html>";
  WebView web(Rect(0, 0, 300, 150));
  int loads = 0;
  bool ok = false;
  // The wait below ends on any finished load and the result is checked apart from it, so a failed
  // load is reported as such and not as a timeout.
  web.setLoadHandler([&](bool success) {
    ++loads;
    ok = success;
  });
  show(web);
  web.loadFile(page);
  ASSERT_TRUE(testsupport::waitFor("the page loaded", [&] { return loads > 0; }, 30));
  EXPECT_TRUE(ok);
  // The title reaches the view a moment after the load ends.
  EXPECT_TRUE(testsupport::waitFor("the page's title", [&] { return !web.title().empty(); }));
  EXPECT_EQ(web.title(), "Local page");
  // The page is on screen.
  EXPECT_TRUE(testsupport::waitFor("the green page on the screen", [&](std::string& seen) {
    std::array<guchar, 3> p{};
    if (!synth::screenPixel(web.widget(), 150, 75, &p)) return false;
    seen = synth::rgbText(p);
    // Green alone would also accept a white page that has not been painted yet; the limit on red
    // rules that out.
    return p[1] > 200 && p[0] < 60;
  }));
  testsupport::removeTree(dir);
}

// Without WebKitGTK a missing page fails, but the text a load handler gives in its place shows, and a page
// from a local file shows as its text; nothing complains on the way (no signal of a web view is looked for on
// the stand-in).
TEST_F(ButtonsTest, AWebViewWithoutWebKitShowsLocalPagesAndTheTextGivenInPlaceOfAFailedPageQuietly) {
  std::vector<std::string> complaints;
  const GLogLevelFlags levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL);
  // The plus sign turns the lambda into a plain function pointer. The list of complaints arrives
  // through the data argument instead of a capture.
  auto note = +[](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer data) {
    static_cast<std::vector<std::string>*>(data)->push_back(std::string(domain ? domain : "") + ": " + message);
  };
  const guint handlers[] = {g_log_set_handler("GLib-GObject", levels, note, &complaints),
                            g_log_set_handler("Gtk", levels, note, &complaints)};
  {
    // The inner block destroys the web view while the log handlers are still in place, so a
    // complaint made during its destruction counts too.
    WebView web(Rect(0, 0, 300, 150), nullptr);
    web.setBackgroundColor(0x2b / 255.0, 0x2b / 255.0, 0x2b / 255.0);
    std::vector<bool> loads;
    // The handler is entered again from within itself: the failed load calls it with false, and
    // the text it then loads calls it with true. Recording the result first keeps that order, and
    // the second call loads nothing, which ends the chain.
    web.setLoadHandler([&](bool ok) {
      loads.push_back(ok);
      if (!ok) {
        web.loadHTML("<html><head><title>t</title></head><body><h1>No page</h1>"
                     "<p>It is missing &amp; cannot\n   be read.</p></body></html>");
      }
    });
    show(web);
    web.loadFile("/nonexistent/page.html");
    // Checked without waiting, so both calls must have been made by the time loadFile returns.
    EXPECT_EQ(loads, (std::vector<bool>{false, true}));
    // The title is left out, a blank line parts heading and paragraph, the entity is decoded, and
    // the line break with its spaces shrinks to one space.
    EXPECT_EQ(web.plainText(), "No page\n\nIt is missing & cannot be read.");
    // Light text on the dark background given.
    EXPECT_TRUE(testsupport::waitFor("the text on the screen", [&](std::string& seen) {
      // One shot serves all 3000 points of the scan, so light and dark pixels are judged from the
      // same moment.
      const synth::ScreenShot shot(web.widget());
      if (!shot.valid()) return false;
      bool light = false, dark = false;
      for (int x = 40; x < 140; ++x) {
        for (int y = 20; y < 50; ++y) {
          light |= shot.at(x, y)[0] > 180;
          // The background's 0x2b is accepted within 3 either way.
          dark |= shot.at(x, y)[0] >= 0x28 && shot.at(x, y)[0] <= 0x2e;
        }
      }
      seen = std::string(light ? "light" : "no light") + " pixels, " + (dark ? "" : "no ") + "background";
      return light && dark;
    }));
    const std::string dir = testsupport::makeTempFolder("webviewXXXXXX");
    std::ofstream(dir + "/page.html") << "<html><head><title>t</title></head><body><h1>Steps</h1>"
                                         "<p>File &rarr; Open&#8230; &#x41;&#0; &#xZ;</p></body></html>";
    loads.clear();
    web.loadFile(dir + "/page.html");
    EXPECT_EQ(loads, std::vector<bool>{true});
    // Named, decimal and hexadecimal references are decoded, while the zero reference and the
    // malformed one stay as they were written.
    EXPECT_EQ(web.plainText(), "Steps\n\nFile \u2192 Open\u2026 A&#0; &#xZ;");
    testsupport::removeTree(dir);
  }
  // GLib removes a handler only under the domain it was set for, so the id decides which name is
  // passed.
  for (guint h : handlers) g_log_remove_handler(h == handlers[0] ? "GLib-GObject" : "Gtk", h);
  EXPECT_EQ(complaints, std::vector<std::string>{});
}

namespace {
struct DropView : View {
  explicit DropView(const Rect& r) : View(r) {}
  std::vector<std::string> dropped;
  // Keeps the paths for the test to compare and returns true to report the drop as handled.
  bool performFileDrop(const std::vector<std::string>& paths) override {
    dropped = paths;
    return true;
  }
};
}  // namespace

TEST_F(ButtonsTest, FilesDraggedFromAnotherWindowAreDroppedAsPaths) {
  DropView target(Rect(100, 20, 150, 150));
  target.registerForDraggedFiles();
  show(target);
  // The space in the first name would show up a path still in URI form, where it reads %20.
  synth::FileDragSource source({"/tmp/a photo.jpg", "/tmp/b.png"});
  source.dragTo(target.widget(), 75, 75);
  EXPECT_TRUE(testsupport::waitFor("the drop", [&] { return !target.dropped.empty(); }));
  EXPECT_EQ(target.dropped, (std::vector<std::string>{"/tmp/a photo.jpg", "/tmp/b.png"}));
}
