// Speed of the document's display compositing on the headless GL context: one 2048 x 2048 display-texture copy
// through the opacity filter (the canvas copies three of them and the background every 33 ms frame), and one
// 64 x 64 cell uploaded and drawn into a display texture (the paint layer's refresh, per cell).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/document/HeadlessDisplayFixture.h"
#include "document/DisplayTexture.h"
#include "document/DocumentTypes.h"
#include "document/Texture2D.h"
#include "engine/render/ccGLStateCache.h"

namespace {

constexpr int kSide = docbench::kDisplaySide;

using DisplayFixture = docbench::HeadlessDisplayFixture;

BENCHMARK_DEFINE_F(DisplayFixture, DisplayTextureCopy2048)(benchmark::State& state) {
  CDisplayTexture source(kSide, kSide);
  CDisplayTexture composite(kSide, kSide);
  source.ClearFBO(200, 100, 0, 200);
  for (auto _ : state) {
    source.SetImageFilter(nullptr, 0.5f);
    composite.UpdateTextureToFBOInRect(&source, 0, 0, kSide, kSide, 1, 1, true, nullptr);
    glFinish();
  }
  source.SetImageFilter(nullptr, 1.0f);
}
BENCHMARK_REGISTER_F(DisplayFixture, DisplayTextureCopy2048)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_DEFINE_F(DisplayFixture, CellUploadAndDraw)(benchmark::State& state) {
  CDisplayTexture layer(kSide, kSide);
  CTexture2D cell(kCellSide, kCellSide);
  std::vector<unsigned char> pixels(kCellBytes, 0x80);
  int n = 0;
  for (auto _ : state) {
    pixels[0] = static_cast<unsigned char>(n);
    cell.UpdateData(pixels.data(), kCellSide, kCellSide);
    const float x = static_cast<float>((n % 32) * kCellSide);
    const float y = static_cast<float>((n / 32 % 32) * kCellSide);
    layer.UpdateTextureToFBOInRect(&cell, x, y, kCellSide, kCellSide, 1, 1, true);
    glFinish();
    ++n;
  }
}
BENCHMARK_REGISTER_F(DisplayFixture, CellUploadAndDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
