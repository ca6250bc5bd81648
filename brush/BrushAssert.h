#pragma once
// Invariant checks of the brush engine. A broken invariant stops the program, naming the function, the source
// file, the line and the failed expression; the checks stay active in release builds.

[[noreturn]] void DW_AssertFailed(const char* expression, const char* function, const char* file, int line);

#define DW_ASSERT(expression) \
  ((expression) ? static_cast<void>(0) : DW_AssertFailed(#expression, __func__, __FILE__, __LINE__))
