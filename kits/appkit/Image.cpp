/*
 * Keeps an image as a cairo ARGB32 surface and converts it to and from RGBA bitmaps and pixbufs.
 * Loading by name goes through fromFile to fromBitmap, which packs the bytes into the surface;
 * toPixbuf goes out through toBitmap, which undoes the premultiplication. Because the pixels are
 * touched behind cairo's back, the surface is flushed before direct access and marked dirty after
 * writing.
 */
#include "kits/appkit/Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

#include "kits/appkit/Folders.h"
#include "kits/imageio/ImageDecoder.h"

namespace appkit {

// Sizes below 1 are raised, so 0 by -5 becomes 1 by 1. The surface is created from the members,
// not the arguments, which relies on width_ and height_ being declared before surface_.
Image::Image(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)) {}

Image::~Image() { cairo_surface_destroy(surface_); }

std::shared_ptr<Image> Image::fromFile(const std::string& path) {
  imageio::Bitmap bitmap;
  if (path.empty() || !imageio::decodeFile(path, bitmap, imageio::AlphaMode::Premultiplied)) return nullptr;
  return fromBitmap(bitmap);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
  const std::string path = resourcePath(name);
  return path.empty() ? nullptr : fromFile(path);
}

std::shared_ptr<Image> Image::fromBitmap(const imageio::Bitmap& bitmap) {
  // Also refuses a buffer shorter than width x height x 4 bytes, which the copy loop would read
  // past. The cast makes the product a size_t, so large sizes do not overflow int.
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgba.size() < static_cast<size_t>(bitmap.width) * bitmap.height * 4) {
    return nullptr;
  }
  auto image = std::make_shared<Image>(bitmap.width, bitmap.height);
  cairo_surface_flush(image->surface_);
  unsigned char* data = cairo_image_surface_get_data(image->surface_);
  // cairo chooses the stride, which may exceed width x 4, so destination rows step by it while
  // source rows are tightly packed.
  const int stride = cairo_image_surface_get_stride(image->surface_);
  for (int y = 0; y < bitmap.height; ++y) {
    const uint8_t* src = bitmap.rgba.data() + static_cast<size_t>(y) * bitmap.width * 4;
    auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < bitmap.width; ++x, src += 4) {
      uint32_t r = src[0], g = src[1], b = src[2], a = src[3];
      // The surface holds premultiplied colour, so straight pixels are scaled by alpha here;
      // adding 127 rounds to nearest. A red of 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      // Alpha 255 would change nothing.
      if (!bitmap.premultiplied && a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      // ARGB32 is a 32-bit word in native byte order with alpha on top, so shifts are right on
      // either endianness where writing single bytes would not be.
      dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(image->surface_);
  return image;
}

Size Image::size() const { return Size{static_cast<double>(width_), static_cast<double>(height_)}; }

cairo_t* Image::createContext() { return cairo_create(surface_); }

void Image::drawInRect(cairo_t* cr, double x, double y, double width, double height, double alpha) const {
  // A zero scale would put the cairo context into an error state, and later drawing on it would be
  // lost.
  if (width <= 0 || height <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / width_, height / height_);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Scaled up, the edge pixels would otherwise fade into the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // With the pad extend the source has no outer edge, so the paint must be clipped to the image.
  // The scale above lets the rectangle be given in image pixels.
  cairo_rectangle(cr, 0, 0, width_, height_);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

imageio::Bitmap Image::toBitmap() const {
  imageio::Bitmap bitmap;
  bitmap.width = width_;
  bitmap.height = height_;
  bitmap.hasAlpha = true;
  bitmap.premultiplied = false;
  bitmap.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint8_t* dst = bitmap.rgba.data() + static_cast<size_t>(y) * width_ * 4;
    for (int x = 0; x < width_; ++x, dst += 4) {
      const uint32_t p = src[x];
      const uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      // Divides alpha out again, rounding by a / 2. The 100 stored for a red of 200 at alpha 128
      // gives (25500 + 64) / 128 = 199, so a round trip can be slightly off. Alpha 0 is skipped to
      // avoid dividing by zero, and the cap holds a channel larger than its alpha within a byte.
      if (a != 0 && a != 255) {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
      }
      dst[0] = static_cast<uint8_t>(r);
      dst[1] = static_cast<uint8_t>(g);
      dst[2] = static_cast<uint8_t>(b);
      dst[3] = static_cast<uint8_t>(a);
    }
  }
  return bitmap;
}

GdkPixbuf* Image::toPixbuf() const {
  imageio::Bitmap bitmap = toBitmap();
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width_, height_);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height_; ++y) {
    // Copied row by row because the pixbuf's rows may be padded, while the bitmap's are not.
    // Channel order and straight alpha already agree.
    std::memcpy(pixels + static_cast<size_t>(y) * stride, bitmap.rgba.data() + static_cast<size_t>(y) * width_ * 4,
                static_cast<size_t>(width_) * 4);
  }
  return pixbuf;
}

}  // namespace appkit
