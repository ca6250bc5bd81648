// Frames that draw only a part of an OpenGL view, read from the real window pixel by pixel: wherever the part
// lies (away from the origin, along each edge, in each corner, reaching past the view), the window shows the
// frame's new colour inside it and what the frames before left everywhere else.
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
#include "kits/appkit/Window.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

using RGB = std::array<guchar, 3>;

// A part of the view in GL's pixels (bottom-left origin), as a frame hands it to flushBuffer.
struct Part {
  int x, y, width, height;
};

struct PartialView : OpenGLView {
  explicit PartialView(GLPresentation presentation) : OpenGLView(200, 150, presentation) {}
  int prepared = 0;
  void prepareOpenGL() override { ++prepared; }
  // A frame that draws the part alone in one colour and presents that part; the whole view when part is null.
  void draw(const Part* part, const RGB& c) {
    ASSERT_TRUE(lockContext());
    glViewport(0, 0, pixelWidth(), pixelHeight());
    if (part) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(part->x, part->y, part->width, part->height);
    }
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (part) flushBuffer(part->x, part->y, part->width, part->height);
    else flushBuffer();
    unlockContext();
  }
};

class GLViewPartialFrameTest : public testing::TestWithParam<GLPresentation> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    window = std::make_unique<Window>(Rect(100, 100, 200, 150), kWindowTitled | kWindowClosable, "parts");
    window->setContentView(&view);
    window->makeKeyAndOrderFront();
    // A GL area takes its size, and new buffers, at its first paint: the frames come after it.
    g_signal_connect_swapped(view.canvas(), "draw", G_CALLBACK(+[](int* n) -> gboolean {
                               ++*n;
                               return FALSE;  // not handled: the canvas still draws itself
                             }), &paints);
    ASSERT_TRUE(testsupport::waitFor("the view painted with its context", [&] {
      return view.hasContext() && view.prepared > 0 && paints > 0;
    }));
    // The window's pixels are the view's pixels one for one.
    ASSERT_EQ(view.scaleFactor(), 1);
    width = view.pixelWidth();
    height = view.pixelHeight();
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    expected.assign(static_cast<size_t>(width) * height, RGB{0, 0, 0});
  }
  void TearDown() override {
    g_signal_handlers_disconnect_by_data(view.canvas(), &paints);
    window.reset();
  }

  // What the window must show after a frame of colour c drew the part (cut to the view), or the whole view.
  void expect(const Part* part, const RGB& c) {
    const int x0 = part ? std::max(0, part->x) : 0, y0 = part ? std::max(0, part->y) : 0;
    const int x1 = part ? std::min(width, part->x + part->width) : width;
    const int y1 = part ? std::min(height, part->y + part->height) : height;
    // GL's rows run bottom up, the window's top down.
    for (int row = height - y1; row < height - y0; ++row)
      for (int col = x0; col < x1; ++col) expected[static_cast<size_t>(row) * width + col] = c;
  }

  // Until every pixel of the view on screen shows what it must; on failure, how many do not, where they lie
  // and the first of them.
  ::testing::AssertionResult showsExpected(const std::string& what) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      synth::ScreenShot shot(view.canvas());
      if (!shot.valid() || shot.width() < width || shot.height() < height) {
        seen = "no shot of the view";
        return false;
      }
      int wrong = 0, left = width, top = height, right = -1, bottom = -1;
      std::string first;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const RGB p = shot.at(x, y), e = expected[static_cast<size_t>(y) * width + x];
          bool same = true;
          for (int i = 0; i < 3; ++i) same = same && std::abs(int(p[i]) - int(e[i])) <= 2;
          if (same) continue;
          if (wrong++ == 0)
            first = synth::rgbText(p) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") instead of " +
                    synth::rgbText(e);
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      if (wrong == 0) return true;
      seen = std::to_string(wrong) + " pixels wrong, from (" + std::to_string(left) + ", " + std::to_string(top) +
             ") to (" + std::to_string(right) + ", " + std::to_string(bottom) + ") (window rows top down), the first " +
             first;
      return false;
    });
  }

  PartialView view{GetParam()};
  std::unique_ptr<Window> window;
  int paints = 0;
  int width = 0, height = 0;
  std::vector<RGB> expected;  // the window's rows, top down
};

INSTANTIATE_TEST_SUITE_P(Both, GLViewPartialFrameTest,
                         testing::Values(GLPresentation::Toolkit, GLPresentation::ReadBack),
                         [](const testing::TestParamInfo<GLPresentation>& info) {
                           return info.param == GLPresentation::Toolkit ? "GLArea" : "ReadBack";
                         });

}  // namespace

