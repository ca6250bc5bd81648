// Speed of the whole paint canvas as the shell drives it, on the headless GL context: a 2048 x 2048 display of
// the document {-1024, -1024, 2048, 2048} with four layers (a 1472 x 981 image layer, two scribbled paint layers,
// one empty paint layer), drawn each frame with DWD_CanvasDisplay2 into a bound 2048 x 2048 frame buffer.
// - StrokeToDisplay: one DWD_StrokeTo of the pen (radius 8 and 40), the frame's prepare and display, glFinish;
//   the 99th percentile of these frames (target: 33 ms).
// - RefreshAfterPan: a pan of 256 pixels and the frames until the refresh completes: the total time and the
//   worst frame (prepare + display, target: 33 ms).
// - UndoRedoLastStroke: undo and redo of the last stroke to a refreshed picture, in a document of 100 strokes
//   and one of 10,000, the last stroke the same in both (target: the ratio at most 2).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/document/HeadlessDisplayFixture.h"
#include "brush/BrushEngine.h"
#include "brush/BrushSettings.h"
#include "document/DocumentInterface.h"
#include "document/PaintCanvas.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

constexpr int kSide = docbench::kDisplaySide;
using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(std::ceil(p * values.size())) - 1);
  return values[at];
}

class CanvasFixture : public docbench::HeadlessDisplayFixture {
 public:
  void SetUp(const benchmark::State& state) override {
    HeadlessDisplayFixture::SetUp(state);
    if (DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat") != 0) std::abort();
    folder = std::make_unique<doctest::TempDir>();
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  }
  void TearDown(const benchmark::State& state) override {
    CloseDocument();
    glDeleteFramebuffers(1, &frame);
    glDeleteTextures(1, &colour);
    folder.reset();
    HeadlessDisplayFixture::TearDown(state);
  }

  // The four-layer document; `strokes` short pen strokes on the scribbled layers.
  void OpenDocument(const std::string& name, int strokes) {
    h = DWD_OpenDatabaseAndTable2(folder->File(name).c_str(), nullptr, -1024, -1024, kSide, kSide, kSide, kSide);
    if (!h) std::abort();
    pen = DWD_CreateBrushFromPackage(h, "pen_1.bru");
    SetRadius(8);
    const int scribbledBelow = DWD_Layer_GetActive(h);
    // The photo at the bottom: a colour ramp, rows bottom first.
    std::vector<unsigned char> photo(1472 * 981 * 4);
    for (int y = 0; y < 981; ++y) {
      for (int x = 0; x < 1472; ++x) {
        unsigned char* p = &photo[(static_cast<size_t>(y) * 1472 + x) * 4];
        p[0] = static_cast<unsigned char>(x), p[1] = static_cast<unsigned char>(y), p[2] = 128, p[3] = 255;
      }
    }
    DWD_Layer_Add_ImageData(h, QV_LAYER_IMAGE, 0, photo.data(), 1472, 981, -736, -490);
    const int scribbledAbove = DWD_Layer_Add(h, 2);
    DWD_Layer_Add(h, 3);  // stays empty
    // Half the strokes on each scribbled layer, each painted on a refreshed picture as the user paints.
    DWD_Layer_SetActive(h, scribbledBelow);
    Refresh();
    for (int i = 0; i < strokes / 2; ++i) Scribble(i, 4);
    DWD_Layer_SetActive(h, scribbledAbove);
    Refresh();
    for (int i = strokes / 2; i < strokes; ++i) Scribble(i, 4);
    Refresh();
    if (DWD_WaitFinishSaving(h) != 1) std::abort();
  }
  void CloseDocument() {
    if (!h) return;
    DWD_DestroyBursh(h, pen);
    DWD_CloseDatabase(h);
    h = nullptr;
  }
  void SetRadius(double radius) {
    DWD_SetBrushParam(h, pen, BRUSH_RADIUS_LOGARITHMIC, static_cast<float>(std::log(radius)));
  }
  // A short stroke of `points` points at a place that follows from n, spread over the document.
  void Scribble(int n, int points) {
    const int x = -1000 + (n * 367) % 1950, y = -1000 + (n * 613) % 1950;
    DWD_BeginOneStroke(h);
    for (int i = 0; i < points; ++i) {
      DWD_StrokeTo(h, pen, 0x3050E0u + n * 97, x + 9 * i, y + 5 * i, 1.0f, i == 0 ? 5.1f : 0.01f);
    }
    DWD_EndOneStroke(h);
  }
  void Refresh() {
    DWD_StartRefreshing(h);
    DWD_WaitRefreshed2(h);
  }
  // One frame of the shell: prepare, display into the frame buffer, wait for the GPU.
  void Frame() {
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glViewport(0, 0, kSide, kSide);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    DWD_CanvasDisplayPrepare(h);
    DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{kSide, kSide}, qvpoint{0, 0}, qvpoint{kSide, kSide});
    glFinish();
  }
  // The same stroke twice at one place in every document, so that undoing the last costs the same but for the
  // history (a stroke's first point also marks the cells where the brush last was).
  void SameLastStroke() {
    Scribble(12345, 4);
    Scribble(12345, 4);
    Refresh();
    if (DWD_WaitFinishSaving(h) != 1) std::abort();
  }
  int Status() { return (*static_cast<CPaintCanvas**>(h))->GetRefreshStatus(); }

