/*
 * Turns GTK events on a view's event widget into events with AppKit's button numbers and
 * bottom-left origin, and calls the matching responder method. The signals arrive in onEvent,
 * handleGdkEvent builds the event and updates the view's state, and dispatch picks the method. One
 * press is followed at a time: pressButton_ is set by the button press, decides whether later
 * motion is a drag, and is cleared by the release or by cancelActivePress. The constructors take a
 * reference to both widgets, and the destructor undoes handlers and tree links before it drops
 * them.
 */
#include "kits/appkit/View.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "kits/appkit/KeyCodes.h"
#include "kits/appkit/Trace.h"
#include "kits/appkit/ViewWidget.h"
#include "kits/appkit/Window.h"

namespace appkit {

namespace {

// GDK merges the moves that wait in its queue into the last one; a view follows a stroke, so a quick drag
// while the main loop is busy would lose its corners. Every window the widget takes its events on keeps them.
void keepEveryMove(GtkWidget* widget, gpointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  // A widget has no window before it is realized; connectEvents runs this again at that moment.
  if (!window) return;
  // GDK keeps the owning widget as a window's user data. A widget without a window of its own gets
  // its parent's here, whose children also include windows of its siblings, so each window is
  // checked before its setting is changed.
  auto owned = [widget](GdkWindow* w) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(w, &owner);
    return owner == widget;
  };
  if (owned(window)) gdk_window_set_event_compression(window, FALSE);
  for (GList* l = gdk_window_peek_children(window); l; l = l->next) {
    if (owned(GDK_WINDOW(l->data))) gdk_window_set_event_compression(GDK_WINDOW(l->data), FALSE);
  }
}

// Shared by the views, so two presses get different numbers even on different views. Counting
// starts at 1, while a view's pressNumber_ is 0 until its first press.
std::atomic<long> g_nextEventNumber{1};

// Maps GDK's modifier bits to the kit's: Alt (Mod1) becomes Option, and Super, Meta or Mod4
// becomes Command. Bits not tested here, such as held mouse buttons, are dropped.
unsigned modifiersOf(unsigned state) {
  unsigned m = 0;
  if (state & GDK_SHIFT_MASK) m |= kModifierShift;
  if (state & GDK_CONTROL_MASK) m |= kModifierControl;
  if (state & GDK_MOD1_MASK) m |= kModifierOption;
  if (state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_MOD4_MASK)) m |= kModifierCommand;
  if (state & GDK_LOCK_MASK) m |= kModifierCapsLock;
  return m;
}

// GDK numbers buttons 1 left, 2 middle, 3 right; AppKit 0 left, 1 right, 2 middle.
int buttonNumberOf(guint gdkButton) {
  switch (gdkButton) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 1;
    // Further buttons only shift to a count from 0: GDK's 8 becomes 7.
    default: return static_cast<int>(gdkButton) - 1;
  }
}

// The event type of a pointer event by button number: left, right, or any other button.
EventType byButton(int button, EventType left, EventType right, EventType other) {
  return button == 0 ? left : button == 1 ? right : other;
}

// The pen pressure the event carries; 1 for devices without a pressure axis.
float pressureOf(GdkEvent* event) {
  double pressure = 1;
  return gdk_event_get_axis(event, GDK_AXIS_PRESSURE, &pressure) ? static_cast<float>(pressure) : 1.0f;
}

// TRUE ends the signal's emission, so the widget's own default handling is skipped; FALSE lets GTK
// carry on with it.
gboolean onEvent(GtkWidget*, GdkEvent* event, gpointer data) {
  return static_cast<View*>(data)->handleGdkEvent(event) ? TRUE : FALSE;
}

// A widget that is no longer on screen may not get the release, so the press ends here.
void onUnmap(GtkWidget*, gpointer data) { static_cast<View*>(data)->cancelActivePress(); }

}  // namespace

