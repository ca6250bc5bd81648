#pragma once
// AppKit-side assertions with a description: they stay active in release builds and stop the program naming
// the function, source file, line and the failed expression.

#include <cstdio>
#include <cstdlib>

#define APPKIT_ASSERT(cond, description)                                                                     \
  do {                                                                                                       \
    if (!(cond)) {                                                                                           \
      fprintf(stderr, "*** Assertion failure in %s, %s:%d (%s): %s\n", __func__, __FILE__, __LINE__, #cond, \
              description);                                                                                  \
      fflush(stderr);                                                                                        \
      abort();                                                                                               \
    }                                                                                                        \
  } while (0)
