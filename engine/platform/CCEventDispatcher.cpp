/*
 * Delivers input events to delegates held in three priority-ordered lists, either at once or from
 * a bounded queue. Queued events are copied under a lock and later replayed through the same
 * dispatch that direct callers use. There a selector picks the list and the callback bit, and
 * entries are tried in order until one swallows the event. The queue lock does not guard the
 * delegate lists, so changes to them have to stay on the dispatching thread.
 */
#include "engine/platform/CCEventDispatcher.h"

#include <cstdlib>
#include <vector>

#include "engine/platform/CCCommon.h"

namespace stage2d {

namespace {

std::mutex& singletonLock() {
  static std::mutex m;
  return m;
}

enum class ListKind { Mouse, Keyboard, Touch };

// The bit has a meaning only together with its list: 0x1 is mouse-down in the mouse list but
// key-up in the keyboard list.
struct Route {
  ListKind list;
  unsigned bit;
};

Route routeOf(EventSelector s) {
  switch (s) {
    case EventSelector::mouseDown: return {ListKind::Mouse, kCCImplementsMouseDown};
    case EventSelector::mouseMoved: return {ListKind::Mouse, kCCImplementsMouseMoved};
    case EventSelector::mouseDragged: return {ListKind::Mouse, kCCImplementsMouseDragged};
    case EventSelector::mouseUp: return {ListKind::Mouse, kCCImplementsMouseUp};
    case EventSelector::rightMouseDown: return {ListKind::Mouse, kCCImplementsRightMouseDown};
    case EventSelector::rightMouseDragged: return {ListKind::Mouse, kCCImplementsRightMouseDragged};
    case EventSelector::rightMouseUp: return {ListKind::Mouse, kCCImplementsRightMouseUp};
    case EventSelector::otherMouseDown: return {ListKind::Mouse, kCCImplementsOtherMouseDown};
    case EventSelector::otherMouseDragged: return {ListKind::Mouse, kCCImplementsOtherMouseDragged};
    case EventSelector::otherMouseUp: return {ListKind::Mouse, kCCImplementsOtherMouseUp};
    case EventSelector::scrollWheel: return {ListKind::Mouse, kCCImplementsScrollWheel};
    case EventSelector::mouseEntered: return {ListKind::Mouse, kCCImplementsMouseEntered};
    case EventSelector::mouseExited: return {ListKind::Mouse, kCCImplementsMouseExited};
    case EventSelector::keyUp: return {ListKind::Keyboard, kCCImplementsKeyUp};
    case EventSelector::keyDown: return {ListKind::Keyboard, kCCImplementsKeyDown};
    case EventSelector::flagsChanged: return {ListKind::Keyboard, kCCImplementsFlagsChanged};
    case EventSelector::touchesBeganWithEvent: return {ListKind::Touch, kCCImplementsTouchesBegan};
    case EventSelector::touchesMovedWithEvent: return {ListKind::Touch, kCCImplementsTouchesMoved};
    case EventSelector::touchesEndedWithEvent: return {ListKind::Touch, kCCImplementsTouchesEnded};
    case EventSelector::touchesCancelledWithEvent: return {ListKind::Touch, kCCImplementsTouchesCancelled};
  }
  // Bit 0 matches no entry's flags, so a value outside the enumeration reaches nobody.
  return {ListKind::Mouse, 0};
}

// Turns the untyped list pointer back into its delegate class. Only the pointer that fits the
// selector's list is used, so these cases must group selectors exactly as routeOf does; a mismatch
// would call through the wrong class.
bool call(EventSelector s, void* delegate, const appkit::Event& e) {
  auto* m = static_cast<CCMouseEventDelegate*>(delegate);
  auto* k = static_cast<CCKeyboardEventDelegate*>(delegate);
  auto* t = static_cast<CCTouchEventDelegate*>(delegate);
  switch (s) {
    case EventSelector::mouseDown: return m->ccMouseDown(e);
    case EventSelector::mouseMoved: return m->ccMouseMoved(e);
    case EventSelector::mouseDragged: return m->ccMouseDragged(e);
    case EventSelector::mouseUp: return m->ccMouseUp(e);
    case EventSelector::rightMouseDown: return m->ccRightMouseDown(e);
    case EventSelector::rightMouseDragged: return m->ccRightMouseDragged(e);
    case EventSelector::rightMouseUp: return m->ccRightMouseUp(e);
    case EventSelector::otherMouseDown: return m->ccOtherMouseDown(e);
    case EventSelector::otherMouseDragged: return m->ccOtherMouseDragged(e);
    case EventSelector::otherMouseUp: return m->ccOtherMouseUp(e);
    case EventSelector::scrollWheel: return m->ccScrollWheel(e);
    case EventSelector::mouseEntered: return m->ccMouseEntered(e);
    case EventSelector::mouseExited: return m->ccMouseExited(e);
    case EventSelector::keyUp: return k->ccKeyUp(e);
    case EventSelector::keyDown: return k->ccKeyDown(e);
    case EventSelector::flagsChanged: return k->ccFlagsChanged(e);
    case EventSelector::touchesBeganWithEvent: return t->ccTouchesBeganWithEvent(e);
    case EventSelector::touchesMovedWithEvent: return t->ccTouchesMovedWithEvent(e);
    case EventSelector::touchesEndedWithEvent: return t->ccTouchesEndedWithEvent(e);
    case EventSelector::touchesCancelledWithEvent: return t->ccTouchesCancelledWithEvent(e);
  }
  return false;
}

}  // namespace

CCEventDispatcher* CCEventDispatcher::sharedDispatcher() {
  static CCEventDispatcher* instance = nullptr;
  // Held for every lookup, so two threads asking first at the same time get the same instance,
  // which is never destroyed.
  std::lock_guard<std::mutex> lock(singletonLock());
  if (!instance) instance = new CCEventDispatcher();
  return instance;
}

// Inserts in ascending priority, so lower numbers are served first: adding priority 0 to a list of
// 0, 0, 5 makes it third. Duplicates are not looked for, and the same delegate added twice is
// called twice. If the allocation fails, nothing is added.
void CCEventDispatcher::addDelegate(void* delegate, int priority, unsigned flags, _listEntry** list) {
  auto* entry = static_cast<_listEntry*>(malloc(sizeof(_listEntry)));
  if (!entry) return;
  entry->delegate = delegate;
  entry->priority = priority;
  entry->flags = flags;
  entry->next = nullptr;
  // Before the first entry of a strictly greater priority; equal priorities keep their order.
  _listEntry* at = *list;
  while (at && at->priority <= priority) at = at->next;
  if (!*list) {
    // A lone entry is its own tail, which keeps the head's prev valid for the next append.
    entry->prev = entry;
    *list = entry;
  } else if (!at) {
    // The head's prev reaches the tail without another walk, and must then name the new entry.
    _listEntry* tail = (*list)->prev;
    tail->next = entry;
    entry->prev = tail;
    (*list)->prev = entry;
  } else if (at == *list) {
    entry->next = at;
    // The new head takes over the tail link. For a list of one, at->prev is at itself, which is
    // indeed the tail.
    entry->prev = at->prev;
    at->prev = entry;
    *list = entry;
  } else {
    entry->next = at;
    entry->prev = at->prev;
    at->prev->next = entry;
    at->prev = entry;
  }
}

// Unlinks the first entry holding this delegate and leaves the list alone when there is none. An
// entry added twice needs two removals.
void CCEventDispatcher::removeDelegate(void* delegate, _listEntry** list) {
  _listEntry* e = *list;
  while (e && e->delegate != delegate) e = e->next;
  if (!e) return;
  if (e == *list) {
    *list = e->next;
    // The next entry becomes head and inherits the tail link; if it was the only other one, that
    // link already points to itself.
    if (*list) (*list)->prev = e->prev;
  } else {
    e->prev->next = e->next;
    // Without a successor the removed entry was the tail, so the head has to point to the one
    // before it.
    if (e->next) {
      e->next->prev = e->prev;
    } else {
      (*list)->prev = e->prev;
    }
  }
  free(e);
}

void CCEventDispatcher::removeAllDelegates(_listEntry** list) {
  _listEntry* e = *list;
  while (e) {
    // Read before the free, after which the entry must not be touched.
    _listEntry* next = e->next;
    free(e);
    e = next;
  }
  *list = nullptr;
}

void CCEventDispatcher::addMouseDelegate(CCMouseEventDelegate* d, int priority, unsigned flags) {
  // Bits of other lists are masked off. A mask that leaves 0 still adds an entry, but one that
  // receives nothing.
  addDelegate(d, priority, flags & kCCImplementsAllMouse, &mouseDelegates_);
}
void CCEventDispatcher::addKeyboardDelegate(CCKeyboardEventDelegate* d, int priority, unsigned flags) {
  addDelegate(d, priority, flags & kCCImplementsAllKeyboard, &keyboardDelegates_);
}
void CCEventDispatcher::addTouchDelegate(CCTouchEventDelegate* d, int priority, unsigned flags) {
  addDelegate(d, priority, flags & kCCImplementsAllTouches, &touchDelegates_);
}
void CCEventDispatcher::removeMouseDelegate(CCMouseEventDelegate* d) { removeDelegate(d, &mouseDelegates_); }
void CCEventDispatcher::removeKeyboardDelegate(CCKeyboardEventDelegate* d) {
  removeDelegate(d, &keyboardDelegates_);
}
void CCEventDispatcher::removeTouchDelegate(CCTouchEventDelegate* d) { removeDelegate(d, &touchDelegates_); }
void CCEventDispatcher::removeAllMouseDelegates() { removeAllDelegates(&mouseDelegates_); }
void CCEventDispatcher::removeAllKeyboardDelegates() { removeAllDelegates(&keyboardDelegates_); }
void CCEventDispatcher::removeAllTouchDelegates() { removeAllDelegates(&touchDelegates_); }

// Runs the callbacks on the calling thread before returning. While dispatching is switched off the
// event is lost, not kept for later.
void CCEventDispatcher::dispatch(EventSelector selector, const appkit::Event& event) {
  if (!dispatchEvents_) return;
  const Route route = routeOf(selector);
  _listEntry* e = route.list == ListKind::Mouse      ? mouseDelegates_
                  : route.list == ListKind::Keyboard ? keyboardDelegates_
                                                     : touchDelegates_;
  while (e) {
    _listEntry* next = e->next;  // the delegate may remove itself
    // An entry lacking the bit is passed over without a call. A callback that returns true ends
    // the walk, so entries of higher priority numbers do not see the event.
    if ((e->flags & route.bit) && call(selector, e->delegate, event)) break;
    e = next;
  }
}

void CCEventDispatcher::queueEvent(const appkit::Event& event, EventSelector selector) {
  std::lock_guard<std::recursive_mutex> lock(queueLock_);
  // With 128 events stored, the 129th is dropped and the earlier ones keep their places.
  if (eventQueueCount_ >= QUEUE_EVENT_MAX) {
    // More events than a frame holds (a stalled frame): drop the rest instead of stopping the program.
    if (!overflowLogged_) {
      CCLog("CCEventDispatcher: more than %d events between two frames; dropping the rest", QUEUE_EVENT_MAX);
      overflowLogged_ = true;
    }
    return;
  }
  eventQueue_[eventQueueCount_++] = QueuedEvent{selector, event};
}

// The lock stays held while the delegates run. It is recursive, so a callback may queue events on
// this thread, while other threads wait in queueEvent until the replay is over.
void CCEventDispatcher::dispatchQueuedEvents() {
  std::lock_guard<std::recursive_mutex> lock(queueLock_);
  // Replay a copy: a delegate may queue new events while we walk.
  const int count = eventQueueCount_;
  std::vector<QueuedEvent> events(eventQueue_.begin(), eventQueue_.begin() + count);
  // Reset before the replay, so events queued by callbacks are stored from index 0 and wait for
  // the next call. Resetting afterwards would erase them.
  eventQueueCount_ = 0;
  overflowLogged_ = false;
  // With dispatching switched off, the copied events are discarded here, so they do not pile up
  // and arrive late.
  for (const QueuedEvent& q : events) dispatch(q.selector, q.event);
}

// The count is only a snapshot, since another thread may queue an event as soon as the lock is
// released.
int CCEventDispatcher::queuedEventCount() {
  std::lock_guard<std::recursive_mutex> lock(queueLock_);
  return eventQueueCount_;
}

}  // namespace stage2d
