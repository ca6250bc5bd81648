#pragma once
// Pointer cursors (the stand-in for NSCursor): the arrow, one of the desktop theme's named cursors, or an image
// with its hot spot. set() makes the cursor the one shown over every window of the program until another is
// set; showOn() gives one widget a cursor of its own, shown while the pointer is over that widget.

#include <memory>
#include <string>

#include "kits/appkit/Geometry.h"

typedef struct _GdkCursor GdkCursor;
typedef struct _GtkWidget GtkWidget;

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
  // A cursor of the theme by its CSS name ("crosshair", "text", "grab"...); the arrow where the theme has none.
  static std::shared_ptr<Cursor> named(const std::string& name);
  void set() const;
  // The widget's own cursor (null: the one of whatever lies below it). Takes effect once the widget is
  // realized; a widget realized later keeps none.
  static void showOn(GtkWidget* widget, const std::shared_ptr<const Cursor>& cursor);
  // The cursor the toolkit shows over the widget (its own, not an inherited one); null when it has none.
  static GdkCursor* shownOn(GtkWidget* widget);
  // The cursor last set (null before the first), kept alive while it is shown.
  static std::shared_ptr<const Cursor> current();
  static void setCurrent(std::shared_ptr<const Cursor> cursor);

  bool isArrow() const { return arrow_; }
  const std::string& name() const { return name_; }
  Point hotSpot() const { return hotSpot_; }
  Size imageSize() const { return size_; }
  GdkCursor* gdkCursor() const;  // null without a display

 private:
  Cursor() = default;
  mutable GdkCursor* cursor_ = nullptr;
  bool arrow_ = false;
  std::string name_;
  Point hotSpot_;
  Size size_;
  std::shared_ptr<Image> image_;
};

}  // namespace appkit
