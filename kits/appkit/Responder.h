#pragma once
// The responder chain (the stand-in for NSResponder): mouse and scroll events a responder does not take are
// handed on, unchanged, to its next responder. A view's next responder is its superview unless one was set;
// the view at the top of a tree may name another responder (the plug-in's overlay hands what it does not take
// to the OpenGL view under it). Keys are not handed on here: the toolkit already passes them up the widget tree.

#include "kits/appkit/Event.h"

namespace appkit {

class Responder {
 public:
  Responder() = default;
  virtual ~Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // The explicitly set next responder, or the default one (a view's superview). Not owned.
  Responder* nextResponder() const;
  // Null goes back to the default.
  void setNextResponder(Responder* next) { next_ = next; }

  // The defaults hand the event on to the next responder (nothing happens without one).
  virtual void mouseDown(const Event& e);
  virtual void mouseDragged(const Event& e);
  virtual void mouseUp(const Event& e);
  virtual void rightMouseDown(const Event& e);
  virtual void rightMouseDragged(const Event& e);
  virtual void rightMouseUp(const Event& e);
  virtual void otherMouseDown(const Event& e);
  virtual void otherMouseDragged(const Event& e);
  virtual void otherMouseUp(const Event& e);
  virtual void mouseMoved(const Event& e);
  virtual void scrollWheel(const Event& e);
  // Handed on only for a press whose down this responder handed on: a responder that took the press
  // itself ends it itself.
  virtual void mouseCancelled(const Event& e);

  // The defaults do nothing.
  virtual void mouseEntered(const Event&) {}
  virtual void mouseExited(const Event&) {}
  virtual void keyDown(const Event&) {}
  virtual void keyUp(const Event&) {}
  virtual void flagsChanged(const Event&) {}

 protected:
  virtual Responder* defaultNextResponder() const { return nullptr; }
  // The event as this responder sees it when another hands it on (a view recomputes the location in its own
  // coordinates from the window location).
  virtual Event received(const Event& e) const { return e; }

 private:
  void handOn(void (Responder::*method)(const Event&), const Event& e);
  void handOnPress(void (Responder::*method)(const Event&), const Event& e);

  Responder* next_ = nullptr;
  long handedOnPress_ = 0;  // the event number of the last press handed on
};

}  // namespace appkit
