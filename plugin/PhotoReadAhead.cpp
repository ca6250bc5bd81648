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

// One read: its path (and the file it reads, when it was opened already) is fixed at the start; the rest is
// written by its thread once, under the lock.
struct PhotoReadAhead::Read {
  Read(std::string p, OpenedPhoto f) : path(std::move(p)), file(std::move(f)) {}
  const std::string path;
  const OpenedPhoto file;  // null: the read opens path itself
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  ImportedPhoto photo;
  std::string error;
  bool ok = false;
};

PhotoReadAhead::~PhotoReadAhead() = default;

bool PhotoReadAhead::anyRunning() { return runningReads().load() > 0; }

std::shared_ptr<PhotoReadAhead::Read>* PhotoReadAhead::held(const std::string& path, const OpenedPhoto& file) {
  for (std::shared_ptr<Read>* slot : {&newest_, &before_}) {
    if (*slot && (*slot)->path == path && (*slot)->file == file) return slot;
  }
  return nullptr;
}

void PhotoReadAhead::start(const std::string& path, const std::string& folder) { start(path, nullptr, folder); }

void PhotoReadAhead::start(const OpenedPhoto& file, const std::string& folder) {
  if (file) start(file->path(), file, folder);
}

void PhotoReadAhead::start(const std::string& path, const OpenedPhoto& file, const std::string& folder) {
  if (held(path, file)) return;
  before_ = std::move(newest_);
  auto read = std::make_shared<Read>(path, file);
  newest_ = read;
  ++runningReads();
  std::thread([read, folder, reader = reader_]() mutable {
    if (const int failed = pthread_setname_np(pthread_self(), kThreadName)) {
      std::fprintf(stderr, "background blur: the read-ahead thread has no name: %s\n", std::strerror(failed));
    }
    ImportedPhoto photo;
    std::string error;
    const bool ok = reader       ? reader(read->path, folder, photo, error)
                    : read->file ? readPhotoForImport(*read->file, folder, photo, error)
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
  return take(path, nullptr, out, error, ok);
}

bool PhotoReadAhead::take(const OpenedPhoto& file, ImportedPhoto& out, std::string& error, bool& ok) {
  return file && take(file->path(), file, out, error, ok);
}

bool PhotoReadAhead::take(const std::string& path, const OpenedPhoto& file, ImportedPhoto& out, std::string& error,
                          bool& ok) {
  std::shared_ptr<Read>* slot = held(path, file);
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
    if (!read->finished) return true;
  }
  return false;
}

}  // namespace plugin
