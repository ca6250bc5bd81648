/*
 * Checks how the shared event dispatcher orders, queues and delivers events, using delegates that
 * write what they receive into the test's log. An event reaches a delegate at once through
 * dispatch, or later when dispatchQueuedEvents replays what queueEvent stored. The dispatcher
 * outlives each test while the delegates live on the test's stack, so the fixture's tear-down
 * unregisters them before anything is dispatched again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/CCEventDispatcher.h"

using namespace stage2d;

namespace {

struct Recorder : CCMouseEventDelegate, CCKeyboardEventDelegate {
  Recorder(std::string n, std::vector<std::string>* log, bool swallow = false)
      : name(std::move(n)), log(log), swallow(swallow) {}
  std::string name;
  std::vector<std::string>* log;
  bool swallow;
  bool ccMouseUp(const appkit::Event&) override { return note("up"); }
  bool ccScrollWheel(const appkit::Event&) override { return note("scroll"); }
  bool ccMouseEntered(const appkit::Event&) override { return note("entered"); }
  bool ccMouseExited(const appkit::Event&) override { return note("exited"); }
  bool ccKeyDown(const appkit::Event& e) override { return note("key" + std::to_string(e.keyCode)); }
  // Logs before returning, so a swallowing delegate still shows its own entry; true ends delivery
  // to the delegates after it.
  bool note(const std::string& what) {
    log->push_back(name + ":" + what);
    return swallow;
  }
};

class EventQueueTest : public testing::Test {
 protected:
  void TearDown() override {
    // The order matters: with the delegates gone first, turning dispatch back on and draining the
    // queue can't call a recorder that died with its test body.
    d->removeAllMouseDelegates();
    d->removeAllKeyboardDelegates();
    d->removeAllTouchDelegates();
    d->setDispatchEvents(true);
    d->dispatchQueuedEvents();
  }
  CCEventDispatcher* d = CCEventDispatcher::sharedDispatcher();
  std::vector<std::string> log;
};

}  // namespace

TEST_F(EventQueueTest, PriorityOrderWithSwallowingAndFlags) {
  Recorder a("a5", &log), b("b1", &log), c("c5", &log, true), e("e9", &log);
  // Lower numbers are called first and equal ones in the order they were added, so b1 precedes a5,
  // and a5 precedes c5.
  d->addMouseDelegate(&a, 5);
  d->addMouseDelegate(&b, 1);
  d->addMouseDelegate(&c, 5);
  d->addMouseDelegate(&e, 9);
  d->dispatch(EventSelector::mouseUp, appkit::Event{});
  EXPECT_EQ(log, (std::vector<std::string>{"b1:up", "a5:up", "c5:up"}));  // c swallows before e

  log.clear();
  d->removeMouseDelegate(&c);
  Recorder upOnly("u", &log);
  // Priority 0 would put this one first, but its flags name only mouse-up, so none of the three
  // events below adds a "u" entry.
  d->addMouseDelegate(&upOnly, 0, kCCImplementsMouseUp);
  d->dispatch(EventSelector::scrollWheel, appkit::Event{});
  d->dispatch(EventSelector::mouseEntered, appkit::Event{});
  d->dispatch(EventSelector::mouseExited, appkit::Event{});
  EXPECT_EQ(log, (std::vector<std::string>{"b1:scroll", "a5:scroll", "e9:scroll", "b1:entered", "a5:entered",
                                           "e9:entered", "b1:exited", "a5:exited", "e9:exited"}));
}

TEST_F(EventQueueTest, QueuedEventsReplayInArrivalOrderOnlyWhileDispatching) {
  Recorder r("r", &log);
  d->addMouseDelegate(&r, 0);
  d->addKeyboardDelegate(&r, 0);
  appkit::Event key;
  key.keyCode = 53;
  d->queueEvent(appkit::Event{}, EventSelector::scrollWheel);
  d->queueEvent(key, EventSelector::keyDown);
  d->queueEvent(appkit::Event{}, EventSelector::mouseUp);
  EXPECT_TRUE(log.empty());
  d->dispatchQueuedEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"r:scroll", "r:key53", "r:up"}));
  EXPECT_EQ(d->queuedEventCount(), 0);

  log.clear();
  // With dispatching off, draining still leaves the queue empty, so the event is lost rather than
  // held back until dispatching resumes.
  d->setDispatchEvents(false);
  d->queueEvent(appkit::Event{}, EventSelector::mouseUp);
  d->dispatchQueuedEvents();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(d->queuedEventCount(), 0);
}

TEST_F(EventQueueTest, AFullQueueDropsEventsInsteadOfStopping) {
  Recorder r("r", &log);
  d->addMouseDelegate(&r, 0);
  testing::internal::CaptureStdout();
  for (int i = 0; i < CCEventDispatcher::QUEUE_EVENT_MAX + 20; ++i) d->queueEvent(appkit::Event{}, EventSelector::mouseUp);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(d->queuedEventCount(), CCEventDispatcher::QUEUE_EVENT_MAX);
  // Logged once, not once per dropped event.
  EXPECT_NE(out.find("Stage2d: "), std::string::npos);
  // Finding the first and the last match at the same place means the text was printed once.
  EXPECT_EQ(out.find("Stage2d: "), out.rfind("Stage2d: "));
  d->dispatchQueuedEvents();
  EXPECT_EQ(log.size(), static_cast<size_t>(CCEventDispatcher::QUEUE_EVENT_MAX));
}

TEST_F(EventQueueTest, ADelegateMayRemoveItselfWhileCalled) {
  struct SelfRemover : CCMouseEventDelegate {
    CCEventDispatcher* d;
    int calls = 0;
    bool ccMouseUp(const appkit::Event&) override {
      ++calls;
      // The removal happens in the middle of a delivery; the delegate behind this one must still
      // get the same event, hence its two entries against one call here.
      d->removeMouseDelegate(this);
      return false;
    }
  } remover;
  remover.d = d;
  Recorder after("after", &log);
  d->addMouseDelegate(&remover, 0);
  d->addMouseDelegate(&after, 1);
  d->dispatch(EventSelector::mouseUp, appkit::Event{});
  d->dispatch(EventSelector::mouseUp, appkit::Event{});
  EXPECT_EQ(remover.calls, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"after:up", "after:up"}));
}
