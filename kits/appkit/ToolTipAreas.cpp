/*
 * Answers the toolkit's tooltip queries for one widget from a map of keyed rectangles. A query
 * turns the pointer's position into bottom-left coordinates, finds the first rectangle in key
 * order that contains it, and returns its text and area. Changing the map triggers a new query, so
 * a tooltip already showing follows the change.
 */
#include "kits/appkit/ToolTipAreas.h"

#include <gtk/gtk.h>

namespace appkit {

namespace {

// Half-open on both axes: of two rectangles sharing an edge, just one contains a point on it.
bool contains(const Rect& r, const Point& p) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
         p.y < r.origin.y + r.size.height;
}

gboolean onQueryTooltip(GtkWidget* widget, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip, gpointer data) {
  if (keyboard) return FALSE;
  auto* self = static_cast<ToolTipAreas*>(data);
  const double height = gtk_widget_get_allocated_height(widget);
  Rect area;
  // GTK counts y from the top. In a widget 100 high, y 30 becomes 70; an area at y 60 and 20 high
  // goes back as top 100 - 60 - 20 = 20.
  std::string text = self->textAt(Point{static_cast<double>(x), height - y}, &area);
  if (text.empty()) return FALSE;
  gtk_tooltip_set_text(tooltip, text.c_str());
  // Moving within the area keeps the tooltip; leaving it asks again.
  GdkRectangle tip{static_cast<int>(area.origin.x), static_cast<int>(height - area.origin.y - area.size.height),
                   static_cast<int>(area.size.width), static_cast<int>(area.size.height)};
  gtk_tooltip_set_tip_area(tooltip, &tip);
  return TRUE;
}

}  // namespace

ToolTipAreas::ToolTipAreas(GtkWidget* widget) : widget_(widget) {
  if (!widget_) return;
  g_object_ref(widget_);
  gtk_widget_set_has_tooltip(widget_, TRUE);
  handler_ = g_signal_connect(widget_, "query-tooltip", G_CALLBACK(onQueryTooltip), this);
}

ToolTipAreas::~ToolTipAreas() {
  if (!widget_) return;
  // The handler holds a raw pointer to this object, and the widget may outlive it.
  g_signal_handler_disconnect(widget_, handler_);
  g_object_unref(widget_);
}

void ToolTipAreas::refresh(int key, const Rect& rect, const std::string& text, bool enable) {
  areas_.erase(key);
  if (enable) areas_[key] = Area{rect, text, nextTag_++};
  if (widget_) gtk_widget_trigger_tooltip_query(widget_);
}

void ToolTipAreas::removeAll() {
  areas_.clear();
  if (widget_) gtk_widget_trigger_tooltip_query(widget_);
}

long ToolTipAreas::tagForKey(int key) const {
  auto it = areas_.find(key);
  return it == areas_.end() ? 0 : it->second.tag;
}

std::string ToolTipAreas::textForTag(long tag) const {
  for (const auto& [key, a] : areas_)
    if (a.tag == tag) return a.text;
  return "";
}

std::string ToolTipAreas::textAt(const Point& p, Rect* area) const {
  for (const auto& [key, a] : areas_) {
    if (contains(a.rect, p)) {
      if (area) *area = a.rect;
      return a.text;
    }
  }
  return "";
}

}  // namespace appkit
