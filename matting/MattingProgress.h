#pragma once
// The matting run's progress lines (stage names and times) are for developers: they go to standard output
// only when the program is traced (QUELLANE_TRACE set, the switch of the program's trace marks). Failures
// are printed whatever the switch says.

#include <cstdlib>

namespace matting {

inline bool progressShown() {
  static const bool shown = [] {
    const char* trace = std::getenv("QUELLANE_TRACE");
    return trace != nullptr && *trace != '\0';
  }();
  return shown;
}

}  // namespace matting
