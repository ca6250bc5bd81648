// The plug-in's widgets over a host window with an OpenGL view, driven through the toolkit's own event
// delivery: strokes on the scribble view, right drags through to the canvas, the marker's handles, file drops
// and the help window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <any>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/CheckBox.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/UserDefaults.h"
#include "kits/appkit/WebView.h"
#include "kits/appkit/Window.h"
#include "plugin/HelpWindow.h"
#include "plugin/MainViewLayout.h"
#include "plugin/MyCustomButton.h"
#include "plugin/MyTitleView1.h"
#include "plugin/PluginOverlay.h"
#include "tests/kits/appkit/DragSynth.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/plugin/ImportingSide.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

using namespace appkit;
using plugin::PluginOverlay;
using plugin::ScribblePointer;

namespace {

// The program's OpenGL view: records what reaches the canvas and fills itself grey.
struct Canvas : OpenGLView {
  Canvas() : OpenGLView(600, 400) {}
  std::vector<std::string> log;
  void note(const char* what, const Event& e) {
    log.push_back(std::string(what) + " " + std::to_string(static_cast<int>(e.locationInView.x)) + "," +
                  std::to_string(static_cast<int>(e.locationInView.y)));
  }
  void mouseDown(const Event& e) override { note("down", e); }
  void rightMouseDown(const Event& e) override { note("rdown", e); }
  void rightMouseDragged(const Event& e) override { note("rdrag", e); }
  void rightMouseUp(const Event& e) override { note("rup", e); }
  void scrollWheel(const Event& e) override { note("scroll", e); }
};

// The marking logic as the scribble view sees it.
struct RecordingInput : plugin::ScribbleInput {
  std::vector<std::string> log;
  bool stroking = false;
  void note(const char* what, const ScribblePointer& p) {
    log.push_back(std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                  std::to_string(static_cast<int>(p.y)) + " in " + std::to_string(static_cast<int>(p.contentWidth)) +
                  "x" + std::to_string(static_cast<int>(p.contentHeight)));
  }
  std::function<void()> onDown;  // what the press finds, looked at as it comes
  void mouseDown(const ScribblePointer& p) override {
    if (onDown) onDown();
    stroking = true;
    note("down", p);
  }
  void mouseDragged(const ScribblePointer& p) override { note("drag", p); }
  void mouseUp(const ScribblePointer& p) override {
    stroking = false;
    note("up", p);
  }
  bool beResponsingMouseEvents() const override { return stroking; }
  void scrollWheel(float deltaY) override { log.push_back("wheel " + std::to_string(static_cast<int>(deltaY))); }
};

class PluginOverlayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    window = std::make_unique<Window>(Rect(100, 200, 600, 400), kWindowTitled, "host");
    window->setContentView(&canvas);
    window->makeKeyAndOrderFront();
    overlay = std::make_unique<PluginOverlay>(window.get());
    overlay->attach();
    overlay->scribbleView().setInput(&input);
    // As after an import: the hint panels are gone and the views over the canvas are free.
    overlay->mattingView().helpLeftView().setHidden(true);
    overlay->mattingView().helpRightView().setHidden(true);
    ASSERT_TRUE(Application::shared().runUntil(
        [&] {
          return gtk_widget_get_mapped(overlay->scribbleView().widget()) &&
                 gtk_widget_get_allocated_width(overlay->scribbleView().widget()) == layout.scribble.size.width;
        },
        30 * testsupport::waitScale()));
    synth::flush();
  }
  // The scribble view's left and top edges in the overlay's content (top-left origin), and its height.
  int left() const { return static_cast<int>(layout.scribble.origin.x); }
  int top() const { return static_cast<int>(400 - layout.scribble.origin.y - layout.scribble.size.height); }
  int height() const { return static_cast<int>(layout.scribble.size.height); }
  void TearDown() override {
    overlay.reset();
    window.reset();
  }
  void drag(GtkWidget* w, guint button, double x0, double y0, double x1, double y1) {
    const guint mask = button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK;
    synth::button(w, GDK_BUTTON_PRESS, button, x0, y0, ++time);
    synth::motion(w, (x0 + x1) / 2, (y0 + y1) / 2, ++time, mask);
    synth::motion(w, x1, y1, ++time, mask);
    synth::button(w, GDK_BUTTON_RELEASE, button, x1, y1, ++time, mask);
    synth::flush();
  }

  // A motion or a release at a point of the overlay's content (top-left origin), given in the widget's own
  // coordinates as they are when it is delivered.
  void motionAt(GtkWidget* w, int x, int y, guint state) {
    int ox = 0, oy = 0;
    gtk_widget_translate_coordinates(w, overlay->overlay().contentView().widget(), 0, 0, &ox, &oy);
    synth::motion(w, x - ox, y - oy, ++time, state);
    synth::flush();
  }
  void releaseAt(GtkWidget* w, int x, int y) {
    int ox = 0, oy = 0;
    gtk_widget_translate_coordinates(w, overlay->overlay().contentView().widget(), 0, 0, &ox, &oy);
    synth::button(w, GDK_BUTTON_RELEASE, 1, x - ox, y - oy, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }

  const plugin::MainViewLayout layout = plugin::mainViewLayout(600, 400);
  Canvas canvas;
  RecordingInput input;
  std::unique_ptr<Window> window;
  std::unique_ptr<PluginOverlay> overlay;
  guint32 time = 100;
};

}  // namespace