View::View(const Rect& frame) : widget_(newViewWidget(this)), eventWidget_(widget_), frame_(frame), hasFrame_(true) {
  // Takes over the floating reference of a new widget. The second reference is taken even though
  // both pointers name the same widget, so the destructor can drop both without telling the cases
  // apart.
  g_object_ref_sink(widget_);
  g_object_ref(eventWidget_);
  // Plain views take the mouse, not the keyboard: a press on an overlay must not take the keys from the view
  // under it.
  connectEvents();
  // Must follow connectEvents, which turns focus on.
  gtk_widget_set_can_focus(eventWidget_, FALSE);
  gtk_widget_show(widget_);
}

// hasFrame_ stays false here, so frame() reports the allocated size until a frame is set or
// addSubview records one.
View::View(GtkWidget* widget, GtkWidget* eventWidget)
    : widget_(widget), eventWidget_(eventWidget ? eventWidget : widget) {
  g_object_ref_sink(widget_);
  g_object_ref(eventWidget_);
  connectEvents();
}

// Only the link from widget to view is stored. No handler is connected, so handlerIds_ stays all
// zero and the destructor has none to disconnect.
View::View(GtkWidget* widget, ToolkitInput) : widget_(widget), eventWidget_(widget) {
  g_object_ref_sink(widget_);
  g_object_ref(eventWidget_);
  g_object_set_data(G_OBJECT(widget_), "appkit-view", this);
}

void View::connectEvents() {
  g_object_set_data(G_OBJECT(widget_), "appkit-view", this);
  // GTK delivers only the events asked for. With the smooth scroll mask, devices that support it
  // send fractional deltas instead of whole steps.
  gtk_widget_add_events(eventWidget_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                          GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                          GDK_KEY_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK |
                                          GDK_FOCUS_CHANGE_MASK);
  gtk_widget_set_can_focus(eventWidget_, TRUE);
  const char* signals[] = {"button-press-event", "button-release-event", "motion-notify-event",
                           "scroll-event",       "key-press-event",      "key-release-event",
                           "enter-notify-event", "leave-notify-event",   "focus-out-event",
                           "grab-broken-event"};
  int n = 0;
  // The ten signals here plus unmap and realize fill the twelve slots of handlerIds_ exactly;
  // connecting one more needs a larger array.
  for (const char* s : signals) handlerIds_[n++] = g_signal_connect(eventWidget_, s, G_CALLBACK(onEvent), this);
  handlerIds_[n++] = g_signal_connect(eventWidget_, "unmap", G_CALLBACK(onUnmap), this);
  // The GDK windows exist only after the widget's realize has run, and are made anew each time it
  // is realized again. The data is null, so only the stored id can disconnect this handler; a
  // disconnect by this object as data would miss it.
  handlerIds_[n++] = g_signal_connect_after(eventWidget_, "realize", G_CALLBACK(keepEveryMove), nullptr);
  if (gtk_widget_get_realized(eventWidget_)) keepEveryMove(eventWidget_, nullptr);
}

View::~View() {
  // A destroyed widget (its window went first) has dropped its handlers already.
  for (unsigned long id : handlerIds_) {
    // A subclass may have disconnected everything it and this view connected with this object as data.
    if (id && g_signal_handler_is_connected(eventWidget_, id)) g_signal_handler_disconnect(eventWidget_, id);
  }
  // The drop handlers have no stored ids, but they were connected with this object as data.
  if (dropRegistered_) g_signal_handlers_disconnect_by_data(widget_, this);
  for (View* child : subviews_) {
    // The child may outlive this view, so its upward link is cut before its widget is taken out.
    child->superview_ = nullptr;
    // The children's widgets are their views' own: they must not go down with this view's widget.
    if (gtk_widget_get_parent(child->widget_) == widget_) gtk_container_remove(GTK_CONTAINER(widget_), child->widget_);
  }
  subviews_.clear();
  if (superview_) removeFromSuperview();
  forgetView(widget_);
  // These come last because the steps above still use both widgets.
  g_object_unref(eventWidget_);
  g_object_unref(widget_);
}

void View::setNeedsDisplay() { gtk_widget_queue_draw(widget_); }

