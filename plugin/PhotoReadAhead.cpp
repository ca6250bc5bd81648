#include "plugin/PhotoReadAhead.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "kits/threads/ThreadName.h"

namespace plugin {

// One read: its path (and the file it reads, when it was opened already), its reader and folder are fixed at the
// start; the rest is written by the thread that reads it, once, under the lock.
struct PhotoReadAhead::Read {
  Read(std::string p, OpenedPhoto f, Reader r, std::string d)
      : path(std::move(p)), file(std::move(f)), reader(std::move(r)), folder(std::move(d)) {}
  const std::string path;
  const OpenedPhoto file;  // null: the read opens path itself
  const Reader reader;     // empty: readPhotoForImport
  const std::string folder;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
  ImportedPhoto photo;
  std::string error;
  bool ok = false;
};

// The reads of the whole process waiting for a thread, and the threads reading. A photo decoded whole holds
// hundreds of megabytes while it is read: at most kMaxReadsInFlight are read at once, however quickly photos
// come, and the rest wait their turn (a read dropped meanwhile is never read).
struct PhotoReadAhead::Queue {
  std::mutex mutex;
  std::deque<std::shared_ptr<Read>> waiting;
  int threads = 0;
};

PhotoReadAhead::Queue& PhotoReadAhead::queue() {
  // Never destroyed: a thread may still be reading as the process ends.
  static Queue* reads = new Queue;
  return *reads;
}

PhotoReadAhead::~PhotoReadAhead() {
  // Reads that have not begun are not begun for an owner that is gone; those running are abandoned.
  for (std::shared_ptr<Read>* slot : {&newest_, &before_}) drop(*slot);
}

bool PhotoReadAhead::anyRunning() {
  Queue& reads = queue();
  std::lock_guard<std::mutex> lock(reads.mutex);
  return reads.threads > 0;
}

std::shared_ptr<PhotoReadAhead::Read>* PhotoReadAhead::held(const std::string& path, const OpenedPhoto& file) {
  for (std::shared_ptr<Read>* slot : {&newest_, &before_}) {
    if (*slot && (*slot)->path == path && (*slot)->file == file) return slot;
  }
  return nullptr;
}

void PhotoReadAhead::drop(std::shared_ptr<Read>& read) {
  if (!read) return;
  Queue& reads = queue();
  {
    std::lock_guard<std::mutex> lock(reads.mutex);
    reads.waiting.erase(std::remove(reads.waiting.begin(), reads.waiting.end(), read), reads.waiting.end());
  }
  read.reset();
}

void PhotoReadAhead::start(const std::string& path, const std::string& folder) { start(path, nullptr, folder); }

void PhotoReadAhead::start(const OpenedPhoto& file, const std::string& folder) {
  if (file) start(file->path(), file, folder);
}

void PhotoReadAhead::start(const std::string& path, const OpenedPhoto& file, const std::string& folder) {
  if (held(path, file)) return;
  drop(before_);
  before_ = std::move(newest_);
  newest_ = std::make_shared<Read>(path, file, reader_, folder);
  Queue& reads = queue();
  std::lock_guard<std::mutex> lock(reads.mutex);
  reads.waiting.push_back(newest_);
  if (reads.threads >= kMaxReadsInFlight) return;  // a running thread takes it up when its read ends
  ++reads.threads;
  std::thread(&PhotoReadAhead::readWhileWaiting).detach();
}

void PhotoReadAhead::readWhileWaiting() {
  threads::nameThread(pthread_self(), kThreadName);
  Queue& reads = queue();
  for (;;) {
    std::shared_ptr<Read> read;
    {
      std::lock_guard<std::mutex> lock(reads.mutex);
      if (reads.waiting.empty()) {
        --reads.threads;
        return;
      }
      read = std::move(reads.waiting.front());
      reads.waiting.pop_front();
    }
    ImportedPhoto photo;
    std::string error;
    const bool ok = read->reader ? read->reader(read->path, read->folder, photo, error)
                    : read->file ? readPhotoForImport(*read->file, read->folder, photo, error)
                                 : readPhotoForImport(read->path, read->folder, photo, error);
    {
      std::lock_guard<std::mutex> lock(read->mutex);
      read->photo = std::move(photo);
      read->error = std::move(error);
      read->ok = ok;
      read->finished = true;
    }
    read->finishedChanged.notify_all();
    read.reset();  // an abandoned photo is freed before the next read begins, or the thread is said to be done
  }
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
  // A read still waiting for a thread gets one: the reads ahead of it are finite.
  std::unique_lock<std::mutex> lock(read->mutex);
  read->finishedChanged.wait(lock, [&read] { return read->finished; });
  out = std::move(read->photo);
  error = std::move(read->error);
  ok = read->ok;
  return true;
}

void PhotoReadAhead::forget(const OpenedPhoto& file) {
  if (!file) return;
  if (std::shared_ptr<Read>* slot = held(file->path(), file)) drop(*slot);
}

void PhotoReadAhead::forget(const std::string& path) {
  if (std::shared_ptr<Read>* slot = held(path, nullptr)) drop(*slot);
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
