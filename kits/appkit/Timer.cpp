#include "kits/appkit/Timer.h"

#include <glib.h>

#include <algorithm>

namespace appkit {

struct Timer::Source {
  GSource base;
  std::shared_ptr<Timer>* timer;  // the main loop's reference
};

namespace {

// How long an overdue repeating timer waits after its callback, so that the main loop takes one pass.
constexpr gint64 kYieldMicros = 1000;

gint64 periodMicros(double seconds) {
  return std::max<gint64>(1000, static_cast<gint64>(seconds * 1e6 + 0.5));
}

}  // namespace

Timer::Timer(double seconds, bool repeats, Callback callback)
    : seconds_(seconds), repeats_(repeats), callback_(std::move(callback)) {}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::schedule(double seconds, bool repeats, Callback callback) {
  std::shared_ptr<Timer> timer(new Timer(seconds, repeats, std::move(callback)));
  static GSourceFuncs funcs = {&Timer::prepare, &Timer::check, &Timer::dispatch, &Timer::finalize, nullptr, nullptr};
  GSource* source = g_source_new(&funcs, sizeof(Source));
  reinterpret_cast<Source*>(source)->timer = new std::shared_ptr<Timer>(timer);
  timer->source_ = source;
  timer->nextFire_ = g_get_monotonic_time() + periodMicros(seconds);
  g_source_set_ready_time(source, timer->nextFire_);
  g_source_set_name(source, "appkit::Timer");
  g_source_attach(source, nullptr);
  g_source_unref(source);  // the context holds it now
  return timer;
}

void Timer::sleepUntil(std::function<bool()> wake, bool keepDue) {
  if (!source_ || !repeats_ || !wake) return;
  wake_ = std::move(wake);
  keepDue_ = keepDue;
  g_source_set_ready_time(source_, -1);
  armGuard(-1);
}

struct Timer::Guard {
  GSource base;
  std::weak_ptr<Timer>* timer;
};

void Timer::yieldToToolkit(double longestWaitSeconds) {
  if (!source_ || guard_) return;
  // Below GDK's redraw priority (G_PRIORITY_HIGH_IDLE + 20), where its frame clock lays out and paints; events
  // come at the default priority, above both.
  g_source_set_priority(source_, G_PRIORITY_HIGH_IDLE + 30);
  longestWait_ = periodMicros(longestWaitSeconds);
  static GSourceFuncs funcs = {&Timer::guardPrepare, nullptr, &Timer::guardDispatch, &Timer::guardFinalize, nullptr,
                               nullptr};
  guard_ = g_source_new(&funcs, sizeof(Guard));
  reinterpret_cast<Guard*>(guard_)->timer = new std::weak_ptr<Timer>(shared_from_this());
  g_source_set_name(guard_, "appkit::Timer guard");
  g_source_attach(guard_, nullptr);
  g_source_unref(guard_);
  armGuard(wake_ ? -1 : nextFire_);
}

void Timer::armGuard(long long dueAt) {
  if (guard_) g_source_set_ready_time(guard_, dueAt < 0 ? -1 : dueAt + longestWait_);
}

int Timer::guardPrepare(GSource* source, int* timeout) {
  *timeout = -1;
  // The toolkit's sources come first and the timer's own prepare may not be asked: a sleeping timer whose wake
  // condition holds falls due here, and the guard waits from then on.
  std::shared_ptr<Timer> timer = reinterpret_cast<Guard*>(source)->timer->lock();
  if (!timer || timer->guard_ != source || !timer->wake_ || !timer->wakeIfDue()) return FALSE;
  const gint64 now = g_get_monotonic_time();
  timer->nextFire_ = now;
  g_source_set_ready_time(timer->source_, now);
  return FALSE;
}

int Timer::guardDispatch(GSource* source, int (*)(void*), void*) {
  std::shared_ptr<Timer> timer = reinterpret_cast<Guard*>(source)->timer->lock();
  if (!timer || timer->guard_ != source || !timer->source_) return G_SOURCE_REMOVE;
  // Waited as long as it may: it fires now, as its own source would have.
  dispatch(timer->source_, nullptr, nullptr);
  return timer->guard_ == source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void Timer::guardFinalize(GSource* source) {
  auto* g = reinterpret_cast<Guard*>(source);
  delete g->timer;
  g->timer = nullptr;
}

// A sleeping timer whose wake condition now holds is due at once.
bool Timer::wakeIfDue() {
  if (!wake_ || !wake_()) return false;
  wake_ = nullptr;
  const gint64 now = g_get_monotonic_time();
  // Woken past its due time and its longest wait, it still lets the main loop take one pass first: the
  // toolkit's own sources (its frame clock's hand-over of held input) run only when nothing above them is due.
  armGuard(keepDue_ ? std::max<gint64>(std::min<gint64>(now, nextFire_), now + kYieldMicros - longestWait_) : now);
  return true;
}

int Timer::prepare(GSource* source, int* timeout) {
  *timeout = -1;  // the ready time, when set, bounds the wait
  Timer* timer = reinterpret_cast<Source*>(source)->timer->get();
  // Asked before every wait of the main loop: a wake found here makes the loop poll without waiting.
  if (timer->source_ != source || !timer->wakeIfDue()) return FALSE;
  *timeout = 0;
  return TRUE;
}

int Timer::check(GSource* source) {
  Timer* timer = reinterpret_cast<Source*>(source)->timer->get();
  return timer->source_ == source && timer->wakeIfDue() ? TRUE : FALSE;
}

void Timer::invalidate() {
  GSource* source = source_;
  if (!source) return;
  source_ = nullptr;
  wake_ = nullptr;
  if (guard_) g_source_destroy(guard_);
  guard_ = nullptr;
  // Destroying a source from inside its own dispatch is allowed; finalize drops the loop's reference later.
  g_source_destroy(source);
}

int Timer::dispatch(GSource* source, int (*)(void*), void*) {
  // Hold the timer across the callback: it may invalidate itself and drop every other reference.
  std::shared_ptr<Timer> timer = *reinterpret_cast<Source*>(source)->timer;
  if (timer->source_ != source) return G_SOURCE_REMOVE;
  if (timer->repeats_) {
    // Keep to the period without drift; after a stall, skip the missed firings instead of bursting. A firing
    // ahead of its time (a sleeping timer woken) starts the period afresh: counted as a period, each early
    // firing would push the next one further away, and a timer woken often (a frame for each paint) would then
    // stay silent for as long as those firings came early.
    const gint64 period = periodMicros(timer->seconds_);
    const gint64 now = g_get_monotonic_time();
    timer->nextFire_ += period;
    if (timer->nextFire_ <= now || timer->nextFire_ > now + period) timer->nextFire_ = now + period;
    g_source_set_ready_time(source, timer->nextFire_);
  } else {
    g_source_set_ready_time(source, -1);
  }
  if (timer->callback_) timer->callback_(*timer);
  if (timer->repeats_ && timer->source_ == source && !timer->wake_) {
    // A callback that took longer than the period would leave the timer due at once, again and again, and
    // every source of a lower priority (the toolkit's layout and painting among them) would wait for as long
    // as that goes on: the next firing leaves the main loop one pass first. A timer the callback put to sleep
    // stays asleep.
    const gint64 now = g_get_monotonic_time();
    if (timer->nextFire_ <= now) {
      timer->nextFire_ = now + kYieldMicros;
      g_source_set_ready_time(source, timer->nextFire_);
    }
  }
  if (timer->repeats_ && timer->source_ == source) timer->armGuard(timer->wake_ ? -1 : timer->nextFire_);
  if (!timer->repeats_ && timer->source_ == source) {
    timer->source_ = nullptr;
    return G_SOURCE_REMOVE;
  }
  return timer->source_ == source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void Timer::finalize(GSource* source) {
  auto* s = reinterpret_cast<Source*>(source);
  delete s->timer;
  s->timer = nullptr;
}

}  // namespace appkit
