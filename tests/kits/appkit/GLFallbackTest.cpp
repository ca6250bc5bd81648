// A read-back view on a machine whose EGL gives no off-screen context (no EGL vendor while GLX works): the view
// is a GL area instead, says so on the error stream, and its frames reach the screen.
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <string>

#include "kits/appkit/Application.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Timer.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

TEST(GLFallback, AReadBackViewWithoutAnOffscreenContextIsDrawnThroughTheGLArea) {
  // Before anything in this program starts EGL: the vendor list names a file that is not there.
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/quellane-test-egl-vendor.json", 1);
  ASSERT_TRUE(Application::shared().initialize()) << "needs a display";
  testing::internal::CaptureStderr();
  OpenGLView view(200, 150, GLPresentation::ReadBack);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(view.presentation(), GLPresentation::Toolkit);
  EXPECT_NE(said.find("no off-screen OpenGL context"), std::string::npos) << said;
  EXPECT_NE(said.find("GL area"), std::string::npos) << said;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view.overlay());
  gtk_widget_show_all(window);
  ASSERT_TRUE(testsupport::waitFor("the view's context", [&] { return view.hasContext(); }));
  int frames = 0;
  auto timer = Timer::schedule(1.0 / 30, true, [&](Timer& t) {
    if (!view.lockContext()) return;
    glViewport(0, 0, view.pixelWidth(), view.pixelHeight());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view.flushBuffer();
    view.unlockContext();
    if (++frames == 3) t.invalidate();
  });
  EXPECT_TRUE(testsupport::waitFor("the frame on the screen", [&](std::string& seen) {
    std::array<guchar, 3> p{};
    if (!synth::screenPixel(view.canvas(), 100, 75, &p)) return false;
    seen = synth::rgbText(p) + " after " + std::to_string(frames) + " frames";
    return frames >= 3 && p[0] < 50 && p[1] < 50 && p[2] > 200;
  }));
  timer->invalidate();
  gtk_widget_destroy(window);
}
