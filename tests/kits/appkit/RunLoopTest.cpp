#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/Timer.h"
#include "tests/support/WaitScale.h"

using appkit::Application;
using appkit::Timer;

namespace {

bool spinUntil(const std::function<bool()>& done, double seconds = testsupport::kWaitSeconds) {
  return Application::shared().runUntil(done, seconds * testsupport::waitScale());
}

// A stand-in for the toolkit's painting: an idle source at its priority that counts its runs into *paints.
guint countPaints(int* paints) {
  return g_idle_add_full(
      G_PRIORITY_HIGH_IDLE + 20,
      [](gpointer n) -> gboolean {
        ++*static_cast<int*>(n);
        return G_SOURCE_CONTINUE;
      },
      paints, nullptr);
}

// A stand-in for input that never pauses: a default-priority source always due, each run taking `ms`, counted
// into runs.
struct Input {
  long ms;
  int runs = 0;
};
guint busyInput(Input* input) {
  return g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* input = static_cast<Input*>(data);
        ++input->runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(input->ms));
        return G_SOURCE_CONTINUE;
      },
      input, nullptr);
}

}  // namespace

TEST(Timer, RepeatingFiresUntilInvalidatedFromInside) {
  int fired = 0;
  Timer::schedule(0.002, true, [&](Timer& t) {
    if (++fired == 3) t.invalidate();
  });
  ASSERT_TRUE(spinUntil([&] { return fired >= 3; }));
  Application::shared().runFor(0.03);
  EXPECT_EQ(fired, 3);
}

TEST(Timer, OneShotFiresOnceAndIsThenInvalid) {
  int fired = 0;
  auto t = Timer::schedule(0.001, false, [&](Timer&) { ++fired; });
  EXPECT_TRUE(t->isValid());
  ASSERT_TRUE(spinUntil([&] { return fired == 1; }));
  Application::shared().runFor(0.02);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(t->isValid());
}

TEST(Timer, ReplacedFromInsideItsCallbackLeavesOnlyTheNewOne) {
  // The frame timer's pattern: a tick that restarts the timer with a new period.
  std::shared_ptr<Timer> current;
  int oldTicks = 0, newTicks = 0;
  current = Timer::schedule(0.002, true, [&](Timer& self) {
    ++oldTicks;
    self.invalidate();
    current = Timer::schedule(0.002, true, [&](Timer&) { ++newTicks; });
  });
  ASSERT_TRUE(spinUntil([&] { return newTicks >= 3; }));
  EXPECT_EQ(oldTicks, 1);
  current->invalidate();
  int before = newTicks;
  Application::shared().runFor(0.02);
  EXPECT_EQ(newTicks, before);
}

TEST(Timer, RepeatingTimerSlowerThanItsPeriodLeavesRoomForTheToolkitsPainting) {
  // A frame timer whose frames take longer than its period: GDK's painting (an idle source at redraw priority)
  // must still run between the frames, or the window would never show one.
  int ticks = 0, ticksAfterAPaint = 0, paints = 0, paintsAtLastTick = 0;
  auto frames = Timer::schedule(0.005, true, [&](Timer&) {
    if (ticks++ > 0 && paints > paintsAtLastTick) ++ticksAfterAPaint;
    paintsAtLastTick = paints;
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
  });
  const guint paint = countPaints(&paints);
  // Counted in ticks, not time: a busy machine gives the loop fewer of them in a given time.
  const bool ticked = spinUntil([&] { return ticks >= 10; });
  g_source_remove(paint);
  frames->invalidate();
  ASSERT_TRUE(ticked) << ticks << " ticks";
  EXPECT_GE(ticksAfterAPaint, (ticks - 1) / 2) << ticksAfterAPaint << " of " << ticks - 1 << " ticks came after a paint";
}

