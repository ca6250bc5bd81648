#pragma once
// Feeds synthesized toolkit events through GDK's own queue, so they travel the normal delivery path
// (event window -> widget signals -> view) exactly as events from the X server do.

#include <gtk/gtk.h>

#include "kits/appkit/Application.h"
#include "tests/support/WaitScale.h"

namespace synth {

// The input window GDK delivers the widget's pointer events on (its own event window, or its window).
inline GdkWindow* eventWindowOf(GtkWidget* widget) {
  GdkWindow* parent = gtk_widget_get_window(widget);
  if (!parent) return nullptr;
  for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
    if (owner == widget) return GDK_WINDOW(l->data);
  }
  return parent;
}

inline GdkDevice* pointer() {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// Axis values for an event of the pointer: every axis 0 but the pressure axis, which gets the given value; null
// when the pointer has no pressure axis or no pressure is given (< 0).
inline gdouble* pressureAxes(double pressure) {
  if (pressure < 0) return nullptr;
  GdkDevice* device = pointer();
  const int n = gdk_device_get_n_axes(device);
  for (int i = 0; i < n; ++i) {
    if (gdk_device_get_axis_use(device, static_cast<guint>(i)) == GDK_AXIS_PRESSURE) {
      gdouble* axes = g_new0(gdouble, n);
      axes[i] = pressure;
      return axes;
    }
  }
  return nullptr;
}

inline void put(GdkEvent* e) {
  gdk_display_put_event(gdk_display_get_default(), e);
  gdk_event_free(e);
}

// Button press or release at widget-relative (x, y), top-left origin.
// With a pressure (>= 0) the event carries it on the pointer's pressure axis, if it has one.
inline void button(GtkWidget* widget, GdkEventType type, guint button, double x, double y, guint32 time,
                   guint state = 0, double pressure = -1) {
  GdkEvent* e = gdk_event_new(type);
  GdkWindow* w = eventWindowOf(widget);
  e->button.window = GDK_WINDOW(g_object_ref(w));
  e->button.time = time;
  e->button.x = x;
  e->button.y = y;
  e->button.button = button;
  e->button.state = state;
  e->button.axes = pressureAxes(pressure);
  gdk_event_set_device(e, pointer());
  put(e);
}

inline void motion(GtkWidget* widget, double x, double y, guint32 time, guint state, double pressure = -1) {
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  GdkWindow* w = eventWindowOf(widget);
  e->motion.window = GDK_WINDOW(g_object_ref(w));
  e->motion.time = time;
  e->motion.x = x;
  e->motion.y = y;
  e->motion.state = state;
  e->motion.axes = pressureAxes(pressure);
  gdk_event_set_device(e, pointer());
  put(e);
  // GDK holds a motion that is last in its queue until the frame clock flushes the events, which it asks for
  // when motions come from the X server: without the same request a lone motion (a press and one move, the
  // button held) would wait for whatever paints next.
  if (GdkFrameClock* clock = gdk_window_get_frame_clock(w)) {
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
  }
}

inline void focusOut(GtkWidget* toplevel) {
  GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
  e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  e->focus_change.in = FALSE;
  e->focus_change.send_event = TRUE;
  put(e);
}

// A scroll at widget-relative (x, y): a direction step, or with GDK_SCROLL_SMOOTH the given deltas.
inline void scroll(GtkWidget* widget, GdkScrollDirection direction, double dx, double dy, guint32 time,
                   guint state = 0) {
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  e->scroll.window = GDK_WINDOW(g_object_ref(eventWindowOf(widget)));
  e->scroll.time = time;
  e->scroll.x = 10;
  e->scroll.y = 10;
  e->scroll.direction = direction;
  e->scroll.delta_x = dx;
  e->scroll.delta_y = dy;
  e->scroll.state = state;
  gdk_event_set_device(e, pointer());
  put(e);
}

// The pointer entering the widget's window at widget-relative (x, y), top-left origin.
inline void enter(GtkWidget* widget, double x, double y, guint32 time) {
  GdkEvent* e = gdk_event_new(GDK_ENTER_NOTIFY);
  e->crossing.window = GDK_WINDOW(g_object_ref(eventWindowOf(widget)));
  e->crossing.time = time;
  e->crossing.x = x;
  e->crossing.y = y;
  e->crossing.mode = GDK_CROSSING_NORMAL;
  e->crossing.detail = GDK_NOTIFY_NONLINEAR;
  gdk_event_set_device(e, pointer());
  put(e);
}

// The pointer grab of the widget's window was taken away (by another client or window).
inline void grabBroken(GtkWidget* widget) {
  GdkEvent* e = gdk_event_new(GDK_GRAB_BROKEN);
  e->grab_broken.window = GDK_WINDOW(g_object_ref(eventWindowOf(widget)));
  e->grab_broken.send_event = TRUE;
  e->grab_broken.keyboard = FALSE;
  e->grab_broken.implicit = TRUE;
  gdk_event_set_device(e, pointer());
  put(e);
}

inline void key(GtkWidget* toplevel, GdkEventType type, guint keyval, guint32 time, guint state = 0,
                bool isModifier = false) {
  GdkEvent* e = gdk_event_new(type);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  e->key.time = time;
  e->key.keyval = keyval;
  e->key.state = state;
  e->key.is_modifier = isModifier ? 1 : 0;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n) &&
      n > 0) {
    e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  put(e);
}

