// The texture loader thread, the plug-in's worker and the main thread decode and rasterise at the same time.

#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/TextRasterizer.h"

#include "ImageFixtures.h"
#include "tests/support/RawPhoto.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace imageio;
using namespace imageio_test;

TEST(ImageioConcurrency, ThreadsDecodeAndRasteriseTheSameAsOneThread) {
  const Picture picture = halvesPicture(16, 8);
  // Camera raw decoders take nothing under 22 pixels a side for a photo.
  const Picture larger = halvesPicture(32, 24);
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < larger.rgba.size(); i += 4) rgb.insert(rgb.end(), &larger.rgba[i], &larger.rgba[i + 3]);
  const std::vector<Bytes> inputs = {encodeWithPixbuf("png", picture, true), encodeWithPixbuf("jpeg", picture, false),
                                     encodeWebpLossless(picture), encodeGif(picture), encodeTiff(picture, 6),
                                     testsupport::minimalDng(rgb, larger.width, larger.height, 6)};
  TextRequest text;
  text.text = "Frames 60";
  text.fontName = "Helvetica";
  text.fontSize = 16;

  // The threads start cold (nothing loaded yet in this process), which is when shared set-up would race.
  constexpr int kThreads = 4, kRounds = 5;
  std::vector<std::vector<Bitmap>> decoded(kThreads, std::vector<Bitmap>(kRounds));
  std::vector<std::vector<Bitmap>> rasterised(kThreads, std::vector<Bitmap>(kRounds));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const Bytes& input = inputs[size_t(t + round) % inputs.size()];
        decodeMemory(input.data(), input.size(), decoded[t][round], AlphaMode::Premultiplied);
        rasterizeText(text, rasterised[t][round]);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::vector<Bitmap> expected(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    ASSERT_TRUE(decodeMemory(inputs[i].data(), inputs[i].size(), expected[i], AlphaMode::Premultiplied));
  }
  Bitmap expectedText;
  ASSERT_TRUE(rasterizeText(text, expectedText));
  for (int t = 0; t < kThreads; ++t) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_EQ(decoded[t][round].rgba, expected[size_t(t + round) % inputs.size()].rgba);
      EXPECT_EQ(rasterised[t][round].rgba, expectedText.rgba);
    }
  }
}
