// Speed of the document store: cells written per second through the save thread, and the time to rebuild a
// layer's cell map at an earlier stroke (undo) in a document of 10,000 strokes.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "document/CellBufferCache.h"
#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

using doctest::TempDir;

// Cells queued by a painting thread and written by the save thread, measured until all are in the file. The
// second argument is the file's sync mode: 1 the document's own (FULL, every commit on the disk), 0 the former
// OFF, for comparison.
void BM_SaveThreadCells(benchmark::State& state) {
  const TempDir folder;
  const int cells = static_cast<int>(state.range(0));
  const bool fullSync = state.range(1) != 0;
  state.SetLabel(fullSync ? "synchronous=FULL" : "synchronous=OFF");
  std::vector<unsigned char> picture(kCellBytes, 0x5A);
  int stroke = 0;
  {
    CDatabase db(folder.File("save.qvdb").c_str(), 8000);
    if (!fullSync) db.ExecuteStatement("PRAGMA synchronous = OFF");
    for (auto _ : state) {
      ++stroke;
      for (int i = 0; i < cells; ++i) db.SaveCellInfo(picture.data(), i % 64, i / 64, stroke, 1);
      db.WaitFinfishSaving();
    }
  }
  state.SetItemsProcessed(state.iterations() * cells);
  state.SetBytesProcessed(state.iterations() * cells * static_cast<int64_t>(kCellBytes));
}
BENCHMARK(BM_SaveThreadCells)->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// A document of 10,000 strokes over a 32 x 32 block of cells on one layer (each cell drawn about ten times).
class HistoryFixture : public benchmark::Fixture {
 public:
  static constexpr int kStrokes = 10000;
  void SetUp(const benchmark::State&) override {
    if (db) return;
    db = std::make_unique<CDatabase>(folder.File("history.qvdb").c_str(), 8000);
    std::vector<unsigned char> picture(kCellBytes);
    for (int stroke = 1; stroke <= kStrokes; ++stroke) {
      picture[0] = static_cast<unsigned char>(stroke);
      db->SaveCellInfo(picture.data(), stroke % 32, (stroke / 32) % 32, stroke, 1);
    }
    db->WaitFinfishSaving();
  }
  void TearDown(const benchmark::State&) override {}
  // The folder is defined first so that it outlives the document and is removed with it at exit.
  static TempDir folder;
  static std::unique_ptr<CDatabase> db;
};
TempDir HistoryFixture::folder;
std::unique_ptr<CDatabase> HistoryFixture::db;

// A far undo: the whole map of the layer read afresh at the earlier stroke.
BENCHMARK_DEFINE_F(HistoryFixture, RebuildMapAtEarlierStroke)(benchmark::State& state) {
  const int target = static_cast<int>(state.range(0));
  size_t cells = 0;
  for (auto _ : state) {
    CELL_STROKE_MAP map;
    db->GetMaxStrokesInfo(target, map, 1);
    cells = map.size();
  }
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK_REGISTER_F(HistoryFixture, RebuildMapAtEarlierStroke)->Arg(5000)->Arg(9990)->Unit(benchmark::kMillisecond);

// Undo and redo through the layer's cell cache: one step back and forth (derived maps) and a jump of 5,000
// strokes back and forth (fresh maps), each with the cached cells it must drop.
BENCHMARK_DEFINE_F(HistoryFixture, CacheUndoRedo)(benchmark::State& state) {
  const int distance = static_cast<int>(state.range(0));
  CCellBufferCache cache(db.get(), 1, kStrokes, 256, 0, 0);
  for (auto _ : state) {
    cache.SetCache(kStrokes - distance);
    cache.SetCache(kStrokes);
  }
}
BENCHMARK_REGISTER_F(HistoryFixture, CacheUndoRedo)->Arg(1)->Arg(4)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
