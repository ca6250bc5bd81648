#pragma once
// A camera raw photo made by the test itself: a minimal uncompressed DNG (one 16-bit colour-filter image in
// the first directory, red-green/green-blue 2 x 2 pattern, or three linear samples a pixel) whose camera sees
// sRGB's primaries and whose white balance as shot is not neutral, so a decoder that ignores it shows a tint.
// Its white level is the samples' largest value and it asks for no exposure change, so a decoder that keeps
// the exposure as shot gives back the sRGB bytes it was made from. Raw decoders tell such a file by its
// content, whatever its name.

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The raw values of the white balance as shot: a grey object gives red 0.5 and blue 0.7 of its green.
constexpr double kRawNeutral[3] = {0.5, 1.0, 0.7};

// How the sensor's data is stored, and the shape of its pixels.
struct DngLayout {
  int samples = 1;  // 1: a colour-filter mosaic; 3: linear red, green and blue
  // DefaultScale (horizontal, vertical): a camera whose pixels are not square asks for the picture to be
  // stretched, {1, 2} to twice its stored height.
  double scale[2] = {1, 1};
};

namespace dng_detail {

using Bytes = std::vector<uint8_t>;

// The file around the stored pixels (sw x sh of the layout's samples, 16 bits each); claimedBytes, when not 0,
// is the strip's length its directory states, which may be more than the pixels given.
inline Bytes dngAround(const Bytes& pixels, int sw, int sh, int orientation, const DngLayout& layout,
                       uint32_t claimedBytes) {
  auto u16 = [](Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](Bytes& b, uint32_t v) {
    u16(b, v & 0xffff);
    u16(b, v >> 16);
  };
  auto shorts = [&](std::initializer_list<uint32_t> v) {
    Bytes b;
    for (uint32_t x : v) u16(b, x);
    return b;
  };
  auto longs = [&](std::initializer_list<uint32_t> v) {
    Bytes b;
    for (uint32_t x : v) u32(b, x);
    return b;
  };
  auto rationals = [&](const std::vector<double>& v) {
    Bytes b;
    for (double x : v) {
      u32(b, uint32_t(int32_t(std::lround(x * 10000))));
      u32(b, 10000);
    }
    return b;
  };
  auto text = [](const std::string& s) { return Bytes(s.c_str(), s.c_str() + s.size() + 1); };
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    Bytes value;
  };
  // XYZ to linear sRGB (D65): the camera's colours are sRGB's.
  const std::vector<double> xyzToCamera{3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570};
  const std::string make = "Quellane", model = "Quellane Test Camera";
  std::vector<Entry> entries{
      {254, 4, 1, longs({0})},
      {256, 4, 1, longs({uint32_t(sw)})},
      {257, 4, 1, longs({uint32_t(sh)})},
      {258, 3, uint32_t(layout.samples), layout.samples == 1 ? shorts({16}) : shorts({16, 16, 16})},
      {259, 3, 1, shorts({1})},
      {262, 3, 1, shorts({layout.samples == 1 ? 32803u : 34892u})},  // colour filter array, or linear
      {271, 2, uint32_t(make.size() + 1), text(make)},
      {273, 4, 1, longs({0})},  // the pixels' place, set below
      {274, 3, 1, shorts({uint32_t(orientation)})},
      {277, 3, 1, shorts({uint32_t(layout.samples)})},
      {278, 4, 1, longs({uint32_t(sh)})},
      {279, 4, 1, longs({claimedBytes != 0 ? claimedBytes : uint32_t(pixels.size())})},
  };
  if (layout.samples == 1) {
    entries.push_back({33421, 3, 2, shorts({2, 2})});
    entries.push_back({33422, 1, 4, Bytes{0, 1, 1, 2}});
  }
  for (Entry e : std::vector<Entry>{
           {50706, 1, 4, Bytes{1, 4, 0, 0}},
           {50708, 2, uint32_t(model.size() + 1), text(model)},
           {50717, 4, 1, longs({65535})},
           {50718, 5, 2, rationals({layout.scale[0], layout.scale[1]})},
           {50721, 10, 9, rationals(xyzToCamera)},
           {50728, 5, 3, rationals({kRawNeutral[0], kRawNeutral[1], kRawNeutral[2]})},
           {50778, 3, 1, shorts({21})},  // the matrix is for D65
       }) {
    if (e.tag != 50718 || layout.scale[0] != layout.scale[1]) entries.push_back(e);
  }
  // Header, directory, the values longer than four bytes, then the pixels.
  Bytes head{'I', 'I', 42, 0}, values;
  u32(head, 8);
  uint32_t at = 8 + 2 + 12 * uint32_t(entries.size()) + 4;
  std::vector<uint32_t> valueAt(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].value.size() <= 4) continue;
    valueAt[i] = at + uint32_t(values.size());
    values.insert(values.end(), entries[i].value.begin(), entries[i].value.end());
    if (values.size() % 2) values.push_back(0);
  }
  const uint32_t pixelsAt = at + uint32_t(values.size());
  u16(head, uint32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (e.tag == 273) e.value = longs({pixelsAt});
    u16(head, e.tag);
    u16(head, e.type);
    u32(head, e.count);
    if (e.value.size() > 4) {
      u32(head, valueAt[i]);
    } else {
      Bytes v = e.value;
      v.resize(4, 0);
      head.insert(head.end(), v.begin(), v.end());
    }
  }
  u32(head, 0);
  head.insert(head.end(), values.begin(), values.end());
  head.insert(head.end(), pixels.begin(), pixels.end());
  return head;
}

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

}  // namespace dng_detail