TEST_P(GLViewPartialFrameTest, EachPartIsShownWhereItLiesAndTheRestKeepsTheFramesBefore) {
  const RGB whole{90, 90, 90};
  view.draw(nullptr, whole);
  expect(nullptr, whole);
  ASSERT_TRUE(showsExpected("the whole frame"));

  const int w = width, h = height;
  struct Case {
    const char* name;
    Part part;
    RGB colour;
  };
  // One after another, each on top of what the ones before left; no two neighbours share a colour.
  const Case cases[] = {
      {"away from the origin", {70, 50, 40, 30}, {230, 40, 40}},
      {"a single pixel away from the origin", {123, 77, 1, 1}, {40, 230, 40}},
      {"along the left edge", {0, 60, 20, 30}, {40, 40, 230}},
      {"along the right edge", {w - 20, 60, 20, 30}, {230, 230, 40}},
      {"along the bottom edge", {90, 0, 30, 15}, {40, 230, 230}},
      {"along the top edge", {90, h - 15, 30, 15}, {230, 40, 230}},
      {"in the bottom-left corner", {0, 0, 25, 20}, {250, 140, 20}},
      {"in the bottom-right corner", {w - 25, 0, 25, 20}, {20, 140, 250}},
      {"in the top-left corner", {0, h - 20, 25, 20}, {140, 250, 20}},
      {"in the top-right corner", {w - 25, h - 20, 25, 20}, {250, 20, 140}},
      {"across the whole width", {0, 100, w, 12}, {160, 110, 60}},
      {"across the whole height", {150, 0, 10, h}, {60, 110, 160}},
      {"overlapping the first part", {95, 70, 40, 30}, {250, 250, 250}},
      {"reaching past the top-right corner", {w - 12, h - 9, 40, 40}, {10, 10, 10}},
  };
  for (const Case& c : cases) {
    view.draw(&c.part, c.colour);
    expect(&c.part, c.colour);
    ASSERT_TRUE(showsExpected(std::string("a part ") + c.name));
  }
}

// A view partly hidden under opaque widgets laid over it (a pane beside the part the user sees; bars above and
// below it, of different heights, so that a part counted from the wrong edge shows): a frame that draws the
// whole view is read back, painted and shown in the part seen alone, the widgets over the rest are not painted
// again with it, and a frame that drew only under a widget is not presented at all. Without a part seen, the
// whole view shows again.
TEST_P(GLViewPartialFrameTest, AFrameIsShownInThePartSeenAloneAndTheWidgetsOverTheRestAreNotPaintedAgain) {
  const RGB pane{200, 120, 40};
  struct Cover {
    GtkAlign halign, valign;
    int width, height;  // -1: the view's
  };
  struct Layout {
    const char* name;
    std::vector<Cover> covers;
    Rect seen;    // points, bottom-left origin: what the covers leave
    Part hidden;  // GL's pixels, under a cover
  };
  const int w = width, h = height;
  const Layout layouts[] = {
      {"a pane on the right", {{GTK_ALIGN_END, GTK_ALIGN_FILL, w / 2, -1}}, Rect(0, 0, w - w / 2, h),
       {w - w / 2 + 10, 20, 30, 30}},
      {"bars above and below and a pane on the right",
       {{GTK_ALIGN_FILL, GTK_ALIGN_START, -1, 20}, {GTK_ALIGN_FILL, GTK_ALIGN_END, -1, 35},
        {GTK_ALIGN_END, GTK_ALIGN_FILL, 60, -1}},
       Rect(0, 35, w - 60, h - 55), {20, h - 15, 40, 10}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    int coverPaints = 0;
    std::vector<GtkWidget*> covers;
    for (const Cover& c : layout.covers) {
      GtkWidget* cover = gtk_drawing_area_new();
      gtk_widget_set_halign(cover, c.halign);
      gtk_widget_set_valign(cover, c.valign);
      gtk_widget_set_size_request(cover, c.width < 0 ? w : c.width, c.height < 0 ? h : c.height);
      g_signal_connect(cover, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, int* n) -> gboolean {
                         ++*n;
                         cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
                         cairo_paint(cr);
                         return TRUE;
                       }), &coverPaints);
      view.addOverlayChild(cover);
      gtk_widget_show(cover);
      covers.push_back(cover);
    }
    view.setShownPart(layout.seen);
    // The part seen in the window's rows (top down), in the colour of the frame that drew it; the covers
    // elsewhere.
    const Rect& seen = layout.seen;
    const int left = static_cast<int>(seen.origin.x), right = static_cast<int>(seen.origin.x + seen.size.width);
    const int top = h - static_cast<int>(seen.origin.y + seen.size.height);
    const int bottom = h - static_cast<int>(seen.origin.y);
    const auto expectSeen = [&](const RGB& c) {
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
          expected[static_cast<size_t>(row) * w + col] =
              row >= top && row < bottom && col >= left && col < right ? c : pane;
    };
    const RGB first{90, 90, 90};
    view.draw(nullptr, first);
    expectSeen(first);
    ASSERT_TRUE(showsExpected("the first frame beside the covers"));

    const int painted = coverPaints;
    const long presented = view.presentedFrames();
    const RGB next{40, 200, 90};
    view.draw(nullptr, next);
    expectSeen(next);
    ASSERT_TRUE(showsExpected("a whole frame in the part seen"));
    EXPECT_EQ(view.presentedFrames(), presented + 1);
    if (GetParam() == GLPresentation::ReadBack) {
      EXPECT_EQ(coverPaints, painted) << "a cover was painted again with a frame of the view under it";
    }

    // Drawn under a cover alone: nothing seen changed.
    view.draw(&layout.hidden, {250, 250, 250});
    EXPECT_EQ(view.presentedFrames(), presented + 1);

    for (GtkWidget* cover : covers) gtk_widget_destroy(cover);
    view.setShownPart(Rect(0, 0, 0, 0));
    const RGB all{30, 60, 220};
    view.draw(nullptr, all);
    expect(nullptr, all);
    ASSERT_TRUE(showsExpected("a whole frame once nothing hides the view"));
  }
}
