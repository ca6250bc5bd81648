#pragma once
// The program started in the test's own process, as main starts it: private XDG folders, the controller's
// window with its GL view and working document, and the frames the main loop draws.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppController.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/UserDefaults.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/TempFolder.h"

namespace apptest {

// The plug-in's help window runs modally on a first start; the tests drive the program behind it, as a user
// who ticked "don't show on startup" would.
inline void hideHelpWindowUnder(const std::string& configHome) {
  appkit::UserDefaults defaults(configHome + "/quellane/defaults.ini");
  defaults.setBool("hideHelpWindow", true);
  defaults.synchronize();
}

// Private Caches, Documents, configuration and temporary folders for one test program (before GLib reads them).
inline std::string usePrivateFolders(const char* pattern) {
  const std::string root = testsupport::makeTempFolder(pattern);
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("HOME", root.c_str(), 1);  // the Documents folder falls back to ~/Documents
  testsupport::useTemporaryFolder(root + "/tmp");
  hideHelpWindowUnder(root + "/config");
  return root;
}

// Runs the main loop (frames, refresh hand-overs) for the given time.
inline void runFrames(double seconds) { appkit::Application::shared().runFor(seconds); }

// A PNG of one colour with a differently coloured square in its middle.
inline bool writePicture(const std::string& path, int width, int height, std::array<guchar, 3> colour,
                         std::array<guchar, 3> middle = {0, 0, 0}, int middleSide = 0) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  for (int y = 0; y < height; ++y) {
    guchar* row = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb);
    for (int x = 0; x < width; ++x) {
      const bool inMiddle = std::abs(x - width / 2) < middleSide / 2 && std::abs(y - height / 2) < middleSide / 2;
      const auto& c = inMiddle ? middle : colour;
      row[x * 4 + 0] = c[0];
      row[x * 4 + 1] = c[1];
      row[x * 4 + 2] = c[2];
      row[x * 4 + 3] = 255;
    }
  }
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

inline bool near(std::array<guchar, 3> a, std::array<guchar, 3> b, int tolerance = 12) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
  return true;
}

// The headline of an alert (a message dialog).
inline std::string alertHeadline(GtkWidget* dialog) {
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

// The colour the window shows at a point of the GL view (top-left origin).
inline std::array<guchar, 3> viewPixel(app::AppController& controller, int x, int y) {
  std::array<guchar, 3> rgb{};
  synth::screenPixel(controller.glView()->widget(), x, y, &rgb);
  return rgb;
}

}  // namespace apptest
