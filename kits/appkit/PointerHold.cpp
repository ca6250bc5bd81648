#include "kits/appkit/PointerHold.h"

#include <gtk/gtk.h>

#include <vector>

#include "kits/appkit/Trace.h"

namespace appkit {

namespace {

struct Hold {
  bool held = false;
  bool handlerSet = false;
  bool layOutAtOnce = false;
  double longestSeconds = 0;
  guint timeout = 0;  // the idle that starts the longest wait, then the wait itself
  std::vector<GdkEvent*> events;
};

Hold& hold() {
  static Hold h;
  return h;
}

bool isPointerEvent(GdkEventType type) {
  return type == GDK_BUTTON_PRESS || type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS ||
         type == GDK_BUTTON_RELEASE || type == GDK_MOTION_NOTIFY;
}

// What the toolkit's next frame would do for a toplevel that a new size left unallocated (it has only queued the
// work): the window and everything in it take the size now.
void layOutNewSize(const GdkEventConfigure& configure) {
  gpointer data = nullptr;
  gdk_window_get_user_data(configure.window, &data);
  GtkWidget* widget = static_cast<GtkWidget*>(data);
  if (!widget || !GTK_IS_WINDOW(widget) || !gtk_widget_is_toplevel(widget) || !gtk_widget_get_visible(widget)) return;
  if (gtk_widget_get_allocated_width(widget) == configure.width &&
      gtk_widget_get_allocated_height(widget) == configure.height)
    return;
  traceMark("layout-new-size", static_cast<long long>(configure.width) * 100000 + configure.height);
  gtk_container_check_resize(GTK_CONTAINER(widget));
}

void handleEvent(GdkEvent* event, gpointer) {
  Hold& h = hold();
  // Queued behind what waits already, so that a release never overtakes its press.
  if ((h.held || !h.events.empty()) && isPointerEvent(event->type)) {
    traceMark("pointer-held", event->type);
    h.events.push_back(gdk_event_copy(event));
    return;
  }
  gtk_main_do_event(event);
  // The events behind it are not taken in yet: they are mapped with the layout of the new size.
  if (event->type == GDK_CONFIGURE && h.layOutAtOnce) layOutNewSize(event->configure);
}

void setHandler(Hold& h) {
  if (h.handlerSet) return;
  gdk_event_handler_set(&handleEvent, nullptr, nullptr);
  h.handlerSet = true;
}

gboolean deliverHeld(gpointer) {
  Hold& h = hold();
  if (h.held) return G_SOURCE_REMOVE;
  std::vector<GdkEvent*> events;
  events.swap(h.events);
  for (GdkEvent* e : events) {
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void holdPointerInput(double longestSeconds) {
  Hold& h = hold();
  setHandler(h);
  h.held = true;
  h.longestSeconds = longestSeconds;
  if (h.timeout) g_source_remove(h.timeout);
  // The longest wait counts from when the main loop is free: a hold begun inside a layout that goes on drawing
  // the new size (seconds on a busy machine) would otherwise end before the frame that shows it could come.
  h.timeout = g_idle_add_full(G_PRIORITY_LOW, [](gpointer) -> gboolean {
    Hold& held = hold();
    held.timeout = g_timeout_add(static_cast<guint>(held.longestSeconds * 1000), [](gpointer) -> gboolean {
      hold().timeout = 0;
      releasePointerInput();
      return G_SOURCE_REMOVE;
    }, nullptr);
    return G_SOURCE_REMOVE;
  }, nullptr, nullptr);
}

void releasePointerInput() {
  Hold& h = hold();
  if (!h.held) return;
  h.held = false;
  if (h.timeout) g_source_remove(h.timeout);
  h.timeout = 0;
  if (!h.events.empty()) g_idle_add_full(G_PRIORITY_DEFAULT, &deliverHeld, nullptr, nullptr);
}

bool pointerInputHeld() { return hold().held; }

void layOutNewSizesAtOnce() {
  Hold& h = hold();
  setHandler(h);
  h.layOutAtOnce = true;
}

}  // namespace appkit
