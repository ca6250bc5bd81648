// The plug-in's whole blur chain on a 1472 x 981 photo, with the real preview: a real document on a headless
// GL context, the real worker (whose background blurs run on its own EGL context), two cores (affinity;
// LP_NUM_THREADS=2 for llvmpipe; OpenCV on two threads). The matting benchmarks' scene is imported as a JPEG
// and its scribbles are painted through the scribble widget's handlers. The preview is a widget: run under a
// display (xvfb-run). The chain runs once with the background blur forced onto the GPU (/path:0) and once onto
// the CPU (/path:1), in one run, on the matting benchmarks' scene (/photo:0) and on real photographs with the
// marks a user would draw (/photo:1 the astronaut, 2 the cat, 3 the coffee cup; bench/matting/RealPhotos.h), and,
// when one is given, on a camera photograph opened from its own file (/photo:4; QUELLANE_BENCH_PHOTO, see
// CameraPhoto.h). Each figure is counted from the mouse-up of the last stroke (the mean of the iterations;
// *_median_ms the median):
//   seg_ms       the low-resolution segmentation has ended (its matte handed over)      command 5
//   low_ms       the low-resolution levels have ended                                  command 8
//   preview_ms   the fast-pass background has been handed to the preview               command 9
//   matte_ms     the full-size matte from the kept mask has been handed over           command 4
//   levels_ms    the full-size levels have ended                                       command 6
//   full_ms      the full-size background has been handed to the preview               command 7
// beside the same matting, level and blur calls timed alone on the same inputs right after each chain
// (*_alone_ms; on one thread kept from chain to chain, with matting objects and a level map kept and already
// used once, as the worker keeps its own, and each blur pass after an untimed one on that thread, so that they
// count the same work), and the plug-in's own share of each chain (wake-ups, captures, hand-offs, the preview's
// scaling and the main thread's subject sharpen): overhead_preview_pct and overhead_full_pct; gaps_ms is the
// time between the chain's commands, capture_ms one capture of the marks. On the last chain's inputs, the
// background pass alone at the fast (736 x 490) and full sizes on the GPU, on the CPU, in the CPU reference of
// the same rule and in an OpenCV disc bank of the same radii (gpu_*, cpu_*, ref_*, bank_* in ms; *_ratio
// against the GPU; cpu_*_vs_ref the CPU blur's largest difference from the reference in any channel); sharpen_ms
// the subject filter a new matte gets on the main thread.
// BM_SaveFormat saves the composed result in each format (ms, and the file's size in kB).
// BM_Import3000x2000 times importing a 3000 x 2000 JPEG (header, one decode at the shrunk size, PNG copy,
// layers, matting objects, fit); BM_ImportCameraPhoto the same for the camera photograph, when one is given.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/document/HeadlessDisplayFixture.h"
#include "bench/kits/DiscBankBlur.h"
#include "bench/matting/MattingScene.h"
#include "bench/matting/RealPhotos.h"
#include "bench/plugin/CameraPhoto.h"
#include "brush/BrushEngine.h"
#include "document/DocumentInterface.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/fileio/AtomicWrite.h"
#include "kits/gpufilter/BackgroundBlur.h"
#include "kits/gpufilter/CpuBackgroundBlur.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"
#include "kits/imageio/ImageEncoder.h"
#include "matting/SharedMatting.h"
#include "plugin/DocumentCommandSource.h"
#include "plugin/PhotoImport.h"
#include "plugin/PrivateFolder.h"
#include "plugin/ScribbleSession.h"
#include "plugin/ShowImageView.h"
#include "plugin/WatershedStep.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCameraPhoto = 4;  // the /photo argument of the camera photograph
constexpr int kBlurStrength = 2;  // the preview's strength after an import

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The preview as the worker and the import reach it, noting when each result has been handed over.
class PreviewViews : public plugin::ResultViews {
 public:
  void stopThread(bool stop) override { preview.stopThread(stop); }
  int imageCutAlgorithm() const override { return preview.getImageCutAlgorithm(); }
  void blurBackground(bool fast, const plugin::BlurLevelMap& levels) override {
    {
      // The matte the pass blurs under: the low-resolution one for the fast pass, the full-size one later.
      std::lock_guard<std::mutex> lock(mutex_);
      (fast ? fastMatte_ : fullMatte_) = matte_;
    }
    if (preview.dealBlurBackgroundImage(fast, levels)) {
      std::lock_guard<std::mutex> lock(mutex_);
      (fast ? fastHanded_ : fullHanded_) = Clock::now();
    }
  }
  void setMatte(std::shared_ptr<const cv::Mat> rgba) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      matteHanded_ = Clock::now();
      matte_ = rgba;
    }
    preview.setImage(std::move(rgba));
  }
  void setContour(std::shared_ptr<const cv::Mat>) override {}
  void photoImported(std::shared_ptr<const cv::Mat> rgba) override {
    photo = rgba;
    preview.setImageSize(rgba->cols, rgba->rows);
    preview.setImageCutAlgorithm(2);
    preview.setBlurMetrics(kBlurStrength);
    preview.setImage(rgba);
    preview.setBGImage(rgba);
  }
  Clock::time_point matteHanded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return matteHanded_;
  }
  Clock::time_point fastHanded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fastHanded_;
  }
  Clock::time_point fullHanded() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fullHanded_;
  }
  std::shared_ptr<const cv::Mat> fastMatte() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fastMatte_;
  }
  std::shared_ptr<const cv::Mat> fullMatte() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fullMatte_;
  }

  plugin::ShowImageView preview;
  std::shared_ptr<const cv::Mat> photo;

 private:
  std::mutex mutex_;
  Clock::time_point matteHanded_, fastHanded_, fullHanded_;
  std::shared_ptr<const cv::Mat> matte_, fastMatte_, fullMatte_;
};

