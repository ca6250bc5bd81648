#pragma once
// The queue of the input events the GL view does not turn into touches: stored as they arrive and replayed
// once per frame (after drawing) to priority-ordered mouse, keyboard and touch delegates.

#include <array>
#include <mutex>

#include "kits/appkit/Event.h"

namespace stage2d {

// The view methods whose events are queued, named as the view's responder methods.
enum class EventSelector {
  mouseDown, mouseUp, mouseMoved, mouseDragged,
  rightMouseDown, rightMouseDragged, rightMouseUp,
  otherMouseDown, otherMouseDragged, otherMouseUp,
  scrollWheel, mouseEntered, mouseExited,
  keyDown, keyUp, flagsChanged,
  touchesBeganWithEvent, touchesMovedWithEvent, touchesEndedWithEvent, touchesCancelledWithEvent,
};

// Delegate callbacks answer true to swallow the event; the defaults answer false (as if not implemented).
class CCMouseEventDelegate {
 public:
  virtual ~CCMouseEventDelegate() = default;
  virtual bool ccMouseDown(const appkit::Event&) { return false; }
  virtual bool ccMouseMoved(const appkit::Event&) { return false; }
  virtual bool ccMouseDragged(const appkit::Event&) { return false; }
  virtual bool ccMouseUp(const appkit::Event&) { return false; }
  virtual bool ccRightMouseDown(const appkit::Event&) { return false; }
  virtual bool ccRightMouseDragged(const appkit::Event&) { return false; }
  virtual bool ccRightMouseUp(const appkit::Event&) { return false; }
  virtual bool ccOtherMouseDown(const appkit::Event&) { return false; }
  virtual bool ccOtherMouseDragged(const appkit::Event&) { return false; }
  virtual bool ccOtherMouseUp(const appkit::Event&) { return false; }
  virtual bool ccScrollWheel(const appkit::Event&) { return false; }
  virtual bool ccMouseEntered(const appkit::Event&) { return false; }
  virtual bool ccMouseExited(const appkit::Event&) { return false; }
};

class CCKeyboardEventDelegate {
 public:
  virtual ~CCKeyboardEventDelegate() = default;
  virtual bool ccKeyUp(const appkit::Event&) { return false; }
  virtual bool ccKeyDown(const appkit::Event&) { return false; }
  virtual bool ccFlagsChanged(const appkit::Event&) { return false; }
};

class CCTouchEventDelegate {
 public:
  virtual ~CCTouchEventDelegate() = default;
  virtual bool ccTouchesBeganWithEvent(const appkit::Event&) { return false; }
  virtual bool ccTouchesMovedWithEvent(const appkit::Event&) { return false; }
  virtual bool ccTouchesEndedWithEvent(const appkit::Event&) { return false; }
  virtual bool ccTouchesCancelledWithEvent(const appkit::Event&) { return false; }
};

// Callback bits of each list.
enum : unsigned {
  kCCImplementsMouseDown = 0x1, kCCImplementsMouseMoved = 0x2, kCCImplementsMouseDragged = 0x4,
  kCCImplementsMouseUp = 0x8, kCCImplementsRightMouseDown = 0x10, kCCImplementsRightMouseDragged = 0x20,
  kCCImplementsRightMouseUp = 0x40, kCCImplementsOtherMouseDown = 0x80, kCCImplementsOtherMouseDragged = 0x100,
  kCCImplementsOtherMouseUp = 0x200, kCCImplementsScrollWheel = 0x400, kCCImplementsMouseEntered = 0x800,
  kCCImplementsMouseExited = 0x1000,
  kCCImplementsKeyUp = 0x1, kCCImplementsKeyDown = 0x2, kCCImplementsFlagsChanged = 0x4,
  kCCImplementsTouchesBegan = 0x2000, kCCImplementsTouchesMoved = 0x4000, kCCImplementsTouchesEnded = 0x8000,
  kCCImplementsTouchesCancelled = 0x10000,
  kCCImplementsAllMouse = 0x1FFF, kCCImplementsAllKeyboard = 0x7, kCCImplementsAllTouches = 0x1E000,
};

// One entry of a delegate list: doubly linked, the head's prev is the tail.
struct _listEntry {
  _listEntry* prev;
  _listEntry* next;
  void* delegate;
  int priority;
  unsigned int flags;
};

class CCEventDispatcher {
 public:
  static constexpr int QUEUE_EVENT_MAX = 128;

  static CCEventDispatcher* sharedDispatcher();

  bool dispatchEvents() const { return dispatchEvents_; }
  void setDispatchEvents(bool on) { dispatchEvents_ = on; }

  // Delegates are not owned: remove a delegate before destroying it. flags (optional) limit the callbacks
  // it receives; by default it receives all of its list.
  void addMouseDelegate(CCMouseEventDelegate* delegate, int priority, unsigned flags = kCCImplementsAllMouse);
  void addKeyboardDelegate(CCKeyboardEventDelegate* delegate, int priority,
                           unsigned flags = kCCImplementsAllKeyboard);
  void addTouchDelegate(CCTouchEventDelegate* delegate, int priority, unsigned flags = kCCImplementsAllTouches);
  void removeMouseDelegate(CCMouseEventDelegate* delegate);
  void removeKeyboardDelegate(CCKeyboardEventDelegate* delegate);
  void removeTouchDelegate(CCTouchEventDelegate* delegate);
  void removeAllMouseDelegates();
  void removeAllKeyboardDelegates();
  void removeAllTouchDelegates();

  // Delivers one event to its list now.
  void dispatch(EventSelector selector, const appkit::Event& event);
  // Stores a copy for the next dispatchQueuedEvents. A full queue drops the event (logged once until the next
  // drain). Safe from any thread.
  void queueEvent(const appkit::Event& event, EventSelector selector);
  // Replays the stored events in arrival order, then empties the queue.
  void dispatchQueuedEvents();
  int queuedEventCount();

 private:
  CCEventDispatcher() = default;
  void addDelegate(void* delegate, int priority, unsigned flags, _listEntry** list);
  void removeDelegate(void* delegate, _listEntry** list);
  void removeAllDelegates(_listEntry** list);

  bool dispatchEvents_ = true;
  _listEntry* keyboardDelegates_ = nullptr;
  _listEntry* mouseDelegates_ = nullptr;
  _listEntry* touchDelegates_ = nullptr;

  struct QueuedEvent {
    EventSelector selector;
    appkit::Event event;
  };
  std::recursive_mutex queueLock_;
  std::array<QueuedEvent, QUEUE_EVENT_MAX> eventQueue_;
  int eventQueueCount_ = 0;
  bool overflowLogged_ = false;
};

}  // namespace stage2d
