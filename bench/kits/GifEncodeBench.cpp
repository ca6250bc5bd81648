// Writing a result as GIF (colours reduced to one palette, then LZW) on the test portrait at its own size and
// at the plug-in's largest photo size (1472 on the long side), with the mean error a channel as a counter.
#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/ImageEncoder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void GifOfThePortrait(benchmark::State& state) {
  const int side = int(state.range(0));
  imageio::Bitmap photo, decoded;
  std::string error;
  if (!imageio::decodeFileToSize(QUELLANE_TEST_DATA_DIR "/photo/astronaut.png", side, side, photo,
                                 imageio::AlphaMode::Straight, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    imageio::encodeImage(photo, imageio::EncodeFormat::Gif, bytes, &error);
    benchmark::DoNotOptimize(bytes.data());
  }
  if (!imageio::decodeMemory(bytes.data(), bytes.size(), decoded, imageio::AlphaMode::Straight, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double sum = 0;
  for (size_t i = 0; i < photo.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) sum += std::abs(int(photo.rgba[i + c]) - int(decoded.rgba[i + c]));
  }
  state.counters["mean_abs_error"] = sum / double(photo.rgba.size() / 4 * 3);
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(GifOfThePortrait)->Arg(512)->Arg(1472)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