// When each command started and ended, from the worker.
class Timeline {
 public:
  void record(int code, bool started) {
    std::lock_guard<std::mutex> lock(mutex_);
    (started ? starts_ : ends_)[code] = Clock::now();
    if (!started) ended_[code] = true;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (bool& e : ended_) e = false;
  }
  bool ended(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_[code];
  }
  Clock::time_point start(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_[code];
  }
  Clock::time_point end(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_[code];
  }

 private:
  std::mutex mutex_;
  Clock::time_point starts_[16], ends_[16];
  bool ended_[16] = {};
};

int quiet(int, int) { return 0; }

void serveTimers(const std::function<bool()>& done) {
  while (!done()) {
    appkit::drainMainThreadTasks();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(500);
  }
}

std::string writeJpeg(const std::string& file, const cv::Mat& bgr) {
  imageio::Bitmap bitmap;
  bitmap.width = bgr.cols;
  bitmap.height = bgr.rows;
  cv::Mat rgba;
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
  bitmap.rgba.assign(rgba.datastart, rgba.dataend);
  std::vector<uint8_t> bytes;
  if (!imageio::encodeImage(bitmap, imageio::EncodeFormat::Jpeg, bytes) ||
      !fileio::writeFileAtomically(file, bytes.data(), bytes.size()))
    std::abort();
  return file;
}

