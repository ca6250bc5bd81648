#pragma once
// An image of the interface (the stand-in for NSImage): premultiplied ARGB pixels in a cairo image surface,
// one pixel a point. Made from a file, from a bundle resource, from an RGBA bitmap, or blank to be drawn into.

#include <memory>
#include <string>

#include "kits/appkit/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _GdkPixbuf GdkPixbuf;

namespace imageio {
struct Bitmap;
}

namespace appkit {

class Image {
 public:
  // A transparent image of the given size (at least 1 x 1).
  Image(int width, int height);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Null when the file is missing or cannot be decoded.
  static std::shared_ptr<Image> fromFile(const std::string& path);
  // A file of the resources folder by its full name ("mat-button.png"); null when missing.
  static std::shared_ptr<Image> named(const std::string& name);
  // Null for an empty bitmap.
  static std::shared_ptr<Image> fromBitmap(const imageio::Bitmap& bitmap);

  Size size() const;
  int width() const { return width_; }
  int height() const { return height_; }
  cairo_surface_t* surface() const { return surface_; }

  // A drawing context on the image (top-left origin); the caller destroys it (cairo_destroy).
  cairo_t* createContext();
  // Draws the image scaled to fill rect (cairo coordinates of cr).
  void drawInRect(cairo_t* cr, double x, double y, double width, double height, double alpha = 1.0) const;
  // A new pixbuf with the image's pixels, straight alpha; the caller unrefs it.
  GdkPixbuf* toPixbuf() const;
  // The pixels as straight RGBA.
  imageio::Bitmap toBitmap() const;

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
};

}  // namespace appkit
