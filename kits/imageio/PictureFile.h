#pragma once
// A picture's file opened once, as a regular file and without blocking: its size query and its decode both
// read that one descriptor, so a path that names another file (or a named pipe) by the time the pixels are
// read can neither block them nor change what they are.

#include <cstdint>
#include <string>

#include "kits/imageio/ImageDecoder.h"

namespace imageio {

class PictureFile {
 public:
  // Why the file was not opened.
  enum class Refusal { None, Missing, Denied, Folder, NotRegular, Unreadable };

  explicit PictureFile(const std::string& path);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  Refusal refusal() const { return refusal_; }
  int openErrno() const { return errno_; }
  // The cause of a refusal, naming the path.
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  uint64_t size() const { return size_; }

  // As readImageSize, decodeFile and decodeFileToSize, on the open file.
  bool readSize(int& width, int& height, std::string* error = nullptr) const;
  bool decode(Bitmap& out, AlphaMode alpha, std::string* error = nullptr) const;
  bool decodeToSize(int width, int height, Bitmap& out, AlphaMode alpha, std::string* error = nullptr) const;

 private:
  bool decodeBytes(int width, int height, Bitmap& out, AlphaMode alpha, std::string* error) const;

  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  Refusal refusal_ = Refusal::None;
  int errno_ = 0;
  std::string error_;
};

}  // namespace imageio
