#include "engine/platform/CCTime.h"

#include <sys/time.h>

namespace stage2d {

int CCTime::gettimeofdayStage2d(cc_timeval* tv, void*) {
  if (!tv) return 0;
  // The system's timeval has 8-byte fields on 64-bit platforms: read it into its own record and copy, never
  // into the 8-byte engine record directly.
  timeval now{};
  gettimeofday(&now, nullptr);
  tv->tv_sec = static_cast<int32_t>(now.tv_sec);
  tv->tv_usec = static_cast<int32_t>(now.tv_usec);
  return 0;
}

double CCTime::timersubStage2d(cc_timeval* start, cc_timeval* end) {
  if (!start || !end) return 0;
  return (end->tv_sec * 1000.0 + end->tv_usec / 1000.0) - (start->tv_sec * 1000.0 + start->tv_usec / 1000.0);
}

}  // namespace stage2d
