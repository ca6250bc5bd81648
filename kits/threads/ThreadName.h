#pragma once
// Names a thread for ps, top and debuggers. The kernel keeps 15 bytes and a NUL: pthread_setname_np refuses a
// longer name (ERANGE) and the thread stays unnamed, so the length is checked where the name is written, at
// compile time, and a refusal is said.

#include <pthread.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace threads {

constexpr std::size_t kLongestThreadName = 15;

template <std::size_t N>
int nameThread(pthread_t thread, const char (&name)[N]) {
  static_assert(N - 1 <= kLongestThreadName, "a thread's name holds at most 15 bytes");
  const int failed = pthread_setname_np(thread, name);
  if (failed) std::fprintf(stderr, "quellane: the thread \"%s\" has no name: %s\n", name, std::strerror(failed));
  return failed;
}

}  // namespace threads