class BlurChainFixture : public docbench::HeadlessDisplayFixture {
 public:
  void SetUp(const benchmark::State& state) override {
    if (!appkit::Application::shared().initialize()) {
      std::fprintf(stderr, "the preview is a widget: run under a display (xvfb-run)\n");
      std::abort();
    }
    docbench::HeadlessDisplayFixture::SetUp(state);
    views = std::make_unique<PreviewViews>();
    if (DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat") != 0) std::abort();
    folder = std::make_unique<plugin::PrivateFolder>();
    document = DWD_OpenDatabaseAndTable2((folder->path() + "/bench.qvdb").c_str(), &quiet, -400, -300, 800, 600,
                                         800, 600);
    if (!document) std::abort();
    session = std::make_unique<plugin::ScribbleSession>(document, views.get(), folder->path());
    session->setViewFrame(800, 600);
    session->processor().setCommandObserver([this](int code, bool started) { timeline.record(code, started); });
  }
  void TearDown(const benchmark::State& state) override {
    session.reset();
    views.reset();
    appkit::drainMainThreadTasks();
    DWD_CloseDatabase(document);
    folder.reset();
    docbench::HeadlessDisplayFixture::TearDown(state);
  }

  // Imports and waits for the blur type the import applies and the commands it queues.
  void importAndSettle(const std::string& file) {
    timeline.clear();
    if (session->importImage(file) != 0) std::abort();
    serveTimers([&] { return timeline.ended(11) && timeline.ended(7); });
  }

  plugin::ScribblePointer at(float x, float y) {
    int l = 0, t = 0, w = 0, h = 0;
    DWD_GetPos(document, &l, &t, &w, &h);
    const plugin::ViewPoint p =
        plugin::canvasToWindow({x, y}, {float(l), float(t), float(w), float(h)}, 800, 800, 600);
    return {p.x, p.y, 800, 600};
  }
  // One scribble line as a mouse stroke over the photo (centred on the canvas's origin); the mouse-up is left to
  // the caller.
  void strokeWithoutRelease(const mattingbench::ScribbleLine& line) {
    plugin::ScribbleMarking& marking = session->marking();
    marking.changeColor(line.mark ? plugin::kSubjectColour : plugin::kBackgroundColour);
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
      const float x = line.from.x + (line.to.x - line.from.x) * float(i) / steps - photoWidth / 2;
      const float y = line.from.y + (line.to.y - line.from.y) * float(i) / steps - photoHeight / 2;
      if (i == 0) {
        session->input().mouseDown(at(x, y));
      } else {
        session->input().mouseDragged(at(x, y));
      }
    }
  }

  // The photo a chain runs on (the scene, or a real photograph at the scene's width, or the camera photograph's
  // own file) and its marks.
  std::string writePhoto(int which, std::vector<mattingbench::ScribbleLine>& lines) {
    if (which == kCameraPhoto) {
      const plugin_bench::CameraPhoto& camera = plugin_bench::cameraPhoto();
      lines = camera.lines;
      photoWidth = camera.width;
      photoHeight = camera.height;
      return camera.path;
    }
    cv::Mat bgr;
    if (which == 0) {
      bgr = mattingbench::scene().bgr;
      lines = mattingbench::sceneScribbleLines();
    } else {
      bgr = mattingbench::realPhotoAt(mattingbench::realPhotos().at(size_t(which - 1)), mattingbench::kWidth, lines);
      if (bgr.empty()) std::abort();
    }
    photoWidth = bgr.cols;
    photoHeight = bgr.rows;
    return writeJpeg(folder->path() + "/photo.jpg", bgr);
  }

  std::unique_ptr<plugin::PrivateFolder> folder;
  int photoWidth = 0, photoHeight = 0;
  DWD_HANDLE document = nullptr;
  std::unique_ptr<PreviewViews> views;
  Timeline timeline;
  std::unique_ptr<plugin::ScribbleSession> session;
};

// The thread the alone timings run on, kept from chain to chain as the worker is: its GL context, its pages and
// OpenCV's pool stay warm, as the worker's do, so that a call alone counts the same work as inside the chain.
class AloneThread {
 public:
  AloneThread() : thread_([this] { loop(); }) {}
  ~AloneThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      exit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Runs task on the thread and waits for it.
  void run(std::function<void()> task) {
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = std::move(task);
    wake_.notify_all();
    wake_.wait(lock, [this] { return !task_; });
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return exit_ || task_; });
      if (exit_) break;
      task_();
      task_ = nullptr;
      wake_.notify_all();
    }
    lock.unlock();
    gpufilter::FilterContext::releaseForThisThread();
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> task_;
  bool exit_ = false;
  std::thread thread_;
};

// One background pass's inputs as the preview hands them to the GPU: photo and matte at the pass's size.
struct PassInputs {
  cv::Mat photo, radius, matte;
};

cv::Mat atSize(const cv::Mat& m, int w, int h) {
  if (m.cols == w && m.rows == h) return m;
  cv::Mat r;
  cv::resize(m, r, cv::Size(w, h), 0, 0, m.cols > w ? cv::INTER_AREA : cv::INTER_LINEAR);
  return r;
}

