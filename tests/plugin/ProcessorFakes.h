#pragma once
// Stand-ins for the document and the preview: the document hands out fixed layer copies, the views record what
// reaches them (and on which thread), and a blur can be held at a gate to keep the worker busy.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "plugin/BlurLevelMap.h"
#include "plugin/CommandInputs.h"

namespace plugintest {

class FakeSource : public plugin::CommandSource {
 public:
  plugin::CommandInputs captureInputs(int code) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++captures;
    codes.push_back(code);
    return inputs;
  }
  std::mutex mutex;
  plugin::CommandInputs inputs;
  int captures = 0;
  std::vector<int> codes;  // the command each capture was for
};

class RecordingViews : public plugin::ResultViews {
 public:
  void stopThread(bool stop) override { stopped = stop; }
  int imageCutAlgorithm() const override { return algorithm; }
  void blurBackground(bool fast, const plugin::BlurLevelMap&) override {
    log(fast ? "blur-fast" : "blur-full");
    std::unique_lock<std::mutex> lock(mutex);
    ++blursStarted;
    changed.notify_all();
    changed.wait(lock, [this] { return !holdBlurs; });
  }
  void setMatte(std::shared_ptr<const cv::Mat> rgba) override {
    offMain = offMain || !appkit::isMainThread();
    lastMatte = std::move(rgba);
    log("matte");
  }
  void setContour(std::shared_ptr<const cv::Mat> rgba) override {
    offMain = offMain || !appkit::isMainThread();
    log(rgba ? "contour" : "no-contour");
  }

  void hold(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    holdBlurs = on;
    changed.notify_all();
  }
  // Main thread: waits (serving main-thread tasks) until n blurs have started.
  void waitForBlurs(int n) {
    appkit::waitOnMainThread([&] {
      std::lock_guard<std::mutex> lock(mutex);
      return blursStarted >= n;
    });
  }
  std::vector<std::string> events() {
    std::lock_guard<std::mutex> lock(mutex);
    return eventLog;
  }
  size_t count(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (const auto& x : eventLog) n += x == e;
    return n;
  }

  std::atomic<bool> stopped{false};
  std::atomic<bool> offMain{false};
  int algorithm = 1;
  std::shared_ptr<const cv::Mat> lastMatte;

 private:
  void log(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex);
    eventLog.push_back(e);
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool holdBlurs = false;
  int blursStarted = 0;
  std::vector<std::string> eventLog;
};

// Serves main-thread tasks for a while (results arrive through them).
inline void serveMainThread(std::chrono::milliseconds time) {
  auto end = std::chrono::steady_clock::now() + time;
  appkit::waitOnMainThread([&] { return std::chrono::steady_clock::now() >= end; });
}

}  // namespace plugintest
