/*
 * Passes mouse and scroll events along a chain of responders: each default handler calls the same
 * method on the next one, and an event that reaches the end is dropped. Presses also leave their
 * number behind, which decides whether a later cancel follows them.
 */
#include "kits/appkit/Responder.h"

namespace appkit {

Responder* Responder::nextResponder() const { return next_ ? next_ : defaultNextResponder(); }

void Responder::handOn(void (Responder::*method)(const Event&), const Event& e) {
  // The next responder first turns the event into its own form through received().
  if (Responder* next = nextResponder()) (next->*method)(next->received(e));
}

void Responder::handOnPress(void (Responder::*method)(const Event&), const Event& e) {
  // Noted before the call, so a cancel arriving while the press is still being handled finds it.
  handedOnPress_ = e.eventNumber;
  handOn(method, e);
}

void Responder::mouseDown(const Event& e) { handOnPress(&Responder::mouseDown, e); }
void Responder::mouseDragged(const Event& e) { handOn(&Responder::mouseDragged, e); }
void Responder::mouseUp(const Event& e) { handOn(&Responder::mouseUp, e); }
void Responder::rightMouseDown(const Event& e) { handOnPress(&Responder::rightMouseDown, e); }
void Responder::rightMouseDragged(const Event& e) { handOn(&Responder::rightMouseDragged, e); }
void Responder::rightMouseUp(const Event& e) { handOn(&Responder::rightMouseUp, e); }
void Responder::otherMouseDown(const Event& e) { handOnPress(&Responder::otherMouseDown, e); }
void Responder::otherMouseDragged(const Event& e) { handOn(&Responder::otherMouseDragged, e); }
void Responder::otherMouseUp(const Event& e) { handOn(&Responder::otherMouseUp, e); }
void Responder::mouseMoved(const Event& e) { handOn(&Responder::mouseMoved, e); }
void Responder::scrollWheel(const Event& e) { handOn(&Responder::scrollWheel, e); }

void Responder::mouseCancelled(const Event& e) {
  // With press 7 handed on, cancel 7 follows it and cancel 8 stops here; 0 never matches.
  if (e.eventNumber != 0 && e.eventNumber == handedOnPress_) handOn(&Responder::mouseCancelled, e);
}

}  // namespace appkit