// The mean of `runs` passes on a thread of its own, as on the worker: on the GPU the thread's EGL context and
// the compiled program are made by a first, untimed pass.
double passMs(const PassInputs& in, int runs, bool onGpu) {
  double total = 0;
  std::thread thread([&] {
    std::atomic<bool> stop{false};
    const auto pass = [&] {
      return onGpu ? gpufilter::blurBackgroundOnGpu(in.photo, in.radius, in.matte, stop)
                   : gpufilter::blurBackgroundOnCpu(in.photo, in.radius, in.matte, &stop);
    };
    if (onGpu && pass().empty()) std::abort();
    for (int i = 0; i < runs; ++i) {
      const Clock::time_point t0 = Clock::now();
      if (pass().empty()) std::abort();
      total += msBetween(t0, Clock::now());
    }
    gpufilter::FilterContext::releaseForThisThread();
  });
  thread.join();
  return total / runs;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The calls the chain makes, on the inputs it had, one after another without the worker.
struct AloneTimes {
  double seg = 0, low = 0, smallRadii = 0, blurFast = 0, matte = 0, levels = 0, fullRadii = 0, blurFull = 0;
  void add(const AloneTimes& t) {
    seg += t.seg, low += t.low, smallRadii += t.smallRadii, blurFast += t.blurFast;
    matte += t.matte, levels += t.levels, fullRadii += t.fullRadii, blurFull += t.blurFull;
  }
  void divide(double n) {
    for (double* v : {&seg, &low, &smallRadii, &blurFast, &matte, &levels, &fullRadii, &blurFull}) *v /= n;
  }
};

// The matting objects the alone timings run on, kept from chain to chain as the worker keeps its own: a first
// run on fresh objects would also count making their graph and buffers, which the chain's steps no longer do.
struct AloneMatting {
  matting::SharedMatting low{[](const cv::Mat&) {}, [](std::vector<unsigned char>, int, int) {}};
  matting::SharedMatting full{[](const cv::Mat&) {}, [](std::vector<unsigned char>, int, int) {}};
  std::atomic<bool> stop{false};
  plugin::BlurLevelMap map{stop};  // kept as the worker keeps its own
  bool used = false;
  AloneThread thread;
};

// The time of one call on the alone thread, after an untimed call on the same inputs when warm is set (a step
// whose first call on new objects makes their buffers, which the chain's steps no longer do).
double timedOnThread(AloneThread& thread, const std::function<void()>& call, bool warm) {
  double ms = 0;
  thread.run([&] {
    if (warm) call();
    const Clock::time_point t0 = Clock::now();
    call();
    ms = msBetween(t0, Clock::now());
  });
  return ms;
}

// One background pass on the alone thread, after an untimed one (on the GPU the first pass of a thread makes
// its context and program).
double passOnThread(AloneThread& thread, const PassInputs& in, bool onGpu) {
  std::atomic<bool> stop{false};
  return timedOnThread(
      thread,
      [&] {
        const cv::Mat out = onGpu ? gpufilter::blurBackgroundOnGpu(in.photo, in.radius, in.matte, stop)
                                  : gpufilter::blurBackgroundOnCpu(in.photo, in.radius, in.matte, &stop);
        if (out.empty()) std::abort();
      },
      true);
}

AloneTimes timeAlone(const plugin::ScribbleSession& session, const std::vector<unsigned char>& photo,
                     const cv::Mat& photoTopFirst, const cv::Mat& fastMatte, const cv::Mat& fullMatte,
                     const plugin::PixelBlock& keptMask, bool onGpu, AloneMatting& objects,
                     PassInputs& fastPass, PassInputs& fullPass) {
  AloneTimes t;
  const plugin::ScribbleState& s = session.state();
  plugin::DocumentCommandSource source(s);
  plugin::CommandInputs in = source.captureInputs(5);
  in.levelLayer = source.captureInputs(8).levelLayer;
  const int w = s.imageWidth, h = s.imageHeight;
  std::atomic<bool> stop{false};
  matting::SharedMatting& low = objects.low;
  matting::SharedMatting& full = objects.full;
  if (!objects.used) {
    low.loadSmallImageWithBuffer(photo.data(), w, h, 4);
    low.setImageBuffer(photo.data(), w, h, 4);
    full.loadImageWithBuffer(photo.data(), w, h, 4);
    full.setImageBuffer(photo.data(), w, h, 4);
  }

  // The scribble mask the segmentation reads: subject 1, other marks 0, unmarked 3, rows flipped.
  std::vector<unsigned char> mask(size_t(w) * h, 3);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = in.scribbleLayer->data() + (size_t(r) * w + x) * 4;
      mask[size_t(h - 1 - r) * w + x] = p[0] >= 240 ? 1 : p[3] != 0 ? 0 : 3;
    }
  const auto segment = [&] {
    low.changeGrabCutScibbleBuffer(int(in.markerX), int(in.markerY), int(in.markerWidth), int(in.markerHeight),
                                   mask.data(), w, h, 2);
  };
  AloneThread& thread = objects.thread;
  t.seg = timedOnThread(thread, segment, !objects.used);

  plugin::BlurLevelMap& map = objects.map;
  const plugin::WatershedInput step{in.levelLayer->data(), w, h, s.smallWidth, s.smallHeight};
  t.low = timedOnThread(thread, [&] { plugin::runWatershedStep(low, step, true, map, stop); }, false);

  const int fw = w / kBlurStrength, fh = h / kBlurStrength;
  fastPass.radius.create(fh, fw, CV_8UC1);
  t.smallRadii = timedOnThread(thread, [&] { map.smallRadiusMap(fastPass.radius.data, fw, fh); }, false);
  fastPass.photo = atSize(photoTopFirst, fw, fh);
  fastPass.matte = atSize(fastMatte, fw, fh);
  t.blurFast = passOnThread(thread, fastPass, onGpu);

  std::vector<unsigned char> trimap(size_t(w) * h);
  for (size_t i = 0; i < trimap.size(); ++i) {
    const unsigned char* p = keptMask->data() + i * 4;
    trimap[i] = p[0] ? 0 : p[1] ? 255 : 128;
  }
  const auto solve = [&] {
    full.loadTrimap(trimap.data(), w, h, 1);
    full.solveAlpha();
  };
  t.matte = timedOnThread(thread, solve, !objects.used);
  objects.used = true;

  t.levels = timedOnThread(thread, [&] { plugin::runWatershedStep(full, step, false, map, stop); }, false);

  fullPass.radius.create(h, w, CV_8UC1);
  t.fullRadii =
      timedOnThread(thread, [&] { map.fullRadiusMap(kBlurStrength, fullPass.radius.data, w, h); }, false);
  fullPass.photo = photoTopFirst;
  fullPass.matte = fullMatte;
  t.blurFull = passOnThread(thread, fullPass, onGpu);
  return t;
}

