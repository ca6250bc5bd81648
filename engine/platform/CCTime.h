#pragma once
// The engine's wall clock: seconds and microseconds, signed 32-bit each, with a millisecond difference.

#include <cstdint>

namespace stage2d {

struct cc_timeval {
  int32_t tv_sec;
  int32_t tv_usec;
};
static_assert(sizeof(cc_timeval) == 8, "two signed 32-bit fields");

class CCTime {
 public:
  // Fills tv with the current wall-clock time (a null record is left alone); tz is ignored. Returns 0.
  static int gettimeofdayStage2d(cc_timeval* tv, void* tz);
  // (end − start) in milliseconds, with fractions; 0 when either is null.
  static double timersubStage2d(cc_timeval* start, cc_timeval* end);
};

}  // namespace stage2d
