#pragma once
// Feeds synthesized toolkit events through GDK's own queue, so they travel the normal delivery path
// (event window -> widget signals -> view) exactly as events from the X server do.

#include <gtk/gtk.h>

#include "kits/appkit/Application.h"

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

inline void put(GdkEvent* e) {
  gdk_display_put_event(gdk_display_get_default(), e);
  gdk_event_free(e);
}

// Button press or release at widget-relative (x, y), top-left origin.
inline void button(GtkWidget* widget, GdkEventType type, guint button, double x, double y, guint32 time,
                   guint state = 0) {
  GdkEvent* e = gdk_event_new(type);
  GdkWindow* w = eventWindowOf(widget);
  e->button.window = GDK_WINDOW(g_object_ref(w));
  e->button.time = time;
  e->button.x = x;
  e->button.y = y;
  e->button.button = button;
  e->button.state = state;
  gdk_event_set_device(e, pointer());
  put(e);
}

inline void motion(GtkWidget* widget, double x, double y, guint32 time, guint state) {
  GdkEvent* e = gdk_event_new(GDK_MOTION_NOTIFY);
  GdkWindow* w = eventWindowOf(widget);
  e->motion.window = GDK_WINDOW(g_object_ref(w));
  e->motion.time = time;
  e->motion.x = x;
  e->motion.y = y;
  e->motion.state = state;
  gdk_event_set_device(e, pointer());
  put(e);
}

inline void focusOut(GtkWidget* toplevel) {
  GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
  e->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  e->focus_change.in = FALSE;
  e->focus_change.send_event = TRUE;
  put(e);
}

inline void key(GtkWidget* toplevel, GdkEventType type, guint keyval, guint32 time) {
  GdkEvent* e = gdk_event_new(type);
  e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  e->key.time = time;
  e->key.keyval = keyval;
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

// Lets the main loop deliver everything queued so far.
inline void flush() {
  gdk_display_flush(gdk_display_get_default());
  appkit::Application::shared().runFor(0.05);
}

}  // namespace synth