TEST_F(PluginOverlayTest, TheViewsAreNamedAfterTheirClassesForTheWindowTests) {
  std::vector<std::string> names;
  for (View* v : {&overlay->overlay().contentView(), static_cast<View*>(&overlay->dropView()),
                  static_cast<View*>(&overlay->scribbleView()), static_cast<View*>(&overlay->markerView()),
                  static_cast<View*>(&overlay->contourView())}) {
    names.push_back(gtk_widget_get_name(v->widget()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"OverLayerWindow", "DragDropImageView", "ScribbleView",
                                             "RectangleMarkerView", "ContourImageView"}));
  // Content > main view > drop view > scribble view.
  EXPECT_EQ(overlay->mattingView().superview(), &overlay->overlay().contentView());
  EXPECT_EQ(overlay->dropView().superview(), &overlay->mattingView());
  EXPECT_STREQ(gtk_widget_get_name(overlay->mattingView().widget()), "ImageMattingView");
  // The handles are found by their tags inside the marker only.
  auto* handle = overlay->markerView().viewWithTag(401);
  ASSERT_NE(handle, nullptr);
  EXPECT_STREQ(gtk_widget_get_name(handle->widget()), "MyCustomButton");
  EXPECT_EQ(overlay->scribbleView().superview(), &overlay->dropView());
}

