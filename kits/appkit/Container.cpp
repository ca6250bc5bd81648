/*
 * Keeps a list of child controls in step with the GtkFixed widget that shows them, converting
 * bottom-left frames into GTK's top-left positions. Adding, laying out and placing all go through
 * toolkitPosition(), which depends on this container's height, so a resize lays the children out
 * again. Widgets put in with placeWidget() never enter the list: setFrame() does not move them and
 * viewWithTag() does not find them.
 */
#include "kits/appkit/Container.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace appkit {

Container::Container(const Rect& frame) : Control(gtk_fixed_new(), frame) {}

Container::~Container() {
  while (!children_.empty()) removeSubview(children_.back());
  // Widgets placed here belong to their views, which outlive this container's widget.
  GList* rest = gtk_container_get_children(GTK_CONTAINER(widget()));
  for (GList* l = rest; l; l = l->next) gtk_container_remove(GTK_CONTAINER(widget()), GTK_WIDGET(l->data));
  g_list_free(rest);
}

void Container::setFrame(const Rect& f) {
  // The new height has to be in place first, since layoutChild() measures from frame().
  Control::setFrame(f);
  for (Control* c : children_) layoutChild(c);
}

void Container::toolkitPosition(const Rect& f, int& x, int& y) const {
  x = static_cast<int>(std::lround(f.origin.x));
  // In a container 100 high, a frame at y 10 with height 20 has its top edge at 30, so it lands at
  // 100 - 30 = 70.
  y = static_cast<int>(std::lround(frame().size.height - (f.origin.y + f.size.height)));
}

void Container::addSubview(Control* child) {
  if (!child || child == this || child->superview_ == this) return;
  // GTK gives a widget one parent at a time, so the old one must let go before gtk_fixed_put.
  child->removeFromSuperview();
  int x = 0, y = 0;
  toolkitPosition(child->frame(), x, y);
  gtk_fixed_put(GTK_FIXED(widget()), child->widget(), x, y);
  child->superview_ = this;
  children_.push_back(child);
}

void Container::removeSubview(Control* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->superview_ = nullptr;
  gtk_container_remove(GTK_CONTAINER(widget()), child->widget());
}

void Container::layoutChild(Control* child) {
  int x = 0, y = 0;
  toolkitPosition(child->frame(), x, y);
  gtk_fixed_move(GTK_FIXED(widget()), child->widget(), x, y);
}

Control* Container::viewWithTag(int tag) {
  if (this->tag() == tag) return this;
  for (Control* c : children_) {
    if (auto* box = dynamic_cast<Container*>(c)) {
      // The nested container compares its own tag first, so the branch below is for plain controls
      // alone.
      if (Control* found = box->viewWithTag(tag)) return found;
    } else if (c->tag() == tag) {
      return c;
    }
  }
  return nullptr;
}

void Container::placeWidget(GtkWidget* w, const Rect& f) {
  int x = 0, y = 0;
  toolkitPosition(f, x, y);
  // Sizes are cut to whole pixels (40.7 becomes 40) and negative ones become 0, because GTK reads
  // -1 as no request at all.
  gtk_widget_set_size_request(w, std::max(0, static_cast<int>(f.size.width)),
                              std::max(0, static_cast<int>(f.size.height)));
  if (gtk_widget_get_parent(w) == widget()) {
    gtk_fixed_move(GTK_FIXED(widget()), w, x, y);
  } else {
    gtk_fixed_put(GTK_FIXED(widget()), w, x, y);
  }
  gtk_widget_show(w);
}

}  // namespace appkit