  std::unique_ptr<doctest::TempDir> folder;
  GLuint colour = 0, frame = 0;
  DWD_HANDLE h = nullptr;
  void* pen = nullptr;
};

BENCHMARK_DEFINE_F(CanvasFixture, StrokeToDisplay)(benchmark::State& state) {
  OpenDocument("stroke.qvdb", 60);
  SetRadius(static_cast<double>(state.range(0)));
  std::vector<double> frames;
  int n = 0;
  for (auto _ : state) {
    // A stroke sweeps across the display; a new one begins every 200 points.
    if (n % 200 == 0) {
      if (n) DWD_EndOneStroke(h);
      DWD_BeginOneStroke(h);
    }
    const int x = -900 + (n * 7) % 1800, y = -900 + ((n / 257) * 151) % 1800;
    const auto start = Clock::now();
    DWD_StrokeTo(h, pen, 0x0000FFu, x, y, 1.0f, n % 200 == 0 ? 5.1f : 0.01f);
    Frame();
    frames.push_back(Millis(start));
    ++n;
  }
  DWD_EndOneStroke(h);
  state.counters["p50_ms"] = Percentile(frames, 0.50);
  state.counters["p99_ms"] = Percentile(frames, 0.99);
  state.counters["max_ms"] = Percentile(frames, 1.0);
}
BENCHMARK_REGISTER_F(CanvasFixture, StrokeToDisplay)
    ->Arg(8)
    ->Arg(40)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame alone, refreshed and still: what every other figure here includes.
BENCHMARK_DEFINE_F(CanvasFixture, FrameOfAStillPicture)(benchmark::State& state) {
  OpenDocument("still.qvdb", 60);
  for (auto _ : state) Frame();
}
BENCHMARK_REGISTER_F(CanvasFixture, FrameOfAStillPicture)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_DEFINE_F(CanvasFixture, RefreshAfterPan)(benchmark::State& state) {
  OpenDocument("pan.qvdb", 400);
  double worst = 0, total = 0, panCall = 0;
  int frames = 0, pans = 0, worstAt = 0;
  for (auto _ : state) {
    const int shift = pans++ % 2 ? 0 : 256;
    const auto start = Clock::now();
    // The pan as the shell's handler makes it (between two frames): the snapshot, the move, the restart.
    DWD_MoivingToPos(h, -1024 + shift, -1024 + shift / 2, kSide, kSide);
    DWD_StartRefreshing(h);
    panCall = std::max(panCall, Millis(start));
    int frame = 0;
    do {
      const auto frameStart = Clock::now();
      Frame();
      const double took = Millis(frameStart);
      if (took > worst) worst = took, worstAt = frame;
      ++frame;
    } while (Status() != CANVAS_REFRESHED);
    frames += frame;
    total += Millis(start);
  }
  state.counters["total_ms"] = total / pans;
  state.counters["worst_frame_ms"] = worst;
  state.counters["worst_frame_at"] = worstAt;
  state.counters["pan_call_ms"] = panCall;
  state.counters["frames"] = static_cast<double>(frames) / pans;
}
BENCHMARK_REGISTER_F(CanvasFixture, RefreshAfterPan)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undo and redo of the last stroke until the picture is refreshed again, averaged over `rounds`.
double UndoRedoMillis(CanvasFixture& f, int rounds) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // The GPU's share counts too: a picture redrawn in place is only queued when the calls return.
    DWD_UndoStroke(f.h);
    DWD_WaitRefreshed2(f.h);
    glFinish();
    DWD_RedoStroke(f.h);
    DWD_WaitRefreshed2(f.h);
    glFinish();
  }
  return Millis(start) / rounds;
}

BENCHMARK_DEFINE_F(CanvasFixture, UndoRedoLastStroke)(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    OpenDocument("small.qvdb", 100);
    SameLastStroke();
    small = UndoRedoMillis(*this, 50);
    CloseDocument();
    OpenDocument("large.qvdb", 10000);
    SameLastStroke();
    large = UndoRedoMillis(*this, 50);
    CloseDocument();
  }
  state.counters["strokes100_ms"] = small;
  state.counters["strokes10000_ms"] = large;
  state.counters["ratio"] = small > 0 ? large / small : 0;
}
BENCHMARK_REGISTER_F(CanvasFixture, UndoRedoLastStroke)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