TEST_F(PluginOverlayTest, ALeftDragIsOneStrokeOnTheScribbleViewAndARightDragReachesTheCanvas) {
  GtkWidget* marker = overlay->markerView().widget();  // the marker lies over the scribble view (hidden now)
  EXPECT_FALSE(gtk_widget_get_visible(marker));
  GtkWidget* scribble = overlay->scribbleView().widget();
  drag(scribble, 1, 100, 100, 140, 120);
  // One stroke, in the overlay's window points (bottom-left origin, 400 high).
  auto at = [&](const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(left() + x) + "," + std::to_string(400 - top() - y);
  };
  EXPECT_EQ(input.log, (std::vector<std::string>{at("down", 100, 100) + " in 600x400", at("drag", 120, 110) + " in 600x400",
                                                 at("drag", 140, 120) + " in 600x400", at("up", 140, 120) + " in 600x400"}));
  EXPECT_TRUE(canvas.log.empty());

  // A right drag passes the main view on its way to the canvas.
  int viewFrameChanges = 0;
  NotificationCenter::defaultCenter().addObserver(this, "changeGrabcutViewFrame", nullptr,
                                                  [&](const Notification&) { ++viewFrameChanges; });
  drag(scribble, 3, 200, 100, 260, 150);
  NotificationCenter::defaultCenter().removeObserversOf(this);
  EXPECT_EQ(canvas.log, (std::vector<std::string>{at("rdown", 200, 100), at("rdrag", 230, 125), at("rdrag", 260, 150),
                                                  at("rup", 260, 150)}));
  EXPECT_EQ(viewFrameChanges, 2) << "the marker and the preview follow each drag of the canvas";
  EXPECT_EQ(input.log.size(), 4u);

  // Through the visible marker as well: its events go to the scribble view.
  overlay->markerView().setHidden(false);
  overlay->markerView().setRectangleRect(Rect(300, 100, 200, 200));
  synth::flush();
  input.log.clear();
  drag(marker, 1, 10, 10, 20, 20);
  ASSERT_EQ(input.log.size(), 4u);
  EXPECT_EQ(input.log.front(), at("down", 10, 10) + " in 600x400");
  canvas.log.clear();
  drag(marker, 3, 10, 10, 20, 20);
  EXPECT_EQ(canvas.log.size(), 4u);

  // The wheel zooms through the marking logic; the canvas does not see it.
  synth::scroll(scribble, GDK_SCROLL_UP, 0, 0, ++time);
  synth::flush();
  EXPECT_EQ(input.log.back(), "wheel 1");
  EXPECT_EQ(canvas.log.size(), 4u);
}

// The tools of blur mode 1 follow an import once its frames have settled on the canvas (the slow work that
// comes with them would hold the photo's first frame up). A press on the photo before then gets them first: the
// stroke it begins has a brush. This canvas presents no frame, so only the press can bring them.
TEST_F(PluginOverlayTest, APressBeforeThePhotosFramesSettledBeginsItsStrokeWithTheToolsOfBlurMode1) {
  plugin_test::ImportingSide side;
  overlay->mattingView().setScribbleView(&side);
  int modeAtPress = -1;
  std::string brushAtPress;
  input.onDown = [&] {
    modeAtPress = side.mode;
    brushAtPress = side.brush;
  };
  const std::string dir = testsupport::makeTempFolder("press-XXXXXX");
  overlay->mattingView().dealOpenImage(dir + "/photo.png");
  synth::flush();
  ASSERT_EQ(side.mode, 0) << "the tools came before the press";
  drag(overlay->scribbleView().widget(), 1, 100, 100, 140, 120);
  EXPECT_EQ(modeAtPress, 1);
  EXPECT_EQ(brushAtPress, "pen_1.bru");
  EXPECT_EQ(input.log.size(), 4u) << "one whole stroke";
  overlay->mattingView().setScribbleView(nullptr);
  testsupport::removeTree(dir);
}

