#include "plugin/PhotoReadAhead.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace plugin {

static_assert(std::char_traits<char>::length(PhotoReadAhead::kThreadName) <= 15, "a thread's name holds 15 bytes");

namespace {

// Read threads still running in this process.
std::atomic<int>& runningReads() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace

// One read: its path is fixed at the start; the rest is written by its thread once, under the lock.
struct PhotoReadAhead::Read {
  explicit Read(std::string p) : path(std::move(p)) {}
  const std::string path;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  ImportedPhoto photo;
  std::string error;
  bool ok = false;
};

PhotoReadAhead::~PhotoReadAhead() = default;

bool PhotoReadAhead::anyRunning() { return runningReads().load() > 0; }

void PhotoReadAhead::start(const std::string& path, const std::string& folder) {
  if ((newest_ && newest_->path == path) || (before_ && before_->path == path)) return;
  before_ = std::move(newest_);
  auto read = std::make_shared<Read>(path);
  newest_ = read;
  ++runningReads();
  std::thread([read, folder, reader = reader_]() mutable {
    if (const int failed = pthread_setname_np(pthread_self(), kThreadName)) {
      std::fprintf(stderr, "background blur: the read-ahead thread has no name: %s\n", std::strerror(failed));
    }
    ImportedPhoto photo;
    std::string error;
    const bool ok = reader ? reader(read->path, folder, photo, error)
                           : readPhotoForImport(read->path, folder, photo, error);
    {
      std::lock_guard<std::mutex> lock(read->mutex);
      read->photo = std::move(photo);
      read->error = std::move(error);
      read->ok = ok;
      read->finished = true;
    }
    read->finishedChanged.notify_all();
    read.reset();  // an abandoned photo is freed before the count says the thread is done
    --runningReads();
  }).detach();
}

bool PhotoReadAhead::take(const std::string& path, ImportedPhoto& out, std::string& error, bool& ok) {
  std::shared_ptr<Read>* slot = newest_ && newest_->path == path   ? &newest_
                                : before_ && before_->path == path ? &before_
                                                                   : nullptr;
  if (!slot) return false;
  const std::shared_ptr<Read> read = std::move(*slot);
  slot->reset();
  std::unique_lock<std::mutex> lock(read->mutex);
  read->finishedChanged.wait(lock, [&read] { return read->finished; });
  out = std::move(read->photo);
  error = std::move(read->error);
  ok = read->ok;
  return true;
}

bool PhotoReadAhead::reading(const std::string& path) const {
  for (const std::shared_ptr<Read>& read : {newest_, before_}) {
    if (!read || read->path != path) continue;
    std::lock_guard<std::mutex> lock(read->mutex);
    return !read->finished;
  }
  return false;
}

}  // namespace plugin
