/*
 * Moves pictures between bitmaps of four bytes per pixel and the GTK clipboard, by way of a
 * GdkPixbuf. Reading and writing both convert to straight alpha, row by row, since the pixbuf's
 * rows may be padded. Every operation first asks for the clipboard and does nothing, or answers
 * false, without a display.
 */
#include "kits/appkit/Pasteboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

#include "kits/appkit/Application.h"

namespace appkit {

namespace {

GtkClipboard* clipboard() {
  if (!Application::shared().hasDisplay() || !gdk_display_get_default()) return nullptr;
  return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

}  // namespace

Pasteboard& Pasteboard::general() {
  static Pasteboard board;
  return board;
}

void Pasteboard::clearContents() {
  if (GtkClipboard* c = clipboard()) gtk_clipboard_clear(c);
}

bool Pasteboard::writeImage(const imageio::Bitmap& image) {
  GtkClipboard* c = clipboard();
  // The size is reckoned in size_t, so large dimensions do not overflow int before the buffer is
  // checked.
  if (!c || image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    return false;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  if (!pixbuf) return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* s = image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
    guchar* d = dst + static_cast<size_t>(y) * stride;
    for (int x = 0; x < image.width; ++x, s += 4, d += 4) {
      const unsigned a = s[3];
      if (image.premultiplied && a > 0 && a < 255) {
        // Undoes the premultiplication, rounding to nearest: colour 64 at alpha 128 gives (16320 +
        // 64) / 128 = 128. A colour above its alpha would pass 255, hence the clamp.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<guchar>(std::min(255u, (s[k] * 255u + a / 2) / a));
      } else if (image.premultiplied && a == 0) {
        // Zero alpha cannot be divided by, and no colour survives it.
        d[0] = d[1] = d[2] = 0;
      } else {
        std::memcpy(d, s, 3);
      }
      d[3] = static_cast<guchar>(a);
    }
  }
  gtk_clipboard_set_image(c, pixbuf);
  // The clipboard holds its own reference, so only ours is dropped.
  g_object_unref(pixbuf);
  return true;
}

bool Pasteboard::readImage(imageio::Bitmap& out) {
  GtkClipboard* c = clipboard();
  if (!c) return false;
  // The wait runs the main loop, so other handlers may run before this returns.
  GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(c);
  if (!pixbuf) return false;
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int n = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (w <= 0 || h <= 0 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || n < 3) {
    g_object_unref(pixbuf);
    return false;
  }
  imageio::Bitmap b;
  b.width = w;
  b.height = h;
  b.premultiplied = false;
  b.rgba.resize(static_cast<size_t>(w) * h * 4);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + static_cast<size_t>(y) * stride;
    uint8_t* d = b.rgba.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, s += n, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = alpha ? s[3] : 255;
      anyAlpha = anyAlpha || d[3] != 255;
    }
  }
  // An alpha channel that is 255 throughout counts as no alpha.
  b.hasAlpha = anyAlpha;
  g_object_unref(pixbuf);
  // Assigned last, so a failed read leaves the caller's bitmap untouched.
  out = std::move(b);
  return true;
}

bool Pasteboard::hasImage() {
  GtkClipboard* c = clipboard();
  return c && gtk_clipboard_wait_is_image_available(c);
}

}  // namespace appkit