TEST_F(PluginOverlayTest, DraggingTheLeftTopHandleResizesTheMarkerFromThePress) {
  auto& marker = overlay->markerView();
  marker.setHidden(false);
  marker.setRectangleRect(Rect(20, 30, 100, 80));
  synth::flush();
  int trimapChanges = 0;
  NotificationCenter::defaultCenter().addObserver(this, "changeTrimap", nullptr,
                                                  [&](const Notification&) { ++trimapChanges; });
  GtkWidget* handle = marker.viewWithTag(401)->widget();
  // Right by 10 and up by 5 (the toolkit's y grows downwards); the release is given where the handle is when
  // it arrives, as the X server reports it.
  const int px = left() + 20 - 10 + 15, py = top() + height() - (30 + 80 - 20 + 30) + 15;  // the press, in the content
  synth::button(handle, GDK_BUTTON_PRESS, 1, 15, 15, ++time);
  synth::flush();
  motionAt(handle, px + 10, py - 5, GDK_BUTTON1_MASK);
  releaseAt(handle, px + 10, py - 5);
  NotificationCenter::defaultCenter().removeObserversOf(this);
  const Rect r = marker.getRectangleRect();
  EXPECT_DOUBLE_EQ(r.origin.x, 30);
  EXPECT_DOUBLE_EQ(r.origin.y, 30);
  EXPECT_DOUBLE_EQ(r.size.width, 90);
  EXPECT_DOUBLE_EQ(r.size.height, 85);
  EXPECT_EQ(trimapChanges, 1);
  EXPECT_EQ(marker.getResponserViewTag(), -1);
  // The handle follows its corner: 10 points out to the left, 20 in from the top.
  const Rect f = marker.viewWithTag(401)->frame();
  EXPECT_DOUBLE_EQ(f.origin.x, 20);
  EXPECT_DOUBLE_EQ(f.origin.y, 30 + 85 - 20);

  // What is seen: the marker's blue-and-white border over the canvas, the canvas inside it.
  const int edgeY = height() - (30 + 85);  // the rectangle's top edge, top-left origin
  EXPECT_TRUE(testsupport::waitFor("the border along the new top edge", [&](std::string& seen) {
    synth::ScreenShot now(overlay->scribbleView().widget());
    const auto edge = now.at(30 + 45, edgeY);       // middle of the top edge: the white inner line
    const auto outer = now.at(30 + 45, edgeY - 3);  // the blue outer line
    seen = "inner line " + synth::rgbText(edge) + ", outer line " + synth::rgbText(outer);
    return edge[0] > 200 && edge[2] > 200 && outer[2] > 200 && outer[0] < 120;
  }));
  synth::ScreenShot shot(overlay->scribbleView().widget());
  ASSERT_TRUE(shot.valid());
  const auto inside = shot.at(30 + 45, edgeY + 40);
  const auto beside = shot.at(240, height() - 20);  // the canvas where no widget draws
  EXPECT_EQ(inside, beside);
}

TEST_F(PluginOverlayTest, AHandleRefusesASideOf25OrLessAndTakesLaterMovesAgain) {
  auto& marker = overlay->markerView();
  marker.setHidden(false);
  marker.setRectangleRect(Rect(20, 30, 100, 80));
  synth::flush();
  GtkWidget* handle = marker.viewWithTag(404)->widget();  // right-bottom
  synth::button(handle, GDK_BUTTON_PRESS, 1, 15, 15, ++time);
  synth::motion(handle, 15 - 80, 15, ++time, GDK_BUTTON1_MASK);  // width 20: refused
  synth::flush();
  EXPECT_DOUBLE_EQ(marker.getRectangleRect().size.width, 100);
  synth::motion(handle, 15 - 50, 15, ++time, GDK_BUTTON1_MASK);  // width 50
  synth::button(handle, GDK_BUTTON_RELEASE, 1, 15 - 50, 15, ++time, GDK_BUTTON1_MASK);
  synth::flush();
  EXPECT_DOUBLE_EQ(marker.getRectangleRect().size.width, 50);
  EXPECT_DOUBLE_EQ(marker.getRectangleRect().size.height, 80);
}

