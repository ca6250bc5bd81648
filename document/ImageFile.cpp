#include "document/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/FileHelpers.h"
#include "kits/imageio/ImageDecoder.h"

namespace {

std::string ResolvePath(const char* path, int fromBundle) {
  if (!path || !*path) return std::string();
  return fromBundle ? getFullPathForResource(path) : std::string(path);
}

// Weights of the source samples that make one destination sample: a tent over the source pixels the
// destination pixel covers (wider when shrinking), so both enlarging and shrinking stay smooth.
struct Tap {
  int first;
  std::vector<float> weights;
};

std::vector<Tap> MakeTaps(int source, int destination) {
  std::vector<Tap> taps(static_cast<size_t>(destination));
  const double scale = static_cast<double>(source) / destination;
  const double radius = std::max(1.0, scale);
  for (int d = 0; d < destination; ++d) {
    const double centre = (d + 0.5) * scale - 0.5;
    int first = static_cast<int>(std::floor(centre - radius)) + 1;
    int last = static_cast<int>(std::ceil(centre + radius)) - 1;
    first = std::max(first, 0);
    last = std::min(last, source - 1);
    Tap& tap = taps[static_cast<size_t>(d)];
    float sum = 0;
    for (int s = first; s <= last; ++s) {
      float w = static_cast<float>(std::max(0.0, 1.0 - std::fabs(s - centre) / radius));
      tap.weights.push_back(w);
      sum += w;
    }
    if (sum <= 0) {  // a destination pixel between source pixels at the very edge: take the nearest
      int nearest = std::min(std::max(static_cast<int>(std::lround(centre)), 0), source - 1);
      tap.first = nearest;
      tap.weights.assign(1, 1.0f);
      continue;
    }
    tap.first = first;
    for (float& w : tap.weights) w /= sum;
  }
  return taps;
}

// Scales RGBA rows (top first) from sw x sh to dw x dh, writing destination row r at rows[r].
void Scale(const imageio::Bitmap& image, int dw, int dh, const std::vector<unsigned char*>& rows) {
  const int sw = image.width;
  const int sh = image.height;
  if (sw == dw && sh == dh) {
    for (int r = 0; r < dh; ++r) std::memcpy(rows[r], image.rgba.data() + static_cast<size_t>(r) * sw * 4, dw * 4u);
    return;
  }
  const std::vector<Tap> across = MakeTaps(sw, dw);
  const std::vector<Tap> down = MakeTaps(sh, dh);
  // Horizontal pass into floats, then the vertical pass into bytes.
  std::vector<float> wide(static_cast<size_t>(sh) * dw * 4);
  for (int y = 0; y < sh; ++y) {
    const unsigned char* src = image.rgba.data() + static_cast<size_t>(y) * sw * 4;
    float* dst = wide.data() + static_cast<size_t>(y) * dw * 4;
    for (int x = 0; x < dw; ++x) {
      const Tap& tap = across[static_cast<size_t>(x)];
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const unsigned char* p = src + static_cast<size_t>(tap.first + static_cast<int>(k)) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += tap.weights[k] * p[c];
      }
      std::memcpy(dst + static_cast<size_t>(x) * 4, acc, sizeof acc);
    }
  }
  for (int y = 0; y < dh; ++y) {
    const Tap& tap = down[static_cast<size_t>(y)];
    unsigned char* out = rows[static_cast<size_t>(y)];
    for (int x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const float* p = wide.data() + (static_cast<size_t>(tap.first + static_cast<int>(k)) * dw + x) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += tap.weights[k] * p[c];
      }
      for (int c = 0; c < 4; ++c) {
        out[x * 4 + c] = static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, acc[c] + 0.5f)));
      }
      // Premultiplied colour never exceeds its alpha.
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = std::min(out[x * 4 + c], out[x * 4 + 3]);
    }
  }
}

}  // namespace

int GetImageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* buffer, int flag) {
  (void)flag;
  if (!width || !height) return -1;
  const std::string file = ResolvePath(path, fromBundle);
  if (file.empty()) return -1;
  if (!buffer) {
    int w = 0, h = 0;
    if (!imageio::readImageSize(file, w, h) || w <= 0 || h <= 0) return -1;
    *width = w;
    *height = h;
    return 0;
  }
  const int w = *width;
  const long long signedHeight = *height;
  const bool topFirst = signedHeight < 0;
  const long long h = topFirst ? -signedHeight : signedHeight;
  if (w <= 0 || h <= 0 || w > imageio::kMaxImageSide || h > imageio::kMaxImageSide) return -1;
  size_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(w), static_cast<size_t>(h), &bytes) ||
      __builtin_mul_overflow(bytes, static_cast<size_t>(4), &bytes)) {
    return -1;
  }
  imageio::Bitmap image;
  if (!imageio::decodeFile(file, image, imageio::AlphaMode::Premultiplied) || image.width <= 0 ||
      image.height <= 0 || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return -1;
  }
  // The picture is scaled to the size asked for (a smaller copy keeps its shape up to rounding); a size of
  // another shape comes from a size query that disagreed with the decoder and would squeeze the picture.
  const long long skew = static_cast<long long>(w) * image.height - h * image.width;
  if (std::llabs(skew) >= std::max(image.width, image.height)) return -1;
  *height = static_cast<int>(h);
  std::memset(buffer, 0, bytes);
  std::vector<unsigned char*> rows(static_cast<size_t>(h));
  for (long long r = 0; r < h; ++r) {
    const long long at = topFirst ? r : h - 1 - r;
    rows[static_cast<size_t>(r)] = buffer + static_cast<size_t>(at) * static_cast<size_t>(w) * 4;
  }
  Scale(image, w, static_cast<int>(h), rows);
  return 0;
}
