// What an OpenGL view shows before its client's first frame and after a size change, read from the real window
// frame by frame: its background colour, never what the toolkit's new buffers happen to hold.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "kits/appkit/Application.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Window.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

using RGB = std::array<guchar, 3>;

constexpr float kBackground[3] = {0.2f, 0.25f, 0.3f};
const RGB kBackgroundRGB{51, 64, 77};
const RGB kFrameRGB{230, 120, 20};

bool near(const RGB& a, const RGB& b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 2) return false;
  return true;
}

// A client that draws nothing until it is told to: its frames can be held back as long as a test likes.
struct HeldBackView : OpenGLView {
  explicit HeldBackView(GLPresentation presentation) : OpenGLView(200, 150, presentation) {}
  int prepared = 0;
  void prepareOpenGL() override { ++prepared; }
  void drawFrame(const RGB& c) {
    ASSERT_TRUE(lockContext());
    glViewport(0, 0, pixelWidth(), pixelHeight());
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    flushBuffer();
    unlockContext();
  }
};

class GLViewBackgroundTest : public testing::TestWithParam<GLPresentation> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    view.setBackgroundColor(kBackground[0], kBackground[1], kBackground[2]);
    g_signal_connect(view.canvas(), "draw",
                     G_CALLBACK(+[](GtkWidget* area, cairo_t*, GLViewBackgroundTest* self) -> gboolean {
                       ++self->paints;
                       self->paintedWidth = gtk_widget_get_allocated_width(area);
                       return FALSE;  // not handled: the area still draws itself
                     }),
                     this);
    // From the first paint of the view on, the window is read every few milliseconds.
    poll = Timer::schedule(0.005, true, [this](Timer&) { look(); });
    window = std::make_unique<Window>(Rect(100, 100, 200, 150), kWindowTitled | kWindowClosable | kWindowResizable,
                                      "held back");
    window->setContentView(&view);
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    poll->invalidate();
    g_signal_handlers_disconnect_by_data(view.canvas(), this);
    window.reset();
  }

  // One read of the whole view as the window shows it, once the view has painted at least `minWidth` wide after
  // the first `paintsBefore` paints (a region the toolkit has not painted yet is none of the view's business).
  // Every point of a grid must show the background, or the client's frame while `frameAllowed`; the first read
  // that shows anything else is kept.
  void look() {
    if (paints == 0 || paints <= paintsBefore || paintedWidth < minWidth) return;
    synth::ScreenShot shot(view.canvas());
    if (!shot.valid()) return;
    ++reads;
    for (int y = 2; y < shot.height(); y += 12) {
      for (int x = 2; x < shot.width(); x += 12) {
        const RGB p = shot.at(x, y);
        if (near(p, kBackgroundRGB) || (frameAllowed && near(p, kFrameRGB)) || !badRead.empty()) continue;
        badRead = "read " + std::to_string(reads) + " (paint " + std::to_string(paints) + ") shows " +
                  synth::rgbText(p) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  // Until the view has been read `count` times more with the client's frame held back.
  ::testing::AssertionResult readsWhileHeldBack(const char* what, int count) {
    const int until = reads + count;
    return testsupport::waitFor(what, [&](std::string& seen) {
      seen = std::to_string(reads) + " reads, " + std::to_string(paints) + " paints";
      return reads >= until || !badRead.empty();
    });
  }
  ::testing::AssertionResult showsFrame() {
    return testsupport::waitFor("the client's frame on the screen", [&](std::string& seen) {
      RGB p{};
      GtkWidget* area = view.canvas();
      if (!synth::screenPixel(area, gtk_widget_get_allocated_width(area) / 2, 40, &p)) return false;
      seen = synth::rgbText(p);
      return near(p, kFrameRGB);
    });
  }

  HeldBackView view{GetParam()};
  std::unique_ptr<Window> window;
  std::shared_ptr<Timer> poll;
  int paints = 0;
  int paintsBefore = 0;  // reads count only after paints beyond this one
  int minWidth = 0;      // the view's width the reads wait for
  int paintedWidth = 0;  // the view's width at its last paint
  int reads = 0;
  bool frameAllowed = false;
  std::string badRead;
};

INSTANTIATE_TEST_SUITE_P(Both, GLViewBackgroundTest,
                         testing::Values(GLPresentation::Toolkit, GLPresentation::ReadBack),
                         [](const testing::TestParamInfo<GLPresentation>& info) {
                           return info.param == GLPresentation::Toolkit ? "GLArea" : "ReadBack";
                         });

}  // namespace

TEST_P(GLViewBackgroundTest, TheViewShowsItsBackgroundUntilTheClientDrawsAndAfterEachSizeChange) {
  // On screen, its context made, and no frame of the client's yet.
  EXPECT_TRUE(readsWhileHeldBack("reads of the view before its first frame", 20));
  EXPECT_EQ(view.prepared, 1);
  EXPECT_EQ(badRead, "") << "before the client's first frame";

  frameAllowed = true;
  view.drawFrame(kFrameRGB);
  ASSERT_TRUE(showsFrame());

  // A new size gives the view new buffers: the frame drawn for the old size is gone with them.
  frameAllowed = false;
  badRead.clear();
  paintsBefore = paints;
  minWidth = gtk_widget_get_allocated_width(view.canvas()) + 100;
  const Rect frame = window->frame();
  window->setFrame(Rect(frame.origin.x, frame.origin.y, frame.size.width + 100, frame.size.height + 80), true);
  EXPECT_TRUE(readsWhileHeldBack("reads of the view at its new size before the client draws again", 20));
  EXPECT_EQ(badRead, "") << "after the size change, before the client's next frame";

  frameAllowed = true;
  view.drawFrame(kFrameRGB);
  EXPECT_TRUE(showsFrame());
  EXPECT_EQ(badRead, "");
}

TEST_P(GLViewBackgroundTest, TheFrameReadBackTakesOneFrameOfMemoryAndGivesItBackWhenTheViewShrinks) {
  // What the view may keep beside its framebuffer: the frame shown and a band of rows compared with it.
  constexpr size_t kBand = 4 << 20;
  const auto frameBytes = [&] { return static_cast<size_t>(view.pixelWidth()) * view.pixelHeight() * 4; };
  const auto drawnAtWidth = [&](const char* what, const std::function<bool(int)>& wide) {
    EXPECT_TRUE(testsupport::waitFor(what, [&](std::string& seen) {
      seen = std::to_string(view.pixelWidth()) + " pixels wide";
      return wide(view.pixelWidth());
    }));
    // The first frame at a size is read whole; the next is compared with it.
    view.drawFrame(kFrameRGB);
    view.drawFrame(kFrameRGB);
  };
  ASSERT_TRUE(readsWhileHeldBack("the view on screen", 1));
  frameAllowed = true;
  view.drawFrame(kFrameRGB);
  view.drawFrame(kFrameRGB);
  ASSERT_TRUE(showsFrame());
  const int smallWidth = view.pixelWidth();
  const size_t small = view.readBackBytes();
  EXPECT_LE(small, frameBytes() + kBand);

  const Rect frame = window->frame();
  window->setFrame(Rect(frame.origin.x, frame.origin.y, 1400, 900), true);
  drawnAtWidth("the larger view", [](int w) { return w >= 1300; });
  ASSERT_GT(frameBytes(), kBand) << "a frame smaller than a band cannot tell one frame kept from two";
  EXPECT_LE(view.readBackBytes(), frameBytes() + kBand);

  window->setFrame(frame, true);
  drawnAtWidth("the view back at its first size", [&](int w) { return w == smallWidth; });
  EXPECT_EQ(view.readBackBytes(), small);
}