TEST(Timer, AWaitWithASlowLookStillLetsTheToolkitPaint) {
  // A test that reads the screen between passes: the look takes longer than a frame, so the frame timer is due
  // again after every look. The toolkit's painting must still run, or what the look waits for never shows.
  auto frames = Timer::schedule(0.02, true, [](Timer&) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  int paints = 0;
  const guint paint = countPaints(&paints);
  const bool painted = spinUntil([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return paints >= 3;
  }, 3.0);
  g_source_remove(paint);
  frames->invalidate();
  EXPECT_TRUE(painted) << paints << " paints";
}

// A timer that yields to the toolkit fires only when the toolkit has nothing due (its painting comes before
// every firing), yet input that never pauses, each event handled slower than the next one comes, holds it back
// no longer than the wait it was given, asleep or awake.
TEST(Timer, AYieldingTimerLetsThePaintingGoFirstAndWaitsForInputNoLongerThanItMay) {
  // Input: a default-priority source always due, each run taking 8 ms. How long the timer waits for it is
  // counted in its runs, not in time: a busy machine stretches each run's turn, never the runs in a wait (the
  // wait of 30 ms is four of them, and a timer held back for good sees every one).
  Input events{8};
  int ticks = 0, ticksAfterAPaint = 0, paints = 0, paintsAtLastTick = 0, eventsAtLastTick = 0, mostEventsWaited = 0;
  bool awake = true;
  auto frames = Timer::schedule(0.005, true, [&](Timer& t) {
    if (paints > paintsAtLastTick) ++ticksAfterAPaint;
    paintsAtLastTick = paints;
    mostEventsWaited = std::max(mostEventsWaited, events.runs - eventsAtLastTick);
    eventsAtLastTick = events.runs;
    ++ticks;
    if (!awake) t.sleepUntil([&] { return awake; });
  });
  frames->yieldToToolkit(0.03);
  // Painting that is always due: the timer fires only through its wait, each time after a paint.
  const guint paint = countPaints(&paints);
  const bool ticked = spinUntil([&] { return ticks >= 4; });
  g_source_remove(paint);
  ASSERT_TRUE(ticked) << ticks << " ticks";
  EXPECT_EQ(ticksAfterAPaint, ticks) << "a firing came before the toolkit's painting";

  const guint input = busyInput(&events);
  const int before = ticks;
  eventsAtLastTick = events.runs;
  mostEventsWaited = 0;
  ASSERT_TRUE(spinUntil([&] { return ticks - before >= 5; })) << "the input held the timer back";
  EXPECT_LE(mostEventsWaited, 8) << "the input held the timer back";
  // Asleep, then woken by what the input's turn changed.
  awake = false;
  Application::shared().runFor(0.1);
  const int asleep = ticks;
  awake = true;
  eventsAtLastTick = events.runs;
  mostEventsWaited = 0;
  ASSERT_TRUE(spinUntil([&] { return ticks - asleep >= 3; })) << "the woken timer waited behind the input";
  EXPECT_LE(mostEventsWaited, 8) << "the woken timer waited behind the input";
  g_source_remove(input);
  frames->invalidate();
}

TEST(Timer, ASleepingTimerFiresAgainOnlyOnceTheLoopHasDispatchedSomethingThatWakesIt) {
  int fired = 0;
  bool owed = false;
  std::shared_ptr<Timer> timer = Timer::schedule(0.001, true, [&](Timer&) { ++fired; });
  ASSERT_TRUE(spinUntil([&] { return fired > 0; }));
  timer->sleepUntil([&] { return owed; });
  EXPECT_TRUE(timer->isAsleep());
  const int asleep = fired;

  // Other sources keep the loop turning for 50 periods: the sleeping timer stays silent through them all.
  int turns = 0;
  Timer::schedule(0.001, true, [&](Timer& t) {
    if (++turns == 50) t.invalidate();
  });
  ASSERT_TRUE(spinUntil([&] { return turns == 50; }));
  EXPECT_EQ(fired, asleep);
  EXPECT_TRUE(timer->isAsleep());

  // Something the loop dispatches owes a frame: the timer fires at once and then keeps its period.
  g_idle_add(
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &owed);
  ASSERT_TRUE(spinUntil([&] { return fired >= asleep + 3; }));
  EXPECT_FALSE(timer->isAsleep());
  timer->invalidate();
}

TEST(Timer, ATimerWokenFromASleepThatKeptItsDueTimeCountsTheSleepAsWaitedForInput) {
  gint64 firedAt = 0;
  Input events{4};
  int eventsAtFiring = 0;
  auto timer = Timer::schedule(0.005, true, [&](Timer&) {
    firedAt = g_get_monotonic_time();
    eventsAtFiring = events.runs;
  });
  timer->yieldToToolkit(0.05);
  ASSERT_TRUE(spinUntil([&] { return firedAt > 0; }));
  // Input that never pauses, 4 ms a run: the timer fires only through its wait.
  const guint input = busyInput(&events);
  for (bool keepDue : {true, false}) {
    bool woken = false;
    timer->sleepUntil([&] { return woken; }, keepDue);
    Application::shared().runFor(0.1);  // asleep well past its due time and its longest wait
    firedAt = 0;
    woken = true;
    const gint64 wokenAt = g_get_monotonic_time();
    const int eventsAtWake = events.runs;
    ASSERT_TRUE(spinUntil([&] { return firedAt > 0; }));
    if (keepDue) {
      // Counted in events, not time: a busy machine stretches the pass, never the number of events in it (a
      // wait of 50 ms again is a dozen).
      EXPECT_LE(eventsAtFiring - eventsAtWake, 2) << "a firing held back by the sleep waited again for the input ("
                                                   << firedAt - wokenAt << " µs)";
    } else {
      EXPECT_GE(firedAt - wokenAt, 45'000) << "a timer woken from rest went before the toolkit";
    }
  }
  g_source_remove(input);
  timer->invalidate();
}

TEST(Timer, ATimerWokenAheadOfItsPeriodsKeepsItsPeriodOnceAwake) {
  // The frame timer sleeps after each frame until the window paints it, which may come sooner than a period:
  // those early firings must not push the firings that follow into the future.
  constexpr int kEarlyWakes = 100;
  constexpr double kPeriod = 0.05;
  int fired = 0;
  std::shared_ptr<Timer> timer = Timer::schedule(kPeriod, true, [&](Timer& self) {
    if (++fired <= kEarlyWakes) self.sleepUntil([] { return true; });
  });
  ASSERT_TRUE(spinUntil([&] { return fired == kEarlyWakes + 1; }, 10.0));
  // Awake now: the next firing comes after a period, not after the hundred periods the early firings span.
  // Not stretched by the wait scale: past 100 periods the bound would no longer tell the two apart.
  EXPECT_TRUE(Application::shared().runUntil([&] { return fired == kEarlyWakes + 2; }, 20 * kPeriod));
  timer->invalidate();
}

TEST(Timer, InvalidatedBeforeFiringNeverFires) {
  int fired = 0;
  auto t = Timer::schedule(0.001, true, [&](Timer&) { ++fired; });
  t->invalidate();
  t.reset();
  Application::shared().runFor(0.02);
  EXPECT_EQ(fired, 0);
}

TEST(MainThread, TasksFromWorkersRunOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::atomic<bool> onMain{true};
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      appkit::runOnMainThread([&, i] {
        if (!appkit::isMainThread()) onMain = false;
        order.push_back(i);
      }, false);
    }
  });
  worker.join();
  ASSERT_TRUE(spinUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(onMain);
}

