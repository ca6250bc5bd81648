#pragma once
// Pointer cursors (the stand-in for NSCursor): the arrow, or an image with its hot spot. set() makes the
// cursor the one shown over every window of the program until another is set.

#include <memory>

#include "kits/appkit/Geometry.h"

typedef struct _GdkCursor GdkCursor;

namespace appkit {

class Image;

class Cursor {
 public:
  // hotSpot: from the image's top-left corner, in points.
  Cursor(const Image& image, const Point& hotSpot);
  ~Cursor();
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  static std::shared_ptr<Cursor> arrow();
  void set() const;
  // The cursor last set (null before the first), kept alive while it is shown.
  static std::shared_ptr<const Cursor> current();
  static void setCurrent(std::shared_ptr<const Cursor> cursor);

  bool isArrow() const { return arrow_; }
  Point hotSpot() const { return hotSpot_; }
  Size imageSize() const { return size_; }
  GdkCursor* gdkCursor() const;  // null without a display

 private:
  Cursor() = default;
  mutable GdkCursor* cursor_ = nullptr;
  bool arrow_ = false;
  Point hotSpot_;
  Size size_;
  std::shared_ptr<Image> image_;
};

}  // namespace appkit
