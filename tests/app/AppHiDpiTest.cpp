// The program on a HiDPI desktop (GDK scale 2): the canvas is drawn over all of the view's device pixels, not
// into a corner of them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/AppController.h"
#include "document/DocumentInterface.h"
#include "kits/appkit/Application.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/WaitFor.h"

namespace {

// Judges the picture by the colours in a capture of the window: blue at the centre, red around it,
// no red beyond the edge.
TEST(AppHiDpi, AnImportedPictureSitsInTheMiddleOfTheViewsDevicePixels) {
  const std::string root = apptest::usePrivateFolders("app-hidpi-XXXXXX");
  // GDK reads this variable when it opens the display, so it has to be set before initialize();
  // the 1 replaces a value already in the environment.
  setenv("GDK_SCALE", "2", 1);
  ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
  {
    app::AppController controller;
    std::string error;
    ASSERT_TRUE(controller.launch(app::WorkingCopyStart::Fresh, &error)) << error;
    // Without this check a scale of 1 would let the test go on without exercising HiDPI at all.
    ASSERT_EQ(controller.glView()->scaleFactor(), 2);
    // The shell's own canvas: the plug-in's views are taken off it.
    ASSERT_EQ(0, DWD_StopPlugin(controller.drawView()->document(), app::AppController::kBackgroundBlurPlugin));
    const std::array<guchar, 3> red{230, 20, 20}, blue{20, 40, 220};
    ASSERT_TRUE(apptest::writePicture(root + "/p.png", 300, 200, red, blue, 60));
    ASSERT_TRUE(controller.openFile(root + "/p.png"));
    DWD_StartRefreshing(controller.drawView()->document());

    // The view's pixels as the screen holds them (device pixels).
    GtkWidget* view = controller.glView()->widget();
    GtkWidget* top = gtk_widget_get_toplevel(view);
    int ox = 0, oy = 0, w = 0, h = 0;
    GdkPixbuf* shot = nullptr;
    // Takes points from the view's top left and reads the latest capture, so shot must not be
    // null. With w = 600 and a capture 1200 pixels wide, perPoint is 2 and point 300 reads pixel
    // 600.
    auto at = [&](double xPoints, double yPoints) {
      const double perPoint = static_cast<double>(gdk_pixbuf_get_width(shot)) / w;
      const int x = static_cast<int>(xPoints * perPoint), y = static_cast<int>(yPoints * perPoint);
      const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                        x * gdk_pixbuf_get_n_channels(shot);
      return std::array<guchar, 3>{p[0], p[1], p[2]};
    };
    // The layers reload and the frames hand their cells over.
    EXPECT_TRUE(testsupport::waitFor("the picture's middle at the view's centre", [&](std::string& seen) {
      // Each poll drops the previous capture; the last one stays for the checks after the wait.
      if (shot) g_object_unref(shot);
      // Place and size are read afresh each time, as the layout may still change between polls.
      gtk_widget_translate_coordinates(view, top, 0, 0, &ox, &oy);
      w = gtk_widget_get_allocated_width(view);
      h = gtk_widget_get_allocated_height(view);
      shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), ox, oy, w, h);
      if (!shot) return false;
      seen = "centre " + synth::rgbText(at(w / 2.0, h / 2.0));
      return apptest::near(at(w / 2.0, h / 2.0), blue);
    }));
    ASSERT_NE(shot, nullptr);
    const int pw = gdk_pixbuf_get_width(shot), ph = gdk_pixbuf_get_height(shot);
    const double perPoint = static_cast<double>(pw) / w;
    gdk_pixbuf_save(shot, (std::string(g_get_tmp_dir()) + "/quellane-app-hidpi.png").c_str(), "png", nullptr, nullptr);
    EXPECT_EQ(ph, static_cast<int>(h * perPoint));
    EXPECT_TRUE(apptest::near(at(w / 2.0, h / 2.0), blue)) << "the picture's middle at the view's centre";
    // At one picture pixel per point, 300 x 200 reaches 150 points sideways and 100 up and down,
    // so both red samples lie inside. Drawn at half that size it would reach only 75 sideways and
    // miss them.
    EXPECT_TRUE(apptest::near(at(w / 2.0 - 100, h / 2.0), red));
    EXPECT_TRUE(apptest::near(at(w / 2.0 + 100, h / 2.0 + 70), red));
    EXPECT_FALSE(apptest::near(at(w / 2.0 + 200, h / 2.0), red)) << "nothing beyond the picture's edge";
    g_object_unref(shot);
    controller.shutdown();
  }
  testsupport::removeTree(root);
}

}  // namespace
