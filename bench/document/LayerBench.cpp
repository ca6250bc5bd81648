// Speed of the paint layer on the headless GL context with a 2048 x 2048 display, which the canvas's 33 ms
// frame rests on:
// - one stroke point of the pen (radius 8 and 40) on a paint layer, drawn to the display texture, against the
//   brush engine alone painting the same points into memory tiles;
// - a refresh of the 1,225 full cells of a 2048 x 2048 view with its margin: the time until the layer is
//   refreshed, and the longest single UpdateInfoToTexture (one frame's share of the drawing).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/document/HeadlessDisplayFixture.h"
#include "brush/BrushEngine.h"
#include "brush/BrushSettings.h"
#include "document/CellBufferCache.h"
#include "document/Database.h"
#include "document/DisplayTexture.h"
#include "document/PaintLayer.h"
#include "engine/render/ccGLStateCache.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

constexpr int kSide = docbench::kDisplaySide;
const std::string kBrushPackage = QUELLANE_RESOURCES_BUILD_DIR "/brush.dat";

// The headless display and a fresh document.
class LayerFixture : public docbench::HeadlessDisplayFixture {
 public:
  void SetUp(const benchmark::State& state) override {
    HeadlessDisplayFixture::SetUp(state);
    folder = std::make_unique<doctest::TempDir>();
    db = std::make_unique<CDatabase>(folder->File("bench.qvdb").c_str(), 8000);
    if (DW_Init(kBrushPackage.c_str()) != 0) std::abort();
  }
  void TearDown(const benchmark::State& state) override {
    db.reset();
    folder.reset();
    HeadlessDisplayFixture::TearDown(state);
  }

  static qv_layer_info Row(int id, bool active) {
    qv_layer_info row{};
    row.layerID = id;
    row.dOrder = id;
    row.bVisible = 1;
    row.nAlpha = 255;
    row.bActive = active ? 1 : 0;
    return row;
  }
  // The pen at a radius (pixels).
  static void* Pen(double radius) {
    void* pen = DW_CreateBrushFromPackage(nullptr, "pen_1.bru");
    DW_SetBrushParam(nullptr, pen, BRUSH_RADIUS_LOGARITHMIC, static_cast<float>(std::log(radius)));
    return pen;
  }
  // The n-th point of a path that sweeps the display back and forth, 3 pixels a point.
  static void Point(int n, int& x, int& y) {
    const int row = (n * 3) / 1800;
    x = 124 + (row % 2 ? 1800 - (n * 3) % 1800 : (n * 3) % 1800);
    y = 124 + (row * 97) % 1800;
  }

  std::unique_ptr<doctest::TempDir> folder;
  std::unique_ptr<CDatabase> db;
};

BENCHMARK_DEFINE_F(LayerFixture, StrokePointOnPaintLayer)(benchmark::State& state) {
  void* pen = Pen(static_cast<double>(state.range(0)));
  CDisplayTexture display(kSide, kSide);
  qv_layer_info row = Row(1, true);
  CPaintLayer layer(&row, DW_RECT{0, 0, kSide, kSide}, db.get(), nullptr, nullptr, 0);
  layer.BeginOneStroke(1);
  std::map<STROKE_POS, void*, stroke_cmp> changed;
  int n = 0, x = 0, y = 0;
  Point(n, x, y);
  layer.StrokeTo(&display, pen, 0x0000FFu, x, y, 1.0f, 5.1f, changed);
  for (auto _ : state) {
    Point(++n, x, y);
    layer.StrokeTo(&display, pen, 0x0000FFu, x, y, 1.0f, 0.01f, changed);
    glFinish();
  }
  layer.EndOneStroke();
  db->WaitFinfishSaving();
  DW_DestroyBursh(nullptr, pen);
}
BENCHMARK_REGISTER_F(LayerFixture, StrokePointOnPaintLayer)
    ->Arg(8)
    ->Arg(40)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The same points painted by the brush engine alone into memory tiles (a cache without a document).
BENCHMARK_DEFINE_F(LayerFixture, StrokePointBrushEngineOnly)(benchmark::State& state) {
  void* pen = Pen(static_cast<double>(state.range(0)));
  CCellBufferCache tiles(nullptr, 1, 1, 256, 0, 0);
  void* canvas = DW_CreateCanvas();
  DW_SetContext(canvas, &tiles);
  DW_BeginOneStroke(canvas);
  int n = 0, x = 0, y = 0;
  Point(n, x, y);
  DW_StrokeTo(canvas, pen, 0x0000FFu, x, y, 1.0f, 5.1f);
  DW_ClearDirty(canvas);
  for (auto _ : state) {
    Point(++n, x, y);
    DW_StrokeTo(canvas, pen, 0x0000FFu, x, y, 1.0f, 0.01f);
    benchmark::DoNotOptimize(DW_GetDirtyCellCount(canvas));
    DW_ClearDirty(canvas);
  }
  DW_EndOneStroke(canvas);
  DW_DestroyCanvas(canvas);
  DW_DestroyBursh(nullptr, pen);
}
BENCHMARK_REGISTER_F(LayerFixture, StrokePointBrushEngineOnly)
    ->Arg(8)
    ->Arg(40)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// A 2048 x 2048 view at (-32, -32) takes the cells -1 .. 33 both ways: 35 x 35 = 1,225, all full.
BENCHMARK_DEFINE_F(LayerFixture, RefreshOf1225Cells)(benchmark::State& state) {
  std::vector<unsigned char> cell(kCellBytes);
  for (int y = -1; y <= 33; ++y) {
    for (int x = -1; x <= 33; ++x) {
      for (size_t i = 0; i < kCellBytes; ++i) cell[i] = static_cast<unsigned char>(x * 7 + y * 13 + i);
      db->SaveCellInfo(cell.data(), x, y, 1, 1);
    }
  }
  db->WaitFinfishSaving();
  CDisplayTexture display(kSide, kSide);
  // Inactive, as the layers other than the one being painted are: every refresh reads its cells from the file.
  qv_layer_info row = Row(1, false);
  CPaintLayer layer(&row, DW_RECT{-32, -32, kSide, kSide}, db.get(), nullptr, nullptr, 1);
  double longest = 0;
  for (auto _ : state) {
    display.ClearFBO(0, 0, 0, 0);
    layer.SetNeedRefresh();
    layer.StartRefresh(true);
    int rc = LAYER_REFRESH_STARTED;
    while (rc != LAYER_REFRESH_COMPLETED) {
      const auto start = std::chrono::steady_clock::now();
      rc = layer.UpdateInfoToTexture(&display, true);
      glFinish();
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      if (took.count() > longest) longest = took.count();
    }
  }
  state.counters["longest_update_ms"] = longest;
}
BENCHMARK_REGISTER_F(LayerFixture, RefreshOf1225Cells)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
