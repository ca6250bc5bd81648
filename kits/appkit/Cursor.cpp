#include "kits/appkit/Cursor.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "kits/appkit/Image.h"

namespace appkit {

namespace {
std::shared_ptr<const Cursor>& currentCursor() {
  static std::shared_ptr<const Cursor> cursor;
  return cursor;
}
}  // namespace

Cursor::Cursor(const Image& image, const Point& hotSpot)
    : hotSpot_(hotSpot), size_(image.size()), image_(std::make_shared<Image>(image.width(), image.height())) {
  cairo_t* cr = image_->createContext();
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

Cursor::~Cursor() {
  if (cursor_) g_object_unref(cursor_);
}

std::shared_ptr<Cursor> Cursor::arrow() {
  std::shared_ptr<Cursor> c(new Cursor());
  c->arrow_ = true;
  return c;
}

GdkCursor* Cursor::gdkCursor() const {
  if (cursor_) return cursor_;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  if (arrow_) {
    cursor_ = gdk_cursor_new_from_name(display, "default");
  } else if (image_) {
    const int x = std::clamp(static_cast<int>(std::lround(hotSpot_.x)), 0, image_->width() - 1);
    const int y = std::clamp(static_cast<int>(std::lround(hotSpot_.y)), 0, image_->height() - 1);
    cursor_ = gdk_cursor_new_from_surface(display, image_->surface(), x, y);
  }
  return cursor_;
}

void Cursor::set() const {
  // Shown over every window of the program; child windows without a cursor of their own show their parent's.
  GdkCursor* c = gdkCursor();
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(l->data))) gdk_window_set_cursor(w, c);
  }
  g_list_free(toplevels);
}

std::shared_ptr<const Cursor> Cursor::current() { return currentCursor(); }

void Cursor::setCurrent(std::shared_ptr<const Cursor> cursor) {
  if (cursor) cursor->set();
  currentCursor() = std::move(cursor);
}

}  // namespace appkit