// GTK gives focus only to widgets that can take it, so this does nothing for a plain view whose
// focus is still turned off.
void View::makeFirstResponder() { gtk_widget_grab_focus(eventWidget_); }

// Takes a point with the event widget's top-left origin and a time in milliseconds. With a height
// of 100, y = 30 becomes 70, and a time of 1500 becomes 1.5 seconds.
Event View::makePointerEvent(EventType type, double x, double y, unsigned state, unsigned time) {
  Event e;
  e.type = type;
  e.timestamp = time / 1000.0;
  e.modifierFlags = modifiersOf(state);
  const double h = gtk_widget_get_allocated_height(eventWidget_);
  e.locationInView = Point{x, h - y};
  GtkWidget* top = gtk_widget_get_toplevel(eventWidget_);
  int wx = static_cast<int>(std::floor(x)), wy = static_cast<int>(std::floor(y));
  // The toplevel is the topmost ancestor even when that is no window, hence the second test. The
  // widget's origin is translated rather than the point, because GTK works in whole pixels here
  // and the point's fraction would be lost. For a widget at (20, 10) in a window 300 high, (5.5,
  // 30) becomes (25.5, 260).
  if (top && gtk_widget_is_toplevel(top) &&
      gtk_widget_translate_coordinates(eventWidget_, top, 0, 0, &wx, &wy)) {
    e.locationInWindow = Point{x + wx, gtk_widget_get_allocated_height(top) - (y + wy)};
  } else {
    e.locationInWindow = e.locationInView;
  }
  return e;
}