// The photos the chain runs on: the camera photograph's only when one is given.
std::vector<int64_t> photoArguments() {
  std::vector<int64_t> photos = {0, 1, 2, 3};
  if (!plugin_bench::cameraPhoto().path.empty()) photos.push_back(kCameraPhoto);
  return photos;
}

BENCHMARK_DEFINE_F(BlurChainFixture, BM_BlurChain)(benchmark::State& state) {
  const bool onGpu = state.range(0) == 0;
  setenv("QUELLANE_BLUR_PATH", onGpu ? "gpu" : "cpu", 1);  // the worker is idle until the import below
  state.SetLabel(onGpu ? "blur on the GPU" : "blur on the CPU");
  std::vector<mattingbench::ScribbleLine> lines;
  const std::string file = writePhoto(int(state.range(1)), lines);
  importAndSettle(file);
  plugin::ScribbleMarking& marking = session->marking();
  const plugin::ScribbleState& s = session->state();
  // A brush 14 canvas pixels wide, as the scene's scribbles are drawn.
  session->state().brushSizeSlider = std::log(float(mattingbench::kSceneBrushWidth) / 2 * s.scale);
  marking.setBlurMode(1);
  marking.changeBrush("pen_1.bru");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    strokeWithoutRelease(lines[i]);
    session->input().mouseUp(at(0, 0));
  }
  appkit::waitOnMainThread([&] { return session->processor().isEndThreadStatus(); });

  std::vector<unsigned char> photo;
  {
    plugin::ImportedPhoto decoded;
    std::string error;
    if (!plugin::readPhotoForImport(file, folder->path(), decoded, error)) std::abort();
    photo = std::move(decoded.bottomFirst);
  }
  double seg = 0, low = 0, preview = 0, matte = 0, levels = 0, full = 0, own = 0, runs = 0;
  AloneTimes alone;
  AloneMatting aloneObjects;
  std::vector<double> previews, fulls;
  PassInputs fastPass, fullPass;
  for (auto _ : state) {
    appkit::waitOnMainThread([&] { return session->processor().isEndThreadStatus(); });
    strokeWithoutRelease(lines.back());
    timeline.clear();
    const Clock::time_point up = Clock::now();
    session->input().mouseUp(at(0, 0));
    appkit::waitOnMainThread([&] { return timeline.ended(7); });
    const Clock::time_point done = views->fullHanded();
    if (done < up || views->fastHanded() < up || views->matteHanded() < up) {
      state.SkipWithError("a background or matte of this chain was not handed over");
      return;
    }
    state.SetIterationTime(msBetween(up, done) / 1000.0);
    seg += msBetween(up, timeline.end(5));
    low += msBetween(up, timeline.end(8));
    preview += msBetween(up, views->fastHanded());
    previews.push_back(msBetween(up, views->fastHanded()));
    fulls.push_back(msBetween(up, done));
    matte += msBetween(up, timeline.end(4));
    levels += msBetween(up, timeline.end(6));
    full += msBetween(up, done);
    double inside = 0;
    for (int code : {5, 8, 9, 4, 6, 7}) inside += msBetween(timeline.start(code), timeline.end(code));
    own += msBetween(up, timeline.end(7)) - inside;
    // The same calls alone, on the inputs this chain had, right after it (the machine as busy as it was).
    alone.add(timeAlone(*session, photo, *views->photo, *views->fastMatte(), *views->fullMatte(),
                        session->processor().keptTrimapMask(), onGpu, aloneObjects, fastPass, fullPass));
    runs += 1;
  }
  alone.divide(runs);
  {
    plugin::DocumentCommandSource source(session->state());
    const Clock::time_point t0 = Clock::now();
    source.captureInputs(5);
    state.counters["capture_ms"] = msBetween(t0, Clock::now());
  }
  state.counters["seg_ms"] = seg / runs;
  state.counters["low_ms"] = low / runs;
  state.counters["preview_ms"] = preview / runs;
  state.counters["matte_ms"] = matte / runs;
  state.counters["levels_ms"] = levels / runs;
  state.counters["full_ms"] = full / runs;
  state.counters["preview_median_ms"] = median(previews);
  state.counters["full_median_ms"] = median(fulls);
  state.counters["gaps_ms"] = own / runs;
  const double alonePreview = alone.seg + alone.low + alone.smallRadii + alone.blurFast;
  const double aloneFull = alonePreview + alone.matte + alone.levels + alone.fullRadii + alone.blurFull;
  state.counters["seg_alone_ms"] = alone.seg;
  state.counters["low_alone_ms"] = alone.seg + alone.low;
  state.counters["preview_alone_ms"] = alonePreview;
  state.counters["matte_alone_ms"] = alonePreview + alone.matte;
  state.counters["levels_alone_ms"] = alonePreview + alone.matte + alone.levels;
  state.counters["full_alone_ms"] = aloneFull;
  state.counters["overhead_preview_pct"] = 100.0 * (preview / runs - alonePreview) / (preview / runs);
  state.counters["overhead_full_pct"] = 100.0 * (full / runs - aloneFull) / (full / runs);

  // The background pass alone on the last chain's inputs: GPU, CPU, the CPU reference and the disc bank.
  for (auto* pass : {&fastPass, &fullPass}) {
    const std::string size = pass == &fastPass ? "fast" : "full";
    const double gpu = passMs(*pass, 3, true);
    const double cpu = passMs(*pass, 3, false);
    Clock::time_point t0 = Clock::now();
    const cv::Mat referenceOut = gpufilter::blurOnCpu(pass->photo, pass->radius, pass->matte);
    const double reference = msBetween(t0, Clock::now());
    // How far the CPU blur is from the reference on the chain's own inputs (at most 1 in any channel).
    state.counters["cpu_" + size + "_vs_ref"] =
        cv::norm(gpufilter::blurBackgroundOnCpu(pass->photo, pass->radius, pass->matte), referenceOut, cv::NORM_INF);
    t0 = Clock::now();
    benchmark::DoNotOptimize(benchblur::discBankBlur(pass->photo, pass->radius, pass->matte));
    const double bank = msBetween(t0, Clock::now());
    state.counters["gpu_" + size + "_ms"] = gpu;
    state.counters["cpu_" + size + "_ms"] = cpu;
    state.counters["ref_" + size + "_ms"] = reference;
    state.counters["bank_" + size + "_ms"] = bank;
    state.counters["cpu_" + size + "_ratio"] = cpu / gpu;
    state.counters["ref_" + size + "_ratio"] = reference / gpu;
    state.counters["bank_" + size + "_ratio"] = bank / gpu;
  }
  // The subject filter a new matte gets, on the main thread.
  {
    const int n = 3;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < n; ++i) views->preview.refreshFilterUI();
    state.counters["sharpen_ms"] = msBetween(t0, Clock::now()) / n;
  }
  // Saving the composed result in each format (compose, encode, atomic write).
  for (const char* format : {"png", "jpg", "bmp", "tiff", "gif"}) {
    const std::string path = folder->path() + "/result." + format;
    const Clock::time_point t0 = Clock::now();
    std::string error;
    if (!views->preview.saveImage(path, &error)) {
      state.SkipWithError(("saving " + path + ": " + error).c_str());
      return;
    }
    state.counters[std::string("save_") + format + "_ms"] = msBetween(t0, Clock::now());
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) state.counters[std::string("save_") + format + "_kB"] = double(st.st_size) / 1024;
  }
}
BENCHMARK_REGISTER_F(BlurChainFixture, BM_BlurChain)
    ->ArgNames({"path", "photo"})
    ->ArgsProduct({{0, 1}, photoArguments()})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void importEach(benchmark::State& state, BlurChainFixture& chain, const std::string& file) {
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    if (chain.session->importImage(file) != 0) std::abort();
    state.SetIterationTime(msBetween(t0, Clock::now()) / 1000.0);
    chain.timeline.clear();
    serveTimers([&] { return chain.timeline.ended(11) && chain.timeline.ended(7); });
  }
}

