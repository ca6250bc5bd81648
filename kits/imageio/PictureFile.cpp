#include "kits/imageio/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace imageio {

PictureFile::PictureFile(const std::string& path) : path_(path) {
  if (path.empty()) {
    refusal_ = Refusal::Missing;
    errno_ = ENOENT;
    error_ = "cannot open an empty path";
    return;
  }
  // Non-blocking, so that a named pipe without a writer is refused at once rather than waited on; the kind of
  // file is judged on the open descriptor, never on the path again.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) {
    errno_ = errno;
    refusal_ = errno_ == ENOENT || errno_ == ENOTDIR ? Refusal::Missing
               : errno_ == EACCES || errno_ == EPERM  ? Refusal::Denied
                                                      : Refusal::Unreadable;
    error_ = "cannot open " + path + ": " + std::strerror(errno_);
    return;
  }
  struct stat st {};
  const bool stated = ::fstat(fd_, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    errno_ = stated ? EINVAL : errno;
    const bool folder = stated && S_ISDIR(st.st_mode);
    refusal_ = !stated ? Refusal::Unreadable : folder ? Refusal::Folder : Refusal::NotRegular;
    error_ = !stated ? "cannot open " + path + ": " + std::strerror(errno_)
                     : path + (folder ? " is a folder" : " is not a regular file");
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Reads of a regular file never wait for a writer; blocking reads are the ordinary ones.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    errno_ = errno;
    refusal_ = Refusal::Unreadable;
    error_ = "cannot open " + path + ": " + std::strerror(errno_);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = uint64_t(st.st_size);
}

PictureFile::~PictureFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace imageio