bool View::handleGdkEvent(GdkEvent* event) {
  double lx = 0, ly = 0;
  // Stays (0, 0) for events without coordinates, such as keys and focus changes.
  localPoint(event, &lx, &ly);
  switch (event->type) {
    case GDK_BUTTON_PRESS: {
      const GdkEventButton& b = event->button;
      const int button = buttonNumberOf(b.button);
      if (pressButton_ >= 0) return true;  // a second button during a press: the first press owns the pointer
      // The focus moves before the mouse-down handler runs, so that handler can still move it
      // elsewhere.
      if (gtk_widget_get_can_focus(eventWidget_) && !gtk_widget_has_focus(eventWidget_)) {
        gtk_widget_grab_focus(eventWidget_);
      }
      EventType t =
          byButton(button, EventType::LeftMouseDown, EventType::RightMouseDown, EventType::OtherMouseDown);
      Event e = makePointerEvent(t, lx, ly, b.state, b.time);
      e.buttonNumber = button;
      // Click counting with the toolkit's double-click time and distance.
      int dblTime = 400, dblDist = 5;
      if (GtkSettings* s = gtk_settings_get_default()) {
        g_object_get(s, "gtk-double-click-time", &dblTime, "gtk-double-click-distance", &dblDist, nullptr);
      }
      // Time and distance are measured from the previous press, not from the first of the series.
      // With a limit of 400 ms, presses on one spot at 1000, 1300 and 1600 count 1, 2, 3, and one
      // at 2100 starts again at 1. The unsigned difference stays right when the millisecond clock
      // wraps round.
      const bool chained = lastClickButton_ == button && b.time - lastClickTime_ <= static_cast<unsigned>(dblTime) &&
                           std::abs(e.locationInView.x - lastClickLocation_.x) <= dblDist &&
                           std::abs(e.locationInView.y - lastClickLocation_.y) <= dblDist;
      clickCount_ = chained ? clickCount_ + 1 : 1;
      lastClickButton_ = button;
      lastClickTime_ = b.time;
      lastClickLocation_ = e.locationInView;
      e.clickCount = clickCount_;
      e.pressure = pressureOf(event);
      // The press is recorded before dispatch, so a handler that removes or hides the view finds
      // it active and cancels it.
      pressButton_ = button;
      pressNumber_ = g_nextEventNumber++;
      e.eventNumber = pressNumber_;
      // Kept for events that have no position of their own: a cancelled press and keys.
      lastLocation_ = e.locationInView;
      lastWindowLocation_ = e.locationInWindow;
      // The X server's time of the event (milliseconds): how long input waited before the program took it.
      traceMark("pointer-press", b.time);
      dispatch(e);
      return true;
    }
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      return true;  // counted on the presses themselves
    case GDK_BUTTON_RELEASE: {
      const GdkEventButton& b = event->button;
      const int button = buttonNumberOf(b.button);
      if (button != pressButton_) return true;  // a cancelled press, or another button
      EventType t = byButton(button, EventType::LeftMouseUp, EventType::RightMouseUp, EventType::OtherMouseUp);
      Event e = makePointerEvent(t, lx, ly, b.state, b.time);
      e.buttonNumber = button;
      // The release repeats the press's click count and event number, so a handler can pair the
      // two.
      e.clickCount = clickCount_;
      e.eventNumber = pressNumber_;
      // Cleared before dispatch: a mouseUp that removes the view must not cause a MouseCancelled
      // for a finished press.
      pressButton_ = -1;
      dispatch(e);
      return true;
    }
    case GDK_MOTION_NOTIFY: {
      const GdkEventMotion& m = event->motion;
      if (pressButton_ >= 0) {
        // The button comes from the recorded press, not from the motion's state, so other buttons
        // held down do not change the drag's type.
        EventType t = byButton(pressButton_, EventType::LeftMouseDragged, EventType::RightMouseDragged,
                               EventType::OtherMouseDragged);
        Event e = makePointerEvent(t, lx, ly, m.state, m.time);
        e.buttonNumber = pressButton_;
        e.eventNumber = pressNumber_;
        e.pressure = pressureOf(event);
        lastLocation_ = e.locationInView;
        lastWindowLocation_ = e.locationInWindow;
        traceMark("pointer-drag", m.time);
        dispatch(e);
      } else if (!(m.state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) && acceptsMouseMoved_) {
        // Reached only with none of the first three buttons down, so motion after a cancelled
        // press is not reported as a plain move while its button is still held.
        Event e = makePointerEvent(EventType::MouseMoved, lx, ly, m.state, m.time);
        // Areas hear of entering or leaving before the view hears of the move.
        if (!tracking_.empty()) updateTracking(e, false);
        dispatch(e);
      } else if (!tracking_.empty()) {
        // Without a move to report, the areas still follow the pointer. During an active press
        // they are not updated.
        updateTracking(makePointerEvent(EventType::MouseMoved, lx, ly, m.state, m.time), false);
      }
      return true;
    }
    case GDK_SCROLL: {
      const GdkEventScroll& s = event->scroll;
      Event e = makePointerEvent(EventType::ScrollWheel, lx, ly, s.state, s.time);
      switch (s.direction) {
        case GDK_SCROLL_UP: e.deltaY = 1; break;
        case GDK_SCROLL_DOWN: e.deltaY = -1; break;
        case GDK_SCROLL_LEFT: e.deltaX = 1; break;
        case GDK_SCROLL_RIGHT: e.deltaX = -1; break;
        case GDK_SCROLL_SMOOTH: {
          // GDK counts down and right as positive, the events here up and left: a delta_y of 1.5
          // becomes -1.5, the same sign as a step down.
          e.deltaX = -s.delta_x;
          e.deltaY = -s.delta_y;
          GdkDevice* dev = gdk_event_get_source_device(event);
          // A mouse wheel can send smooth events too but still moves in notches. A source other
          // than a mouse, or an unknown one, counts as precise.
          e.hasPreciseScrollingDeltas = !dev || gdk_device_get_source(dev) != GDK_SOURCE_MOUSE;
          break;
        }
      }
      dispatch(e);
      return true;
    }
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: {
      const GdkEventKey& k = event->key;
      Event e;
      e.timestamp = k.time / 1000.0;
      e.keyval = k.keyval;
      e.keyCode = keyCodeForKeyval(k.keyval);
      e.modifierFlags = modifiersOf(k.state);
      // Keys carry the point of the last press or drag; plain moves do not update it.
      e.locationInView = lastLocation_;
      e.locationInWindow = lastWindowLocation_;
      if (k.is_modifier) {
        e.type = EventType::FlagsChanged;
      } else {
        e.type = event->type == GDK_KEY_PRESS ? EventType::KeyDown : EventType::KeyUp;
        gunichar ch = gdk_keyval_to_unicode(k.keyval);
        // Keys without a character, such as the arrows, give 0 and leave characters empty.
        if (ch) {
          // A character takes at most six bytes and the function adds no terminator; the zeroed
          // buffer supplies it.
          char buf[8] = {};
          g_unichar_to_utf8(ch, buf);
          e.characters = buf;
        }
        // A press while the same key is already down is an auto-repeat.
        e.isARepeat = event->type == GDK_KEY_PRESS && lastKeyDown_ == k.keyval;
        // Only the latest key is remembered: A, A marks the second as a repeat, while A, B, A
        // marks none.
        lastKeyDown_ = event->type == GDK_KEY_PRESS ? k.keyval : 0;
      }
      dispatch(e);
      return false;  // keys go on to the window, as AppKit passes them up the responder chain
    }
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY: {
      const GdkEventCrossing& c = event->crossing;
      // Starting or ending a grab also sends crossings, although the pointer has not moved.
      if (c.mode != GDK_CROSSING_NORMAL) return false;
      const bool entered = event->type == GDK_ENTER_NOTIFY;
      Event e = makePointerEvent(entered ? EventType::MouseEntered : EventType::MouseExited, lx, ly, c.state, c.time);
      if (tracking_.empty()) {
        dispatch(e);
      } else if (c.detail != GDK_NOTIFY_INFERIOR) {
        // Moving onto a subview's window is not leaving the view, as a tracking area covers its subviews.
        updateTracking(e, !entered);
      }
      return false;
    }
    case GDK_FOCUS_CHANGE:
      if (!event->focus_change.in) cancelActivePress();
      return false;
    case GDK_GRAB_BROKEN:
      // Something else has taken the pointer, so the release may not arrive here.
      cancelActivePress();
      return false;
    default:
      return false;
  }
}

