/*
 * Opens first and then judges the descriptor itself, so a path that changes between check and open
 * cannot slip another kind of file in. The stream version builds on the descriptor version.
 */
#include "kits/fileio/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fileio {

int openRegularFile(const char* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // Non-blocking, so that opening a pipe without a writer returns at once.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

FILE* fopenRegularFile(const char* path, const char* mode) {
  // Refuses "r+", "rb+" and "r+b"; mode[2] is read only when mode[1] is not the terminator.
  if (!mode || mode[0] != 'r' || mode[1] == '+' || (mode[1] && mode[2] == '+')) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = openRegularFile(path);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, mode);
  // A failed fdopen leaves the descriptor with the caller.
  if (!file) ::close(fd);
  return file;
}

bool isRegularFile(const char* path) {
  struct stat info;
  return path && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace fileio