// Lets the main loop deliver everything queued so far: the X server has answered what was sent, every event in
// GDK's queue has been handed out (however slow the machine), then the loop runs a little for what they started.
inline void flush() {
  gdk_display_sync(gdk_display_get_default());
  // Bounded: a source that is always ready must not keep the test here.
  for (int i = 0; i < 1000 && gdk_events_pending(); ++i) g_main_context_iteration(nullptr, FALSE);
  appkit::Application::shared().runFor(0.05);
}

// The bar's menu under `title` opened as a click on the title opens it (the menu sets its items' states then), and
// closed again; false when it never showed.
inline bool openAndCloseMenu(GtkWidget* bar, GtkWidget* title) {
  gtk_menu_shell_select_item(GTK_MENU_SHELL(bar), title);
  GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title));
  const bool shown = menu && appkit::Application::shared().runUntil([&] { return gtk_widget_get_visible(menu); },
                                                                    testsupport::kWaitSeconds * testsupport::waitScale());
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
  flush();
  return shown;
}

// The deepest visible GDK window under a point (top-left origin) of `parent`: where the X server would
// deliver a click there. The point in that window's own coordinates comes back in localX, localY.
inline GdkWindow* windowAt(GdkWindow* parent, int x, int y, int* localX, int* localY) {
  for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
    GdkWindow* child = GDK_WINDOW(l->data);
    if (!gdk_window_is_visible(child)) continue;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    gdk_window_get_geometry(child, &cx, &cy, &cw, &ch);
    if (x >= cx && y >= cy && x < cx + cw && y < cy + ch) return windowAt(child, x - cx, y - cy, localX, localY);
  }
  *localX = x;
  *localY = y;
  return parent;
}

// A left click at a point of the toplevel's content (top-left origin), delivered to whatever lies there.
inline void clickAt(GtkWidget* toplevel, int x, int y, guint32 time) {
  int lx = 0, ly = 0;
  GdkWindow* target = windowAt(gtk_widget_get_window(toplevel), x, y, &lx, &ly);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->button.window = GDK_WINDOW(g_object_ref(target));
    e->button.time = time;
    e->button.x = lx;
    e->button.y = ly;
    e->button.button = 1;
    e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    gdk_event_set_device(e, pointer());
    put(e);
  }
  flush();
}

// A key pressed and released on the toplevel (it goes to the focus widget), then delivered.
inline void typeKey(GtkWidget* toplevel, guint keyval, guint32 time) {
  key(toplevel, GDK_KEY_PRESS, keyval, time);
  key(toplevel, GDK_KEY_RELEASE, keyval, time + 1);
  flush();
}

}  // namespace synth
