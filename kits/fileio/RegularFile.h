#pragma once
// Opening files that come from outside (documents, brushes, settings, archives, images) for reading. Only
// regular files are read: a named pipe given as a path would block the reader for ever, and a device or a
// directory has no contents to read. The open itself never blocks; the check is made on the open descriptor.

#include <cstdio>

namespace fileio {

// A descriptor for reading (close-on-exec, blocking reads again), or -1 with errno set (EINVAL when the path
// names something other than a regular file).
int openRegularFile(const char* path);

// The same as a stdio stream; mode must be a reading mode ("r" or "rb"). Null when refused.
FILE* fopenRegularFile(const char* path, const char* mode = "rb");

// True when path names a regular file now: the check for libraries that open files by name themselves.
bool isRegularFile(const char* path);

}  // namespace fileio
