#pragma once
// A folder without room, for tests of what the program does when its writes find none, and room given back.
// Three kinds:
// - Tmpfs: a small file system mounted over the folder (needs root), what the folder held copied onto it, and a
//   filler file that leaves only the given bytes free: every file in the folder runs out of room together.
// - NoInode: the same file system with every byte free and no inode left (an inode quota, a file system full of
//   small files): files grow, but no new file (a journal) can be made.
// - FileSizeLimit: no file of this process may grow past the given size (RLIMIT_FSIZE, with SIGXFSZ ignored so
//   that a write beyond fails as on a full disk); for machines where nothing can be mounted.
// makeRoom() gives the room back (the filler goes, the limit is lifted); the destructor also unmounts.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A tmpfs's size and inode count.
struct TmpfsShape {
  unsigned long long bytes = 64ull << 20;
  unsigned long inodes = 1024;
};

class FullDisk {
 public:
  enum class Kind { Tmpfs, FileSizeLimit, NoInode };

  using Shape = TmpfsShape;

  // bytes: what stays free on the tmpfs (~0: all of it), or the size past which no file may grow.
  FullDisk(const std::string& folder, Kind kind, unsigned long long bytes, Shape shape = Shape())
      : folder_(folder), kind_(kind) {
    if (kind == Kind::Tmpfs) {
      mountTmpfs(bytes, shape);
    } else if (kind == Kind::NoInode) {
      mountTmpfs(~0ull, shape);
      if (ok()) takeEveryInode();
    } else {
      limitFileSize(bytes);
    }
  }
  ~FullDisk() {
    makeRoom();
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // False (with why()) when the folder could not be made full this way.
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

  void makeRoom() {
    if (!inodeFiller_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(inodeFiller_, ec);
      inodeFiller_.clear();
    }
    if (!filler_.empty()) {
      ::unlink(filler_.c_str());
      filler_.clear();
    }
    if (limited_) {
      setrlimit(RLIMIT_FSIZE, &oldLimit_);
      std::signal(SIGXFSZ, oldHandler_);
      limited_ = false;
    }
  }

 private:
  void mountTmpfs(unsigned long long freeBytes, const Shape& shape) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string before = folder_ + ".before-full";
    fs::rename(folder_, before, ec);
    if (ec) return fail("cannot move " + folder_ + " aside: " + ec.message());
    fs::create_directories(folder_, ec);
    const std::string options =
        "size=" + std::to_string(shape.bytes) + ",nr_inodes=" + std::to_string(shape.inodes) + ",mode=0700";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      fs::remove(folder_, ec);
      fs::rename(before, folder_, ec);
      return fail("cannot mount a tmpfs (not root?)");
    }
    mounted_ = true;
    fs::copy(before, folder_, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return fail("cannot copy the folder onto the tmpfs: " + ec.message());
    fs::remove_all(before, ec);
    leaveFree(freeBytes);
  }

 public:
  // Tmpfs: fills the file system (further) until only freeBytes stay free; a filler there already grows.
  void leaveFree(unsigned long long freeBytes) {
    struct statvfs st {};
    if (statvfs(folder_.c_str(), &st) != 0) return fail("cannot read the tmpfs's free room");
    const unsigned long long available = static_cast<unsigned long long>(st.f_bavail) * st.f_frsize;
    if (available <= freeBytes) return;
    filler_ = folder_ + "/.filler";
    const int fd = ::open(filler_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    struct stat held {};
    if (fd < 0 || fstat(fd, &held) != 0 ||
        fallocate(fd, 0, 0, static_cast<off_t>(held.st_size + available - freeBytes)) != 0) {
      if (fd >= 0) ::close(fd);
      return fail("cannot fill the tmpfs");
    }
    ::close(fd);
  }

 private:

  void takeEveryInode() {
    inodeFiller_ = folder_ + "/.inode-filler";
    if (::mkdir(inodeFiller_.c_str(), 0700) != 0) return fail("cannot make the inode filler's folder");
    for (int i = 0;; ++i) {
      const int fd = ::open((inodeFiller_ + "/" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno != ENOSPC) fail("cannot fill the tmpfs's inodes");
        return;
      }
      ::close(fd);
    }
  }

  void limitFileSize(unsigned long long bytes) {
    if (getrlimit(RLIMIT_FSIZE, &oldLimit_) != 0) return fail("cannot read the file size limit");
    struct rlimit limit = oldLimit_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      std::signal(SIGXFSZ, oldHandler_);
      return fail("cannot set the file size limit");
    }
    limited_ = true;
  }

  void fail(const std::string& why) { why_ = why; }

  std::string folder_;
  Kind kind_;
  std::string why_;
  std::string filler_;
  std::string inodeFiller_;
  bool mounted_ = false;
  bool limited_ = false;
  struct rlimit oldLimit_ {};
  void (*oldHandler_)(int) = SIG_DFL;
};

// The ways a test runs out of room, each with the size its row is given: 256 KiB left free on the tmpfs; for the
// file-size limit, the size a test passes itself (what its files already hold, so that none may grow); none for
// the inodes.
struct FullDiskCase {
  const char* name;
  FullDisk::Kind kind;
};
inline const std::vector<FullDiskCase>& fullDiskCases() {
  static const std::vector<FullDiskCase> cases = {{"a full disk (256 KiB free)", FullDisk::Kind::Tmpfs},
                                                  {"files that may not grow", FullDisk::Kind::FileSizeLimit},
                                                  {"no inode free", FullDisk::Kind::NoInode}};
  return cases;
}

}  // namespace testsupport
