#pragma once
// Timestamps of named moments, for measuring how long a user's action takes to reach the screen across threads
// and processes. When the environment variable QUELLANE_TRACE names a file, every mark appends one line
// "<microseconds> <name> [<number>]" to it, on the monotonic clock that every process of the machine shares
// (CLOCK_MONOTONIC, as g_get_monotonic_time). Without the variable a mark costs one test of a flag.

namespace appkit {

bool traceEnabled();
// Sends the marks to another file from now on (empty: none); for a benchmark that starts the program in its own
// process.
void traceTo(const char* path);
// Any thread. number < 0 is left out of the line.
void traceMark(const char* name, long long number = -1);

}  // namespace appkit