// Builds the event from the stored press, as there is no GDK event to read. pressButton_ is
// cleared before dispatch, so a second call, even from within mouseCancelled, does nothing, and
// the late release no longer matches and is swallowed.
void View::cancelActivePress() {
  if (pressButton_ < 0) return;
  Event e;
  e.type = EventType::MouseCancelled;
  e.buttonNumber = pressButton_;
  e.eventNumber = pressNumber_;
  e.locationInView = lastLocation_;
  e.locationInWindow = lastWindowLocation_;
  e.clickCount = clickCount_;
  pressButton_ = -1;
  lastKeyDown_ = 0;
  dispatch(e);
}

// The methods are virtual, so a subclass's override gets the event. A type without a case here is
// dropped.
void View::dispatch(const Event& e) {
  switch (e.type) {
    case EventType::LeftMouseDown: mouseDown(e); break;
    case EventType::LeftMouseDragged: mouseDragged(e); break;
    case EventType::LeftMouseUp: mouseUp(e); break;
    case EventType::RightMouseDown: rightMouseDown(e); break;
    case EventType::RightMouseDragged: rightMouseDragged(e); break;
    case EventType::RightMouseUp: rightMouseUp(e); break;
    case EventType::OtherMouseDown: otherMouseDown(e); break;
    case EventType::OtherMouseDragged: otherMouseDragged(e); break;
    case EventType::OtherMouseUp: otherMouseUp(e); break;
    case EventType::MouseMoved: mouseMoved(e); break;
    case EventType::MouseEntered: mouseEntered(e); break;
    case EventType::MouseExited: mouseExited(e); break;
    case EventType::ScrollWheel: scrollWheel(e); break;
    case EventType::KeyDown: keyDown(e); break;
    case EventType::KeyUp: keyUp(e); break;
    case EventType::FlagsChanged: flagsChanged(e); break;
    case EventType::MouseCancelled: mouseCancelled(e); break;
  }
}

}  // namespace appkit
