#pragma once
// Reads back what the display shows of a widget, for window tests that check a frame reached the screen.

#include <gtk/gtk.h>

#include <array>

namespace synth {

// The RGB of the pixel at widget-relative (x, y), top-left origin, as its toplevel window shows it; false when
// the window cannot be read.
inline bool screenPixel(GtkWidget* widget, int x, int y, std::array<guchar, 3>* rgb) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int ox = 0, oy = 0;
  gtk_widget_translate_coordinates(widget, top, 0, 0, &ox, &oy);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), ox + x, oy + y, 1, 1);
  if (!shot) return false;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  *rgb = {p[0], p[1], p[2]};
  g_object_unref(shot);
  return true;
}

}  // namespace synth
