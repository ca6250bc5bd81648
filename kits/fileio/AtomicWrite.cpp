/*
 * Fills a hidden sibling of the target and renames it over the target as the last step that can
 * fail. The helpers leave their cause in errno, and systemError turns it into text, so that text
 * has to be built before any cleanup call can change errno. Once the sibling exists, each failing
 * step removes it before returning.
 */
#include "kits/fileio/AtomicWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {
namespace {

// Returns false so that a caller can report and leave in one statement.
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// "notes.txt" gives ".", "/notes.txt" gives "/" and "docs/notes.txt" gives "docs".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a new hidden file beside path; O_EXCL so an existing file (or a planted link) is never reused.
int createTemporary(const std::string& path, std::string& tempPath) {
  std::random_device seed;
  std::mt19937_64 rng((uint64_t(seed()) << 32) ^ seed() ^ uint64_t(::getpid()));
  // The temporary file shares the target's folder because rename cannot cross file systems. For
  // "docs/a.txt" the stem is "docs/.a.txt.".
  const std::string stem = folderOf(path) + "/." + nameOf(path) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[20];
    // 48 random bits make 12 hex digits, which fit the 20 bytes with their terminator.
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(rng() & 0xffffffffffffULL));
    tempPath = stem + suffix;
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Only a taken name is worth another try; any other error would meet the next name too.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// write may take fewer bytes than asked, so the loop moves on by what was taken. An interrupted
// call is repeated.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A write of 0 bytes sets no errno, so one is chosen here for the caller's message.
      errno = EIO;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size, std::string* error) {
  if (path.empty() || path.back() == '/') return fail(error, "no file name given");
  if (data == nullptr && size != 0) return fail(error, "no data to write");
  struct stat old;
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return fail(error, path + " is a folder");

  std::string tempPath;
  const int fd = createTemporary(path, tempPath);
  if (fd < 0) return fail(error, systemError("cannot create a file in " + folderOf(path)));
  const auto abandon = [&](const std::string& why) {
    ::close(fd);
    ::unlink(tempPath.c_str());
    return fail(error, why);
  };
  if (!writeAll(fd, data, size)) return abandon(systemError("cannot write " + path));
  // The umask may have cut the new file's bits, so the old ones are set explicitly; 07777 drops
  // the file type from st_mode.
  if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon(systemError("cannot write " + path));
  // Flushed before the rename, so that after a crash the target's name does not lead to data that
  // never reached the disk.
  if (::fsync(fd) != 0) return abandon(systemError("cannot write " + path));
  // Not handled through abandon, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const std::string why = systemError("cannot write " + path);
    ::unlink(tempPath.c_str());
    return fail(error, why);
  }
  if (::rename(tempPath.c_str(), path.c_str()) != 0) {
    const std::string why = systemError("cannot replace " + path);
    ::unlink(tempPath.c_str());
    return fail(error, why);
  }
  // The rename itself reaches the disk only with its folder.
  const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace fileio
