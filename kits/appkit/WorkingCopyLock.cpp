#include "kits/appkit/WorkingCopyLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kits/appkit/Folders.h"

namespace appkit {

namespace {

const char kCleanMark[] = "clean\n";

bool writeState(int fd, const std::string& text) {
  if (ftruncate(fd, 0) != 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  // The mark must survive a power cut that follows the orderly end, or a crash right after the start.
  return fsync(fd) == 0;
}

std::string readState(int fd) {
  char buf[64];
  ssize_t n;
  do {
    n = pread(fd, buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::unique_ptr<WorkingCopyLock> WorkingCopyLock::acquire(const std::string& directory, std::string* error,
                                                          bool* heldElsewhere) {
  if (heldElsewhere) *heldElsewhere = false;
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  std::string dir = directory.empty() ? cachesDirectory() : directory;
  if (!ensureDirectory(dir)) return fail("Cannot create the folder " + dir + " for the working copy.");
  std::string path = dir + "/" + kFileName;
  // Close-on-exec: a child process would otherwise share the lock and keep it after this process ended.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("Cannot open the lock file " + path + ": " + std::strerror(errno) + ".");
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) {
      if (heldElsewhere) *heldElsewhere = true;
      return fail("Another Quellane is running and uses the working copy in " + dir + ".");
    }
    return fail("Cannot lock " + path + ": " + std::strerror(err) + ".");
  }
  // A new (empty) file means no one held it before, so there is nothing left behind to recover.
  std::string state = readState(fd);
  bool previousClean = state.empty() || state == kCleanMark;
  if (!writeState(fd, "running " + std::to_string(getpid()) + "\n")) {
    close(fd);
    return fail("Cannot write the lock file " + path + ": " + std::strerror(errno) + ".");
  }
  return std::unique_ptr<WorkingCopyLock>(new WorkingCopyLock(fd, std::move(path), previousClean));
}

WorkingCopyLock::WorkingCopyLock(int fd, std::string path, bool previousClean)
    : fd_(fd), path_(std::move(path)), previousClean_(previousClean) {}

WorkingCopyLock::~WorkingCopyLock() { release(); }

void WorkingCopyLock::release() {
  if (fd_ < 0) return;
  close(fd_);  // closing the last descriptor drops the flock
  fd_ = -1;
}

bool WorkingCopyLock::markCleanAndRelease() {
  if (fd_ < 0) return false;
  bool ok = writeState(fd_, kCleanMark);
  release();
  return ok;
}

}  // namespace appkit
