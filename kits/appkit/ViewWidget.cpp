#include "kits/appkit/ViewWidget.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kits/appkit/View.h"

namespace appkit {

namespace {

struct ViewBox {
  GtkContainer parent;
  View* view;
  std::vector<GtkWidget*>* children;  // in stacking order, bottom first
};

struct ViewBoxClass {
  GtkContainerClass parent_class;
};

GType viewBoxType();
#define VIEW_BOX(obj) (G_TYPE_CHECK_INSTANCE_CAST((obj), viewBoxType(), ViewBox))

G_DEFINE_TYPE(ViewBox, view_box, GTK_TYPE_CONTAINER)

GType viewBoxType() { return view_box_get_type(); }

void view_box_init(ViewBox* box) {
  gtk_widget_set_has_window(GTK_WIDGET(box), TRUE);
  box->view = nullptr;
  box->children = new std::vector<GtkWidget*>();
}

void viewBoxFinalize(GObject* object) {
  delete VIEW_BOX(object)->children;
  G_OBJECT_CLASS(view_box_parent_class)->finalize(object);
}

void viewBoxRealize(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  gtk_widget_set_realized(widget, TRUE);
  GdkWindowAttr attrs = {};
  attrs.window_type = GDK_WINDOW_CHILD;
  attrs.x = a.x;
  attrs.y = a.y;
  attrs.width = a.width;
  attrs.height = a.height;
  attrs.wclass = GDK_INPUT_OUTPUT;
  attrs.visual = gtk_widget_get_visual(widget);
  attrs.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK;
  GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attrs,
                                     GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  gtk_widget_register_window(widget, window);
  gtk_widget_set_window(widget, window);
}

// A child's frame in the container's window coordinates (top-left origin).
GtkAllocation childAllocation(GtkWidget* child, int containerHeight) {
  GtkAllocation c = {0, 0, 0, 0};
  if (View* v = viewOfWidget(child)) {
    const Rect f = v->frame();
    c.x = static_cast<int>(std::lround(f.origin.x));
    c.width = std::max(0, static_cast<int>(std::lround(f.size.width)));
    c.height = std::max(0, static_cast<int>(std::lround(f.size.height)));
    c.y = containerHeight - static_cast<int>(std::lround(f.origin.y)) - c.height;
  }
  return c;
}

// Gives each shown child its frame in a container of the given height.
void placeChildren(GtkWidget* widget, int height) {
  for (GtkWidget* child : *VIEW_BOX(widget)->children) {
    if (!gtk_widget_get_visible(child)) continue;
    GtkRequisition min;
    gtk_widget_get_preferred_size(child, &min, nullptr);  // the toolkit wants a request before each allocation
    GtkAllocation c = childAllocation(child, height);
    // A control framed smaller than the toolkit can draw it grows from its top-left corner instead.
    c.width = std::max(c.width, min.width);
    c.height = std::max(c.height, min.height);
    gtk_widget_size_allocate(child, &c);
  }
}

void viewBoxSizeAllocate(GtkWidget* widget, GtkAllocation* a) {
  gtk_widget_set_allocation(widget, a);
  if (gtk_widget_get_realized(widget)) {
    gdk_window_move_resize(gtk_widget_get_window(widget), a->x, a->y, a->width, a->height);
  }
  placeChildren(widget, a->height);
}

// Asks every widget under (and including) this one for its size, which is how the toolkit clears a widget's
// request for a new layout.
void requestSubtree(GtkWidget* widget) {
  if (!gtk_widget_get_visible(widget)) return;
  GtkRequisition min;
  gtk_widget_get_preferred_size(widget, &min, nullptr);
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { requestSubtree(child); }, nullptr);
  }
}

// After the size-allocate handlers of this container ran. A handler that lays views out (sets frames, shows or
// hides views) asks the toolkit for a new layout of the widgets below, but the toolkit forgets this
// container's part of those requests when its allocation returns: the widgets below keep requests nobody
// answers, and every later request from under them (a slider's knob after a click, a label's new text) stops
// there and never reaches the window. They are answered now, as part of this allocation.
void viewBoxAllocated(GtkWidget* widget, GdkRectangle* a, gpointer) {
  requestSubtree(widget);
  placeChildren(widget, a->height);
}