BENCHMARK_DEFINE_F(BlurChainFixture, BM_Import3000x2000)(benchmark::State& state) {
  cv::Mat large;
  cv::resize(mattingbench::scene().bgr, large, cv::Size(3000, 2000), 0, 0, cv::INTER_LINEAR);
  importEach(state, *this, writeJpeg(folder->path() + "/large.jpg", large));
}
BENCHMARK_REGISTER_F(BlurChainFixture, BM_Import3000x2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_DEFINE_F(BlurChainFixture, BM_ImportCameraPhoto)(benchmark::State& state) {
  if (plugin_bench::cameraPhoto().path.empty()) return state.SkipWithError("no QUELLANE_BENCH_PHOTO given");
  importEach(state, *this, plugin_bench::cameraPhoto().path);
}
BENCHMARK_REGISTER_F(BlurChainFixture, BM_ImportCameraPhoto)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Two cores, as on the smallest machine the goals are set for.
const bool kTwoCores = [] {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    cpu_set_t two;
    CPU_ZERO(&two);
    int n = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &two);
        ++n;
      }
    sched_setaffinity(0, sizeof(two), &two);
  }
  cv::setNumThreads(2);
  // llvmpipe's threads, read when the first GL context is made.
  setenv("LP_NUM_THREADS", "2", 0);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
