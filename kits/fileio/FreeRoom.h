#pragma once
// The room left on the file system that holds a path: bytes and inodes the calling process may still take.
// A write that found none may have been reported as something else (SQLite calls a file it could not create
// "unable to open", and its read-only retry leaves errno ENOENT): the file system itself then says why.

#include <string>

namespace fileio {

struct FreeRoom {
  bool known = false;                // false when no folder on the way up could be asked
  unsigned long long bytes = 0;      // available to an unprivileged writer
  unsigned long long inodes = 0;     // available new files; meaningful only when inodesLimited
  bool inodesLimited = false;        // false on file systems that report no inode count
};

// The room of the file system that holds path, or of the nearest existing folder above it when it does not
// exist yet.
FreeRoom freeRoomAt(const std::string& path);

// True when that file system has no byte or no inode left: nothing new can be written there.
bool hasNoRoomAt(const std::string& path);

}  // namespace fileio