void viewBoxPreferredWidth(GtkWidget* widget, int* minimum, int* natural) {
  *minimum = 0;
  View* v = VIEW_BOX(widget)->view;
  *natural = v ? static_cast<int>(v->frame().size.width) : 0;
}

void viewBoxPreferredHeight(GtkWidget* widget, int* minimum, int* natural) {
  *minimum = 0;
  View* v = VIEW_BOX(widget)->view;
  *natural = v ? static_cast<int>(v->frame().size.height) : 0;
}

gboolean viewBoxDraw(GtkWidget* widget, cairo_t* cr) {
  if (View* v = VIEW_BOX(widget)->view) {
    if (gtk_cairo_should_draw_window(cr, gtk_widget_get_window(widget))) {
      cairo_save(cr);
      v->drawRect(cr);
      cairo_restore(cr);
    }
  }
  return GTK_WIDGET_CLASS(view_box_parent_class)->draw(widget, cr);
}

void viewBoxAdd(GtkContainer* container, GtkWidget* child) {
  VIEW_BOX(container)->children->push_back(child);
  gtk_widget_set_parent(child, GTK_WIDGET(container));
}

void viewBoxRemove(GtkContainer* container, GtkWidget* child) {
  auto* children = VIEW_BOX(container)->children;
  auto it = std::find(children->begin(), children->end(), child);
  if (it == children->end()) return;
  const bool wasVisible = gtk_widget_get_visible(child);
  children->erase(it);
  gtk_widget_unparent(child);
  if (wasVisible) gtk_widget_queue_resize(GTK_WIDGET(container));
}

void viewBoxForall(GtkContainer* container, gboolean, GtkCallback callback, gpointer data) {
  // A callback may remove the child it is given: walk a copy.
  std::vector<GtkWidget*> copy = *VIEW_BOX(container)->children;
  for (GtkWidget* child : copy) callback(child, data);
}

void view_box_class_init(ViewBoxClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = viewBoxFinalize;
  GtkWidgetClass* w = GTK_WIDGET_CLASS(klass);
  w->realize = viewBoxRealize;
  w->size_allocate = viewBoxSizeAllocate;
  w->get_preferred_width = viewBoxPreferredWidth;
  w->get_preferred_height = viewBoxPreferredHeight;
  w->draw = viewBoxDraw;
  GtkContainerClass* c = GTK_CONTAINER_CLASS(klass);
  c->add = viewBoxAdd;
  c->remove = viewBoxRemove;
  c->forall = viewBoxForall;
}

}  // namespace

GtkWidget* newViewWidget(View* view) {
  auto* box = static_cast<ViewBox*>(g_object_new(viewBoxType(), nullptr));
  box->view = view;
  g_signal_connect_after(box, "size-allocate", G_CALLBACK(viewBoxAllocated), nullptr);
  return GTK_WIDGET(box);
}

bool isViewWidget(GtkWidget* widget) { return widget && G_TYPE_CHECK_INSTANCE_TYPE(widget, viewBoxType()); }

void relayoutViewWidget(GtkWidget* container) {
  if (!isViewWidget(container)) return;
  gtk_widget_queue_resize(container);
  // A frame set while the toolkit lays the window out (from a size-allocate handler) would wait for the next
  // size change: the children are placed again now. A hidden container is placed when it is shown.
  if (gtk_widget_get_realized(container) && gtk_widget_get_visible(container)) {
    GtkAllocation a;
    gtk_widget_get_allocation(container, &a);
    viewBoxSizeAllocate(container, &a);
    gtk_widget_queue_draw(container);
  }
}

void forgetView(GtkWidget* widget) {
  g_object_set_data(G_OBJECT(widget), "appkit-view", nullptr);
  if (isViewWidget(widget)) VIEW_BOX(widget)->view = nullptr;
}

View* viewOfWidget(GtkWidget* widget) {
  return widget ? static_cast<View*>(g_object_get_data(G_OBJECT(widget), "appkit-view")) : nullptr;
}

}  // namespace appkit
