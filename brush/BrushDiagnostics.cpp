/*
 * Reports to stderr: a failed assertion prints its details and aborts, DW_Log writes one prefixed
 * line, and DW_Traced tells whether QUELLANE_TRACE turns tracing on.
 */
#include "brush/BrushAssert.h"
#include "brush/BrushLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void DW_AssertFailed(const char* expression, const char* function, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", expression, function, file, line);
  std::fflush(stderr);
  std::abort();
}

bool DW_Traced() {
  // Read once, so later environment changes have no effect.
  static const bool traced = [] {
    const char* trace = std::getenv("QUELLANE_TRACE");
    return trace != nullptr && *trace != '\0';
  }();
  return traced;
}

void DW_Log(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("brush: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}