// Each handle moves its own corner, measured from the rectangle at the press, and every handle follows its
// corner: 10 points outside, 20 inside.
TEST_F(PluginOverlayTest, EachHandleResizesFromItsCornerAndTheHandlesFollowTheCorners) {
  auto& marker = overlay->markerView();
  const struct {
    int tag;
    Rect expected;
  } cases[] = {
      {401, Rect(30, 30, 90, 85)},   // left-top: left edge and top move
      {402, Rect(30, 35, 90, 75)},   // left-bottom: left edge and bottom move
      {403, Rect(20, 30, 110, 85)},  // right-top: right edge and top move
      {404, Rect(20, 35, 110, 75)},  // right-bottom: right edge and bottom move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    marker.setRectangleRect(Rect(20, 30, 100, 80));
    NotificationCenter::defaultCenter().post("customBtnMouseDown", nullptr, {{"tag", c.tag}});
    // Two drags: the second is measured from the press too.
    NotificationCenter::defaultCenter().post("moveCustomButton", nullptr,
                                             {{"deltaX", 4.0f}, {"deltaY", 2.0f}, {"tag", c.tag}});
    NotificationCenter::defaultCenter().post("moveCustomButton", nullptr,
                                             {{"deltaX", 10.0f}, {"deltaY", 5.0f}, {"tag", c.tag}});
    NotificationCenter::defaultCenter().post("customBtnMouseDown", nullptr, {{"tag", -1}});
    const Rect r = marker.getRectangleRect();
    EXPECT_DOUBLE_EQ(r.origin.x, c.expected.origin.x);
    EXPECT_DOUBLE_EQ(r.origin.y, c.expected.origin.y);
    EXPECT_DOUBLE_EQ(r.size.width, c.expected.size.width);
    EXPECT_DOUBLE_EQ(r.size.height, c.expected.size.height);
    const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    const struct {
      int tag;
      double x, y;
    } handles[] = {{401, x - 10, y + h - 20}, {402, x - 10, y - 10}, {403, x + w - 20, y + h - 20},
                   {404, x + w - 20, y - 10}};
    for (const auto& handle : handles) {
      const Rect f = marker.viewWithTag(handle.tag)->frame();
      EXPECT_DOUBLE_EQ(f.origin.x, handle.x) << handle.tag;
      EXPECT_DOUBLE_EQ(f.origin.y, handle.y) << handle.tag;
      EXPECT_DOUBLE_EQ(f.size.width, 30) << handle.tag;
      EXPECT_DOUBLE_EQ(f.size.height, 30) << handle.tag;
    }
  }
}

TEST_F(PluginOverlayTest, AUriListDropPostsOpenImageWithThePaths) {
  std::vector<std::string> posted;
  NotificationCenter::defaultCenter().addObserver(this, "openImage", nullptr, [&](const Notification& n) {
    posted = n.value<std::vector<std::string>>("paths");
  });
  synth::FileDragSource source({"/tmp/beach photo.jpg"});
  source.dragTo(overlay->scribbleView().widget(), 150, 150);
  EXPECT_TRUE(testsupport::waitFor("the drop's notification", [&] { return !posted.empty(); }));
  NotificationCenter::defaultCenter().removeObserversOf(this);
  EXPECT_EQ(posted, (std::vector<std::string>{"/tmp/beach photo.jpg"}));
}

