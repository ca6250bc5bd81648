// The photo read ahead of its import, with reads a test holds up: the main thread never waits for a read of
// another path, a superseded read is abandoned or kept as the header says, photos handed over quickly are each
// read once by at most two threads, and the owner goes at once.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "plugin/PhotoReadAhead.h"
#include "tests/support/WaitScale.h"

namespace {

using plugin::ImportedPhoto;
using plugin::PhotoReadAhead;

// Reads that end only when the test releases their path. A read's photo is marked with its path's length
// and which read of that path it was; "bad" fails.
struct HeldReads {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> released;
  std::map<std::string, int> started;
  std::map<std::string, std::string> threadNames;
  int running = 0, mostRunning = 0;  // reads under way at once
  int mostThreads = 0;               // reading threads alive at once, as the process lists them

  bool read(const std::string& path, ImportedPhoto& out, std::string& error) {
    std::string name;
    std::getline(std::ifstream("/proc/thread-self/comm"), name);
    const int threads = ReadingThreads();
    std::unique_lock<std::mutex> lock(mutex);
    const int number = ++started[path];
    threadNames[path] = name;
    mostRunning = std::max(mostRunning, ++running);
    mostThreads = std::max(mostThreads, threads);
    changed.notify_all();
    changed.wait(lock, [&] { return released.count(path) > 0; });
    --running;
    out.width = static_cast<int>(path.size());
    out.height = number;
    if (path == "bad") error = "unreadable";
    return path != "bad";
  }
  void release(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    released.insert(path);
    changed.notify_all();
  }
  void releaseAll() {
    for (const char* path : {"a", "bb", "ccc", "dddd", "bad"}) release(path);
  }
  static int ReadingThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::string name;
      std::getline(std::ifstream(task.path() / "comm"), name);
      count += name == PhotoReadAhead::kThreadName;
    }
    return count;
  }
  int startedOf(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    return started[path];
  }
};

class PhotoReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    readAhead = std::make_unique<PhotoReadAhead>(
        [reads = reads](const std::string& path, const std::string&, ImportedPhoto& out, std::string& error) {
          return reads->read(path, out, error);
        });
  }
  void TearDown() override {
    // Abandoned reads end once released; their threads must be gone before the next case counts.
    reads->releaseAll();
    readAhead.reset();
    const auto deadline = std::chrono::steady_clock::now() + testsupport::scaledWait();
    while (PhotoReadAhead::anyRunning() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(PhotoReadAhead::anyRunning());
  }

  // Runs step on another thread (the owner's only user meanwhile) and says whether it returned in time while
  // the reads stay held; a step that waits for a held read is let go by releasing them all.
  bool ReturnsAtOnce(const std::function<void()>& step) {
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(testsupport::scaledWait(10)) == std::future_status::ready) return true;
    reads->releaseAll();
    done.wait();
    return false;
  }

  // The photo take hands over for path: {width, height}, {-1, -1} when none was held, {0, 0} when it failed.
  std::pair<int, int> Take(const std::string& path) {
    ImportedPhoto photo;
    std::string error;
    bool ok = false;
    if (!readAhead->take(path, photo, error, ok)) return {-1, -1};
    return ok ? std::make_pair(photo.width, photo.height) : std::make_pair(0, 0);
  }

  void WaitUntilStarted(const std::string& path) {
    std::unique_lock<std::mutex> lock(reads->mutex);
    reads->changed.wait(lock, [&] { return reads->started[path] > 0; });
  }

  std::shared_ptr<HeldReads> reads = std::make_shared<HeldReads>();
  std::unique_ptr<PhotoReadAhead> readAhead;
};

TEST_F(PhotoReadAheadTest, AReadOfAnotherPathNeverHoldsUpTheMainThread) {
  // Another path while a read runs: the start returns, and the newer read is taken without the older ending.
  readAhead->start("a", "");
  WaitUntilStarted("a");
  EXPECT_TRUE(ReturnsAtOnce([&] { readAhead->start("bb", ""); }));
  reads->release("bb");
  EXPECT_EQ(std::make_pair(2, 1), Take("bb"));
  EXPECT_EQ(std::make_pair(-1, -1), Take("bb")) << "taken once";
  // The one before is still held for its own import, which waits for it.
  EXPECT_TRUE(readAhead->reading("a"));
  reads->release("a");
  EXPECT_EQ(std::make_pair(1, 1), Take("a"));
  EXPECT_EQ(1, reads->startedOf("a"));
  EXPECT_EQ("photo-readahead", reads->threadNames["a"]);
}

