#pragma once
// A view over a GTK widget (the stand-in for NSView with its responder methods). Event locations are
// reported with a bottom-left origin, as AppKit views expect.

#include <memory>

#include "kits/appkit/Event.h"
#include "kits/appkit/Geometry.h"

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace appkit {

class Window;

class View {
 public:
  // Takes a reference to the widget; events of eventWidget (the widget itself when null) reach the handlers.
  explicit View(GtkWidget* widget, GtkWidget* eventWidget = nullptr);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  GtkWidget* widget() const { return widget_; }
  GtkWidget* eventWidget() const { return eventWidget_; }
  // The window the view is in (null when none), set by Window::setContentView.
  Window* window() const { return window_; }

  Rect bounds() const;  // (0, 0, allocated width, allocated height)
  void setNeedsDisplay();
  // Gives the event widget the keyboard focus (within its window).
  void makeFirstResponder();
  // Takes the view out of whatever holds it: its window (which is left without content) or its parent
  // widget. The view itself stays alive.
  void removeFromSuperview();
  void setAcceptsMouseMovedEvents(bool on) { acceptsMouseMoved_ = on; }

  // Ends the current press, if any, with a MouseCancelled event; later motion and the release of that press
  // are ignored. Called when focus is lost, the grab breaks or the view goes away.
  void cancelActivePress();
  bool hasActivePress() const { return pressButton_ >= 0; }

  // Responder methods; the defaults do nothing.
  virtual void mouseDown(const Event&) {}
  virtual void mouseDragged(const Event&) {}
  virtual void mouseUp(const Event&) {}
  virtual void rightMouseDown(const Event&) {}
  virtual void rightMouseDragged(const Event&) {}
  virtual void rightMouseUp(const Event&) {}
  virtual void otherMouseDown(const Event&) {}
  virtual void otherMouseDragged(const Event&) {}
  virtual void otherMouseUp(const Event&) {}
  virtual void mouseMoved(const Event&) {}
  virtual void mouseEntered(const Event&) {}
  virtual void mouseExited(const Event&) {}
  virtual void scrollWheel(const Event&) {}
  virtual void keyDown(const Event&) {}
  virtual void keyUp(const Event&) {}
  virtual void flagsChanged(const Event&) {}
  virtual void mouseCancelled(const Event&) {}

  // Converts a toolkit event on the event widget and sends it to the matching responder method; returns
  // true when it was one of ours. Public so that tests and containers can forward events.
  bool handleGdkEvent(GdkEvent* event);

 private:
  friend class Window;
  void dispatch(const Event& e);
  Event makePointerEvent(EventType type, double x, double y, unsigned state, unsigned time);

  GtkWidget* widget_;
  GtkWidget* eventWidget_;
  Window* window_ = nullptr;
  bool acceptsMouseMoved_ = true;
  int pressButton_ = -1;  // 0 left, 1 right, 2.. others; -1 none
  long pressNumber_ = 0;
  Point lastLocation_;
  Point lastWindowLocation_;
  unsigned lastTime_ = 0;
  int clickCount_ = 0;
  int lastClickButton_ = -1;
  unsigned lastClickTime_ = 0;
  Point lastClickLocation_;
  unsigned lastKeyDown_ = 0;
  unsigned long handlerIds_[12] = {};
};

}  // namespace appkit