TEST(MainThread, WaitOnTheMainThreadRunsInline) {
  bool ran = false;
  EXPECT_TRUE(appkit::runOnMainThread([&] { ran = true; }, true));
  EXPECT_TRUE(ran);
}

TEST(MainThread, WorkerWaitingWhileMainWaitsForWorkerDoesNotDeadlock) {
  // The worker blocks in runOnMainThread(wait) while the main thread blocks waiting for the worker.
  std::atomic<bool> workerDone{false};
  int value = 0;
  std::thread worker([&] {
    bool ok = appkit::runOnMainThread([&] { value = 42; }, true);
    EXPECT_TRUE(ok);
    workerDone = true;
  });
  appkit::waitOnMainThread([&] { return workerDone.load(); });
  worker.join();
  EXPECT_EQ(value, 42);
}

TEST(MainThread, ShutdownReleasesWaitersAndRefusesNewTasks) {
  std::atomic<bool> returned{false};
  std::atomic<bool> result{true};
  bool ran = false;
  std::thread worker([&] {
    result = appkit::runOnMainThread([&] { ran = true; }, true);
    returned = true;
  });
  // Let the worker queue its task, then shut down instead of draining.
  while (!returned) {
    appkit::shutdownMainThreadTasks();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(appkit::runOnMainThread([] {}, false));
  appkit::reopenMainThreadTasks();
  EXPECT_TRUE(appkit::runOnMainThread([] {}, false));
  appkit::drainMainThreadTasks();
}