// rgb: width x height pixels of three sRGB bytes, top row first, as the photo should look upright (before any
// stretch the layout asks for). orientation: the TIFF orientation the file stores (1 upright, 6 turned a
// quarter clockwise to be upright, ...); the stored sensor image is the upright photo turned back accordingly
// (only 1, 3, 6 and 8 are made).
inline std::vector<uint8_t> minimalDng(const std::vector<uint8_t>& rgb, int width, int height, int orientation,
                                       const DngLayout& layout = DngLayout()) {
  auto linear = [](uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // The stored sensor image: the upright photo turned back by the orientation.
  const bool turned = orientation == 6 || orientation == 8;
  const int sw = turned ? height : width, sh = turned ? width : height;
  dng_detail::Bytes pixels;
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      int ux = x, uy = y;  // the upright pixel this sensor pixel shows
      if (orientation == 3) ux = width - 1 - x, uy = height - 1 - y;
      if (orientation == 6) ux = sh - 1 - y, uy = x;
      if (orientation == 8) ux = y, uy = sw - 1 - x;
      const uint8_t* px = &rgb[(size_t(uy) * width + ux) * 3];
      for (int s = 0; s < layout.samples; ++s) {
        const int channel = layout.samples == 1 ? (y % 2) + (x % 2) : s;  // R G / G B
        dng_detail::put16(pixels, uint32_t(std::lround(linear(px[channel]) * kRawNeutral[channel] * 65535)));
      }
    }
  }
  return dng_detail::dngAround(pixels, sw, sh, orientation, layout, 0);
}

// A DNG whose directory claims an upright sensor image of width x height with only `stored` bytes of pixels
// behind it: enough for its header to be judged, far too few to decode.
inline std::vector<uint8_t> dngClaiming(int width, int height, const DngLayout& layout, size_t stored = 4096) {
  const uint64_t claimed = uint64_t(width) * uint64_t(height) * 2 * uint64_t(layout.samples);
  return dng_detail::dngAround(dng_detail::Bytes(stored, 0x40), width, height, 1, layout,
                               uint32_t(std::min<uint64_t>(claimed, 0xffffffffu)));
}

}  // namespace testsupport
