/*
 * Copies byte ranges out of memory or a file, refusing those that reach past the stated size.
 */
#include "kits/imageio/ByteSource.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace imageio {

bool MemoryByteSource::read(uint64_t offset, void* dst, size_t n) const {
  // After the first test the subtraction cannot wrap, whereas offset + n could.
  if (offset > size_ || n > size_ - offset) return false;
  if (n > 0) std::memcpy(dst, data_ + offset, n);
  return true;
}

bool FileByteSource::read(uint64_t offset, void* dst, size_t n) const {
  if (offset > size_ || n > size_ - offset) return false;
  auto* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    // pread may return fewer bytes than asked, so each round resumes at done.
    ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // error, or the file shrank under us
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace imageio
