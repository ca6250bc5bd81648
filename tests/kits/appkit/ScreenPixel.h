#pragma once
// Reads back what the display shows of a widget, for window tests that check a frame reached the screen.

#include <gtk/gtk.h>

#include <array>
#include <string>

namespace synth {

// What the display shows of a widget's whole area, read once from its toplevel window.
class ScreenShot {
 public:
  explicit ScreenShot(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &ox, &oy);
    width_ = gtk_widget_get_allocated_width(widget);
    height_ = gtk_widget_get_allocated_height(widget);
    // A window not on screen yet has nothing to read.
    if (gtk_widget_get_realized(top))
      shot_ = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), ox, oy, width_, height_);
  }
  ~ScreenShot() {
    if (shot_) g_object_unref(shot_);
  }
  ScreenShot(const ScreenShot&) = delete;
  ScreenShot& operator=(const ScreenShot&) = delete;

  bool valid() const { return shot_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The RGB at widget-relative (x, y), top-left origin; black outside the widget.
  std::array<guchar, 3> at(int x, int y) const {
    if (!shot_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0};
    const guchar* p = gdk_pixbuf_get_pixels(shot_) + y * gdk_pixbuf_get_rowstride(shot_) +
                      x * gdk_pixbuf_get_n_channels(shot_);
    return {p[0], p[1], p[2]};
  }
  // Writes the shot as a PNG (for looking at a failing frame).
  bool save(const char* path) const { return shot_ && gdk_pixbuf_save(shot_, path, "png", nullptr, nullptr); }

 private:
  GdkPixbuf* shot_ = nullptr;
  int width_ = 0, height_ = 0;
};

// "rgb(r, g, b)", for telling what a wait last saw.
inline std::string rgbText(const std::array<guchar, 3>& c) {
  return "rgb(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// The RGB of the pixel at widget-relative (x, y), top-left origin, as its toplevel window shows it; false when
// the window cannot be read.
inline bool screenPixel(GtkWidget* widget, int x, int y, std::array<guchar, 3>* rgb) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int ox = 0, oy = 0;
  if (!gtk_widget_get_realized(top)) return false;  // not on screen yet
  gtk_widget_translate_coordinates(widget, top, 0, 0, &ox, &oy);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), ox + x, oy + y, 1, 1);
  if (!shot) return false;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  *rgb = {p[0], p[1], p[2]};
  g_object_unref(shot);
  return true;
}

}  // namespace synth
