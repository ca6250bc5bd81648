#include "kits/appkit/Cursor.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

std::shared_ptr<Cursor> Cursor::named(const std::string& name) {
  std::shared_ptr<Cursor> c(new Cursor());
  c->name_ = name;
  return c;
}

GdkCursor* Cursor::gdkCursor() const {
  if (cursor_) return cursor_;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  if (!name_.empty()) cursor_ = gdk_cursor_new_from_name(display, name_.c_str());
  if (cursor_) return cursor_;
  if (arrow_ || !name_.empty()) {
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

namespace {

// The toolkit windows that belong to the widget itself: its own window, or the input windows a widget without
// one (a GL area, an event box...) keeps among its parent window's children.
std::vector<GdkWindow*> ownWindowsOf(GtkWidget* widget) {
  std::vector<GdkWindow*> windows;
  if (!widget || !gtk_widget_get_realized(widget)) return windows;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (gtk_widget_get_has_window(widget)) {
    windows.push_back(window);
    return windows;
  }
  for (GList* l = gdk_window_peek_children(window); l; l = l->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
    if (owner == widget) windows.push_back(GDK_WINDOW(l->data));
  }
  return windows;
}

}  // namespace

void Cursor::showOn(GtkWidget* widget, const std::shared_ptr<const Cursor>& cursor) {
  GdkCursor* c = cursor ? cursor->gdkCursor() : nullptr;
  for (GdkWindow* w : ownWindowsOf(widget)) gdk_window_set_cursor(w, c);
  // The window keeps its own reference to the toolkit cursor; the widget keeps the Cursor that made it.
  if (widget)
    g_object_set_data_full(G_OBJECT(widget), "appkit-cursor", cursor ? new std::shared_ptr<const Cursor>(cursor) : nullptr,
                           [](gpointer p) { delete static_cast<std::shared_ptr<const Cursor>*>(p); });
}

GdkCursor* Cursor::shownOn(GtkWidget* widget) {
  for (GdkWindow* w : ownWindowsOf(widget))
    if (GdkCursor* c = gdk_window_get_cursor(w)) return c;
  return nullptr;
}

std::shared_ptr<const Cursor> Cursor::current() { return currentCursor(); }

void Cursor::setCurrent(std::shared_ptr<const Cursor> cursor) {
  if (cursor) cursor->set();
  currentCursor() = std::move(cursor);
}

}  // namespace appkit
