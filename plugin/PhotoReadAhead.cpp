#include "plugin/PhotoReadAhead.h"

#include <pthread.h>

#include <utility>

namespace plugin {

PhotoReadAhead::~PhotoReadAhead() { drop(); }

void PhotoReadAhead::drop() {
  if (thread_.joinable()) thread_.join();
  path_.clear();
  photo_ = ImportedPhoto();
  error_.clear();
  ok_ = false;
}

void PhotoReadAhead::start(const std::string& path, const std::string& folder) {
  if (thread_.joinable() && path == path_) return;
  drop();
  path_ = path;
  thread_ = std::thread([this, path, folder] {
    pthread_setname_np(pthread_self(), "photo-read-ahead");
    ok_ = readPhotoForImport(path, folder, photo_, error_);
  });
}

bool PhotoReadAhead::take(const std::string& path, ImportedPhoto& out, std::string& error, bool& ok) {
  if (!thread_.joinable() || path != path_) {
    drop();
    return false;
  }
  thread_.join();
  out = std::move(photo_);
  error = std::move(error_);
  ok = ok_;
  drop();
  return true;
}

}  // namespace plugin