TEST_F(PhotoReadAheadTest, AReadTwiceSupersededIsAbandonedAndNeverTaken) {
  readAhead->start("a", "");
  readAhead->start("bb", "");
  EXPECT_TRUE(ReturnsAtOnce([&] { readAhead->start("ccc", ""); }));
  // "a" still runs, held up, and nothing waits for it: its import reads the file itself.
  EXPECT_TRUE(ReturnsAtOnce([&] { EXPECT_EQ(std::make_pair(-1, -1), Take("a")); }));
  EXPECT_FALSE(readAhead->reading("a"));
  EXPECT_TRUE(PhotoReadAhead::anyRunning());
  reads->release("ccc");
  reads->release("bb");
  EXPECT_EQ(std::make_pair(3, 1), Take("ccc"));
  EXPECT_EQ(std::make_pair(2, 1), Take("bb"));
}

TEST_F(PhotoReadAheadTest, TheSamePathIsReadOnceAndAFinishedReadIsKeptForItsOwnImport) {
  readAhead->start("a", "");
  readAhead->start("a", "");
  reads->release("a");
  while (readAhead->reading("a")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A finished read of another path stays for its own import, as long as it is one of the two held.
  readAhead->start("bb", "");
  readAhead->start("a", "");
  EXPECT_EQ(1, reads->startedOf("a"));
  reads->release("bb");
  EXPECT_EQ(std::make_pair(2, 1), Take("bb"));
  EXPECT_EQ(std::make_pair(1, 1), Take("a"));
  // A read that failed hands its failure over.
  readAhead->start("bad", "");
  reads->release("bad");
  ImportedPhoto photo;
  std::string error;
  bool ok = true;
  EXPECT_TRUE(readAhead->take("bad", photo, error, ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ("unreadable", error);
}

// Four photos handed over quickly, the import of each but the last superseded (and so forgotten, as the plug-in's
// view forgets it) or not: no photo is read twice, two are read at once at most, and a read forgotten before its
// turn is never read.
TEST_F(PhotoReadAheadTest, PhotosHandedOverQuicklyAreEachReadOnceByTwoThreadsAtMost) {
  for (const bool forgetSuperseded : {true, false}) {
    SCOPED_TRACE(forgetSuperseded ? "superseded reads forgotten" : "superseded reads kept");
    reads = std::make_shared<HeldReads>();
    SetUp();
    // Two reads under way (a read dropped before it has begun is never read), then two more.
    for (const char* path : {"a", "bb", "ccc", "dddd"}) {
      EXPECT_TRUE(ReturnsAtOnce([&] { readAhead->start(path, ""); })) << path;
      if (path == std::string("bb")) {
        WaitUntilStarted("a");
        WaitUntilStarted("bb");
      }
    }
    if (forgetSuperseded) readAhead->forget("ccc");
    EXPECT_TRUE(readAhead->reading("dddd")) << "waiting for a thread";
    // Each read that ends lets the next waiting one begin.
    reads->release("a");
    if (!forgetSuperseded) {
      WaitUntilStarted("ccc");
      reads->release("ccc");
      EXPECT_EQ(std::make_pair(3, 1), Take("ccc"));
    }
    reads->release("dddd");
    EXPECT_EQ(std::make_pair(4, 1), Take("dddd"));
    reads->release("bb");
    TearDown();
    EXPECT_EQ(reads->startedOf("ccc"), forgetSuperseded ? 0 : 1);
    for (const char* path : {"a", "bb", "dddd"}) EXPECT_EQ(1, reads->startedOf(path)) << path;
    EXPECT_EQ(2, reads->mostRunning);
    EXPECT_LE(reads->mostThreads, 2);
  }
}

TEST_F(PhotoReadAheadTest, TheOwnerGoesAtOnceWhileItsReadsRun) {
  readAhead->start("a", "");
  readAhead->start("bb", "");
  WaitUntilStarted("bb");
  EXPECT_TRUE(ReturnsAtOnce([&] { readAhead.reset(); }));
  EXPECT_TRUE(PhotoReadAhead::anyRunning()) << "the reads end by themselves, once released";
}

}  // namespace
