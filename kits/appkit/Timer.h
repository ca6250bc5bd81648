#pragma once
// Repeating and one-shot timers on the main loop (the stand-in for NSTimer). A GTK main loop has no run-loop
// modes: one timer keeps firing during drags and resizes.

#include <functional>
#include <memory>

struct _GSource;

namespace appkit {

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // Schedules a timer on the main loop, first firing one interval from now. The main loop keeps the timer
  // alive until it is invalidated (or, for a one-shot timer, has fired); the returned pointer may be dropped.
  // Intervals below one millisecond run at one millisecond. Call on the main thread.
  static std::shared_ptr<Timer> schedule(double seconds, bool repeats, Callback callback);

  // Stops the timer; safe from inside its own callback (the running callback finishes, none follows).
  void invalidate();
  bool isValid() const { return source_ != nullptr; }
  // Puts a repeating timer to sleep: it stops firing, and so stops waking the main loop, until wake() answers
  // true; the main loop asks it each time it is about to wait, so anything the loop dispatched (an event, a
  // notification, another timer, a worker's result) is seen before the loop sleeps again. The timer then fires
  // at once and runs on at its period. wake() runs on the main thread and must be cheap. Main thread.
  // With keepDue, the sleep only holds back a firing already due (a frame waiting for the window to paint the
  // last one): once woken, the time asleep counts as waited toward longestWaitSeconds (see yieldToToolkit).
  void sleepUntil(std::function<bool()> wake, bool keepDue = false);
  bool isAsleep() const { return static_cast<bool>(wake_); }
  // Lets the toolkit's input, layout and painting go first: the timer fires when none of them is due, so that
  // work it does on every firing, however long, never keeps the window from taking a new size, painting or
  // hearing the pointer. Input that never pauses (a stroke's moves, each handled slower than they come) holds
  // a due firing back no longer than longestWaitSeconds. Main thread.
  void yieldToToolkit(double longestWaitSeconds);
  double interval() const { return seconds_; }
  bool repeats() const { return repeats_; }

  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

 private:
  Timer(double seconds, bool repeats, Callback callback);
  struct Source;
  bool wakeIfDue();
  static int prepare(::_GSource* source, int* timeout);
  static int check(::_GSource* source);
  static int dispatch(::_GSource* source, int (*)(void*), void*);
  static void finalize(::_GSource* source);
  // The firing of a yielding timer that waited longestWait_ for its turn (see yieldToToolkit).
  struct Guard;
  static int guardPrepare(::_GSource* source, int* timeout);
  static int guardDispatch(::_GSource* source, int (*)(void*), void*);
  static void guardFinalize(::_GSource* source);
  // When the guard fires if the timer has not: longestWait_ after the timer fell due (-1: not due, or asleep).
  void armGuard(long long dueAt);

  double seconds_;
  bool repeats_;
  Callback callback_;
  ::_GSource* source_ = nullptr;
  long long nextFire_ = 0;  // monotonic microseconds
  std::function<bool()> wake_;  // set while asleep
  bool keepDue_ = false;        // the sleep holds back the firing due at nextFire_
  ::_GSource* guard_ = nullptr;
  long long longestWait_ = 0;  // microseconds
};

}  // namespace appkit
