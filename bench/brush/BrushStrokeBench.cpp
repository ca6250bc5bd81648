// Paints a long stroke (2,000 samples over a 2048 x 2048 area) with the package's pen brush at radius 8 and at
// radius 40 into in-memory tiles, the way a paint layer drives the engine: DW_StrokeTo per sample, then the
// dirty tiles are collected and cleared. Reports dabs and pixels written per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "brush/Brush.h"
#include "brush/BrushEngine.h"
#include "brush/TileMemory.h"
#include "brush/TiledSurface.h"

namespace {

constexpr int kTilesPerSide = 2048 / TILE_SIZE + 2;  // one spare ring for dabs over the edge
constexpr int kSamples = 2000;

// Tile memory for the 2048 x 2048 area, allocated once, handed out by a direct index.
struct Tiles {
  Tiles() : memory(static_cast<size_t>(kTilesPerSide) * kTilesPerSide * TILE_BYTES) {}
  static unsigned char* Provide(void* context, int x, int y, int) {
    auto* self = static_cast<Tiles*>(context);
    x += 1;
    y += 1;
    if (x < 0 || y < 0 || x >= kTilesPerSide || y >= kTilesPerSide) return nullptr;
    return self->memory.data() + (static_cast<size_t>(y) * kTilesPerSide + x) * TILE_BYTES;
  }
  std::vector<unsigned char> memory;
};

struct Sample {
  int x, y;
};

std::vector<Sample> strokePath() {
  std::vector<Sample> path;
  for (int i = 0; i < kSamples; ++i) {
    double t = 2.0 * M_PI * i / kSamples;
    path.push_back({static_cast<int>(1024 + 940 * std::sin(3 * t)), static_cast<int>(1024 + 940 * std::sin(2 * t))});
  }
  return path;
}

// Counts the dabs of one stroke by drawing through a recording wrapper (not timed).
class CountingSurface final : public Surface {
 public:
  explicit CountingSurface(TiledSurface& inner) : inner(inner) {}
  bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness, float a,
                float ratio, float angle) override {
    ++dabs;
    return inner.draw_dab(x, y, radius, r, g, b, opaque, hardness, a, ratio, angle);
  }
  void get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) override {
    inner.get_color(x, y, radius, r, g, b, a);
  }
  TiledSurface& inner;
  long dabs = 0;
};

void* makePen(float radius) {
  void* pen = DW_CreateBrushFromPackage(nullptr, "pen_1.bru");
  if (pen) DW_SetBrushParam(nullptr, pen, BRUSH_RADIUS_LOGARITHMIC, std::log(radius));
  return pen;
}

void paint(void* canvas, void* pen, const std::vector<Sample>& path) {
  DW_BeginOneStroke(canvas);
  DW_StrokeTo(canvas, pen, 0x0000FF, path[0].x, path[0].y, 1.0f, 5.1f);
  for (size_t i = 1; i < path.size(); ++i) {
    DW_StrokeTo(canvas, pen, 0x0000FF, path[i].x, path[i].y, 1.0f, 0.008f);
    int tx, ty;
    for (int k = 0, n = DW_GetDirtyCellCount(canvas); k < n; ++k)
      benchmark::DoNotOptimize(DW_GetDirtyCellInfo(canvas, k, &tx, &ty));
    DW_ClearDirty(canvas);
  }
  DW_StrokeTo(canvas, pen, 0x0000FF, path.back().x, path.back().y, 1.0f, -1.0f);
  DW_EndOneStroke(canvas);
}

void BM_PenStroke(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  if (DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat") != 0) {
    state.SkipWithError("brush package missing");
    return;
  }
  Tiles tiles;
  DW_SetTileMemoryProvider(&Tiles::Provide);
  const std::vector<Sample> path = strokePath();

  // Dabs of one stroke, and pixels one dab covers (a dab on empty tiles marks exactly its pixels).
  long dabsPerStroke = 0;
  {
    std::unique_ptr<Brush> pen(static_cast<Brush*>(makePen(radius)));
    TiledSurface surface;
    surface.SetContext(&tiles);
    CountingSurface counting(surface);
    surface.begin_atomic();
    pen->stroketo(&counting, static_cast<float>(path[0].x), static_cast<float>(path[0].y), 1.0f, 5.1);
    for (size_t i = 1; i < path.size(); ++i)
      pen->stroketo(&counting, static_cast<float>(path[i].x), static_cast<float>(path[i].y), 1.0f, 0.008);
    pen->endstroke(&counting);
    surface.end_atomic();
    dabsPerStroke = counting.dabs;
  }
  long pixelsPerDab = 0;
  {
    Tiles probe;
    TiledSurface surface;
    surface.SetContext(&probe);
    surface.begin_atomic();
    surface.draw_dab(1000.3f, 1000.6f, radius, 1, 0, 0, 1, 1, 1, 1, 0);
    surface.end_atomic();
    for (size_t i = 3; i < probe.memory.size(); i += 4) pixelsPerDab += probe.memory[i] != 0;
  }

  void* canvas = DW_CreateCanvas();
  DW_SetContext(canvas, &tiles);
  void* pen = makePen(radius);
  for (auto _ : state) paint(canvas, pen, path);
  DW_DestroyBursh(nullptr, pen);
  DW_DestroyCanvas(canvas);
  DW_SetTileMemoryProvider(nullptr);
  DW_Exit();

  const double strokes = static_cast<double>(state.iterations());
  state.counters["dabs_per_stroke"] = static_cast<double>(dabsPerStroke);
  state.counters["dabs/s"] = benchmark::Counter(strokes * dabsPerStroke, benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(strokes * dabsPerStroke * pixelsPerDab, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PenStroke)->Arg(8)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
