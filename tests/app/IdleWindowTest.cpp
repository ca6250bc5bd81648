// The program in process with a photo open and left alone: the frame timer keeps running, but an unchanged
// canvas must not make the toolkit repaint the window (the preview, the plug-in's panels, the menus) again and
// again, as it did when every frame was handed to the toolkit.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scene/CCDirector.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/WaitFor.h"

namespace {

// The first widget with the given name under top (depth first), or null.
GtkWidget* widgetNamed(GtkWidget* top, const char* name) {
  if (g_strcmp0(gtk_widget_get_name(top), name) == 0) return top;
  if (!GTK_IS_CONTAINER(top)) return nullptr;
  struct Search {
    const char* name;
    GtkWidget* found;
  } search{name, nullptr};
  gtk_container_forall(
      GTK_CONTAINER(top),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (!s->found) s->found = widgetNamed(child, s->name);
      },
      &search);
  return search.found;
}

class IdleWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(apptest::usePrivateFolders("app-idle-XXXXXX"));
    ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
  }
  static void TearDownTestSuite() {
    testsupport::removeTree(*root_);
    delete root_;
  }
  void TearDown() override { controller.shutdown(); }

  // Counts the draws of a widget from now on.
  void countDraws(GtkWidget* widget, const char* what) {
    ASSERT_NE(widget, nullptr) << what;
    g_signal_connect(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, int* n) {
                       ++*n;
                       return FALSE;
                     }), &draws[what]);
  }

  static std::string* root_;
  app::AppController controller;
  std::map<std::string, int> draws;
};
std::string* IdleWindowTest::root_ = nullptr;

TEST_F(IdleWindowTest, AnIdleProgramRepaintsNeitherThePreviewNorTheWindow) {
  const std::string photo = *root_ + "/photo.png";
  ASSERT_TRUE(apptest::writePicture(photo, 600, 400, {40, 120, 70}, {240, 120, 20}, 160));
  std::string error;
  ASSERT_TRUE(controller.launch(app::WorkingCopyStart::Fresh, &error)) << error;
  GtkWidget* top = GTK_WIDGET(controller.window()->gtkWindow());
  countDraws(widgetNamed(top, "ShowImageView"), "preview");
  countDraws(top, "window");
  controller.openFiles({photo});

  // The photo comes in and the plug-in works on its preview for a while: wait until the window has been
  // quiet for half a second (at most 30 s).
  for (int quiet = 0, waited = 0; quiet < 5 && waited < 300; ++waited) {
    const int before = draws["window"];
    apptest::runFrames(0.1);
    quiet = draws["window"] == before ? quiet + 1 : 0;
  }
  ASSERT_GT(draws["preview"], 0) << "the preview was never shown";

  const unsigned framesBefore = stage2d::CCDirector::sharedDirector()->getTotalFrames();
  const int previewBefore = draws["preview"], windowBefore = draws["window"];
  apptest::runFrames(1.0);  // a second of idle: time for repaints that must not come
  EXPECT_TRUE(testsupport::waitFor("the frames go on", [&](std::string& seen) {
    const unsigned frames = stage2d::CCDirector::sharedDirector()->getTotalFrames() - framesBefore;
    seen = std::to_string(frames) + " frames";
    return frames >= 5u;
  }));
  EXPECT_LE(draws["preview"] - previewBefore, 2);
  EXPECT_LE(draws["window"] - windowBefore, 2);
}

}  // namespace