TEST_F(PluginOverlayTest, TheHelpWindowOpensOverTheMiddleFourFifthsAndCloseEndsItsModalRun) {
  const std::string dir = testsupport::makeTempFolder("helpdefaultsXXXXXX");
  UserDefaults defaults(dir + "/defaults.ini");
  overlay->setHelpDefaults(&defaults);
  const Rect parent = window->frame();
  Rect seen;
  std::string title;
  int step = 0;
  int stripGrey = -1, brightest = 0;
  auto timer = Timer::schedule(0.05, true, [&](Timer& t) {
    plugin::HelpWindow* help = overlay->helpWindow();
    if (!help) return;
    GtkWidget* check = help->checkButton().widget();
    GtkWidget* close = help->closeButton().widget();
    std::array<guchar, 3> page{};
    const bool pageShown = synth::screenPixel(help->webView().widget(), 5, 5, &page) && page[0] < 80 && page[1] < 80;
    if (step == 0 && gtk_widget_get_mapped(check) && !help->webView().title().empty() && pageShown) {
      seen = help->contentRect();
      title = help->webView().title();
      // The title bar is ours: a grey strip with the title in white across its middle. It is painted on the
      // toolkit's own time: the window is read until it shows it (the run's bound ends a run where it never does).
      synth::ScreenShot bar(help->titleView()->widget());
      stripGrey = bar.at(10, bar.height() / 2)[0];
      brightest = 0;
      for (int x = bar.width() / 3; x < 2 * bar.width() / 3; ++x) {
        for (int y = 0; y < bar.height(); ++y) brightest = std::max<int>(brightest, bar.at(x, y)[1]);
      }
      if (std::abs(stripGrey - 55) > 3 || brightest <= 200) return;
      synth::button(check, GDK_BUTTON_PRESS, 1, 8, 19, ++time);
      synth::button(check, GDK_BUTTON_RELEASE, 1, 8, 19, ++time, GDK_BUTTON1_MASK);
      step = 1;
    } else if (step == 1 && help->checkButton().state() == 1) {
      synth::button(close, GDK_BUTTON_PRESS, 1, 30, 14, ++time);
      synth::button(close, GDK_BUTTON_RELEASE, 1, 30, 14, ++time, GDK_BUTTON1_MASK);
      step = 2;
    }
    (void)t;
  });
  bool returned = false;
  Timer::schedule(testsupport::kWaitSeconds * testsupport::waitScale(), false, [&](Timer&) {
    if (!returned) Application::shared().stopModal();  // a failing run still ends
  });
  overlay->showHelpWindow();
  returned = true;
  timer->invalidate();
  EXPECT_EQ(step, 2);
  EXPECT_EQ(overlay->helpWindow(), nullptr);
  EXPECT_DOUBLE_EQ(seen.origin.x, parent.origin.x + parent.size.width / 10);
  EXPECT_DOUBLE_EQ(seen.origin.y, parent.origin.y + parent.size.height / 10);
  EXPECT_DOUBLE_EQ(seen.size.width, parent.size.width * 4 / 5);
  EXPECT_DOUBLE_EQ(seen.size.height, parent.size.height * 4 / 5);
  EXPECT_EQ(title, "Background Blur Tutorial");
  EXPECT_NEAR(stripGrey, 55, 3);
  EXPECT_GT(brightest, 200) << "the title's white text";
  EXPECT_TRUE(defaults.boolForKey("hideHelpWindow"));
  UserDefaults reread(dir + "/defaults.ini");  // written at once
  EXPECT_TRUE(reread.boolForKey("hideHelpWindow"));
  testsupport::removeTree(dir);
}

namespace {

// What a frame of the tutorial's page area shows: text on the page's dark ground, or what instead.
bool tutorialPageDrawn(const synth::ScreenShot& shot, std::string* seen) {
  long white = 0, ground = 0, bright = 0, all = 0;
  for (int y = 0; y < shot.height(); y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      const auto p = shot.at(x, y);
      ++all;
      if (p[0] > 235 && p[1] > 235 && p[2] > 235) {
        ++white;
      } else if (std::abs(p[0] - 0x2b) < 6 && std::abs(p[1] - 0x2b) < 6 && std::abs(p[2] - 0x2b) < 6) {
        ++ground;
      } else if (std::max({p[0], p[1], p[2]}) > 150) {
        ++bright;
      }
    }
  }
  *seen = "white " + std::to_string(100 * white / std::max(1L, all)) + "%, dark ground " +
          std::to_string(100 * ground / std::max(1L, all)) + "%, " + std::to_string(bright) + " bright pixels";
  return ground * 2 > all && bright >= 30;
}

// What the display showed of a tutorial from the moment it was asked for until Escape closed it.
struct TutorialWatch {
  bool offScreenWhileLoading = false;  // seen unmapped after the request (a click was sent to the photo then)
  int pageFrames = 0;                  // frames with text on the dark ground
  std::string badFrame;                // the first frame without them, once the toolkit had painted the window
  bool escaped = false;
};

}  // namespace

