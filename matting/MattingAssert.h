#pragma once
// Invariant checks of the matting code. They stay on in release builds: a broken invariant here means memory
// would be read or written out of bounds, so the program stops with the function, file, line and expression.

#include <cstdio>
#include <cstdlib>

namespace matting {

[[noreturn]] inline void assertionFailed(const char* expression, const char* function, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", expression, function, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace matting

#define MATTING_ASSERT(expression)                                                   \
  do {                                                                               \
    if (!(expression)) ::matting::assertionFailed(#expression, __func__, __FILE__, __LINE__); \
  } while (0)
