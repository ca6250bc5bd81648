#pragma once
// Random access to encoded bytes, in memory or in a file, for the header readers: a size query touches only
// the few bytes it needs, never the whole file.

#include <cstddef>
#include <cstdint>

namespace imageio {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Copies n bytes at offset into dst; false (dst unspecified) when the range is not wholly inside the source.
  virtual bool read(uint64_t offset, void* dst, size_t n) const = 0;
};

class MemoryByteSource : public ByteSource {
 public:
  MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) const override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// Reads through pread on a descriptor the caller keeps open.
class FileByteSource : public ByteSource {
 public:
  FileByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, void* dst, size_t n) const override;

 private:
  int fd_;
  uint64_t size_;
};

}  // namespace imageio