// The tutorial comes on screen with its page drawn. From the moment it is asked for, every frame the display
// shows of it after the toolkit first painted it holds text on the page's own dark ground: never a plain white
// box, nor the dark ground without its text; a page that cannot be read gives a message in its place. While the
// page loads, a click on the photo does not reach it (the tutorial is already modal). Escape closes it.
class TutorialOnScreenTest : public PluginOverlayTest {
 protected:
  // Runs show() (which returns when the tutorial has closed), watching the window current() names.
  TutorialWatch watch(const std::function<void()>& show, const std::function<plugin::HelpWindow*()>& current) {
    TutorialWatch seen;
    plugin::HelpWindow* help = nullptr;
    bool painted = false;
    auto poll = Timer::schedule(0.005, true, [&](Timer&) {
      if (!help && (help = current())) {
        g_signal_connect_after(help->gtkWindow(), "draw",
                               G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer done) -> gboolean {
                                 *static_cast<bool*>(done) = true;
                                 return FALSE;
                               }),
                               &painted);
      }
      if (!help || seen.escaped) return;
      GtkWidget* page = help->webView().widget();
      if (!gtk_widget_get_mapped(page)) {
        if (!seen.offScreenWhileLoading) {
          GtkWidget* photo = overlay->scribbleView().widget();
          synth::button(photo, GDK_BUTTON_PRESS, 1, 100, 100, ++time);
          synth::button(photo, GDK_BUTTON_RELEASE, 1, 100, 100, ++time, GDK_BUTTON1_MASK);
          seen.offScreenWhileLoading = true;
        }
        return;
      }
      if (!painted) return;  // mapped, but nothing of ours on the display yet
      synth::ScreenShot shot(page);
      std::string what;
      if (tutorialPageDrawn(shot, &what)) {
        ++seen.pageFrames;
      } else if (seen.badFrame.empty()) {
        seen.badFrame = "frame " + std::to_string(seen.pageFrames + 1) + ": " + what;
      }
      if (seen.pageFrames >= 10 || !seen.badFrame.empty()) {
        seen.escaped = true;
        synth::typeKey(GTK_WIDGET(help->gtkWindow()), GDK_KEY_Escape, ++time);
      }
    });
    bool returned = false;
    Timer::schedule(60 * testsupport::waitScale(), false, [&](Timer&) {
      if (!returned) Application::shared().stopModal();  // a failing run still ends
    });
    show();
    returned = true;
    poll->invalidate();
    return seen;
  }
  void expectShownOnlyDrawn(const TutorialWatch& seen) {
    EXPECT_TRUE(seen.offScreenWhileLoading) << "the window stays off the screen while its page loads";
    EXPECT_EQ(seen.badFrame, "");
    EXPECT_GE(seen.pageFrames, 10);
    EXPECT_TRUE(seen.escaped);
    EXPECT_EQ(input.log, std::vector<std::string>{}) << "a click on the photo while the tutorial loads";
  }
};

TEST_F(TutorialOnScreenTest, TheTutorialPageIsOnScreenOnlyOnceDrawnAndEscapeClosesIt) {
  const TutorialWatch seen = watch([&] { overlay->showHelpWindow(); }, [&] { return overlay->helpWindow(); });
  expectShownOnlyDrawn(seen);
  EXPECT_EQ(overlay->helpWindow(), nullptr) << "Escape ended the modal run";
}

TEST_F(TutorialOnScreenTest, APageThatCannotBeReadShowsAMessageInItsPlace) {
  plugin::HelpWindow help(Rect(160, 240, 480, 320), kWindowTitled | kWindowClosable, nullptr,
                          "/nonexistent/tutorial/index.html");
  const TutorialWatch seen = watch([&] { help.runModal(); }, [&] { return &help; });
  expectShownOnlyDrawn(seen);
  EXPECT_FALSE(help.isVisible());
}

// A web process that cannot start its graphics (EGL finds no vendor here, as where the user's environment says
// so) ends at once: the tutorial shows its own page as plain text on its dark ground, neither an empty box nor a
// message that the page is missing.
TEST_F(TutorialOnScreenTest, AWebProcessThatEndsLeavesThePageAsPlainText) {
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/quellane-test-egl-vendor.json", 1);
  plugin::HelpWindow help(Rect(160, 240, 480, 320), kWindowTitled | kWindowClosable);
  const TutorialWatch seen = watch([&] { help.runModal(); }, [&] { return &help; });
  unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
  expectShownOnlyDrawn(seen);
  const std::string text = help.webView().plainText();
  EXPECT_EQ(text.rfind("Blur the background of a photo in three steps\n\n1. Open a photo\n\nChoose File \u2192 Open", 0),
            0u)
      << text;
}
