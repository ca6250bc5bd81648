#include "kits/imageio/ColourQuantizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace imageio {
namespace {

constexpr int kLevels = 33;  // 32 histogram levels a channel, and the zero plane of the cumulative moments
constexpr size_t kCells = size_t(kLevels) * kLevels * kLevels;
constexpr int kRefinements = 2;

bool opaque(const uint8_t* px) { return px[3] >= 128; }

size_t cellOf(int r, int g, int b) { return (size_t(r) * kLevels + size_t(g)) * kLevels + size_t(b); }

// The exact colours when there are no more than maxColours of them; false otherwise (a photo is told after a
// few hundred pixels).
bool fewColours(const uint8_t* rgba, size_t count, int maxColours, std::vector<PaletteColour>& palette,
                std::vector<uint8_t>& indices) {
  // An open-addressed table of packed colours, at least twice the palette's size.
  constexpr uint32_t kEmpty = 0xffffffff, kSlots = 512;
  std::vector<uint32_t> keys(kSlots, kEmpty);
  std::vector<uint8_t> entries(kSlots, 0);
  auto slotOf = [&](uint32_t key) {
    uint32_t h = (key * 2654435761u) >> 23;
    while (keys[h] != kEmpty && keys[h] != key) h = (h + 1) & (kSlots - 1);
    return h;
  };
  auto keyOf = [](const uint8_t* px) { return uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]; };
  palette.clear();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* px = rgba + i * 4;
    if (!opaque(px)) continue;
    const uint32_t h = slotOf(keyOf(px));
    if (keys[h] != kEmpty) continue;
    if (int(palette.size()) == maxColours) return false;
    keys[h] = keyOf(px);
    entries[h] = uint8_t(palette.size());
    palette.push_back({px[0], px[1], px[2]});
  }
  indices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* px = rgba + i * 4;
    indices[i] = opaque(px) ? entries[slotOf(keyOf(px))] : 0;
  }
  return true;
}

// The sums of a set of pixels: their count, their channels and their squared channels.
struct Moments {
  int64_t weight = 0, red = 0, green = 0, blue = 0;
  double squares = 0;

  Moments& operator+=(const Moments& m) {
    weight += m.weight, red += m.red, green += m.green, blue += m.blue, squares += m.squares;
    return *this;
  }
  Moments& operator-=(const Moments& m) {
    weight -= m.weight, red -= m.red, green -= m.green, blue -= m.blue, squares -= m.squares;
    return *this;
  }
  friend Moments operator+(Moments a, const Moments& b) { return a += b; }
  friend Moments operator-(Moments a, const Moments& b) { return a -= b; }
  // The sum of the squared means times the count: what a split of the set raises.
  double meanSquares() const {
    const double r = double(red), g = double(green), b = double(blue);
    return weight > 0 ? (r * r + g * g + b * b) / double(weight) : 0;
  }
};

// Wu's colour boxes over the cumulative moments of the 32-level histogram.
class Boxes {
 public:
  struct Box {
    int r0, r1, g0, g1, b0, b1;  // exclusive lower, inclusive upper bounds
  };

  Boxes(const uint8_t* rgba, size_t count) : moments_(kCells) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* px = rgba + i * 4;
      if (!opaque(px)) continue;
      Moments& m = moments_[cellOf((px[0] >> 3) + 1, (px[1] >> 3) + 1, (px[2] >> 3) + 1)];
      m.weight += 1;
      m.red += px[0];
      m.green += px[1];
      m.blue += px[2];
      m.squares += double(px[0] * px[0] + px[1] * px[1] + px[2] * px[2]);
    }
    for (const Moments& m : moments_) {
      if (m.weight == 0) continue;
      const double w = double(m.weight);
      cells_.push_back({double(m.red) / w, double(m.green) / w, double(m.blue) / w, w});
    }
    accumulate();
  }

  // The occupied cells of the histogram: their mean colour and pixel count.
  const std::vector<std::array<double, 4>>& cells() const { return cells_; }

  std::vector<Box> split(int maxColours) const {
    std::vector<Box> boxes{{0, 32, 0, 32, 0, 32}};
    std::vector<double> spreads{spread(boxes[0])};
    size_t next = 0;
    while (int(boxes.size()) < maxColours) {
      Box second{};
      if (cut(boxes[next], second)) {
        boxes.push_back(second);
        spreads[next] = spread(boxes[next]);
        spreads.push_back(spread(second));
      } else {
        spreads[next] = 0;  // cannot be split
      }
      next = size_t(std::max_element(spreads.begin(), spreads.end()) - spreads.begin());
      if (spreads[next] <= 0) break;
    }
    return boxes;
  }

  bool mean(const Box& b, std::array<double, 3>& colour) const {
    const Moments m = volume(b);
    if (m.weight <= 0) return false;
    const double w = double(m.weight);
    colour = {double(m.red) / w, double(m.green) / w, double(m.blue) / w};
    return true;
  }

 private:
  // Each cell becomes the sum of all cells at or below it on every axis.
  void accumulate() {
    for (int r = 1; r < kLevels; ++r) {
      std::vector<Moments> area(kLevels);
      for (int g = 1; g < kLevels; ++g) {
        Moments line;
        for (int b = 1; b < kLevels; ++b) {
          Moments& m = moments_[cellOf(r, g, b)];
          line += m;
          area[size_t(b)] += line;
          m = moments_[cellOf(r - 1, g, b)] + area[size_t(b)];
        }
      }
    }
  }

  Moments volume(const Box& b) const {
    const auto& m = moments_;
    return m[cellOf(b.r1, b.g1, b.b1)] - m[cellOf(b.r1, b.g1, b.b0)] - m[cellOf(b.r1, b.g0, b.b1)] +
           m[cellOf(b.r1, b.g0, b.b0)] - m[cellOf(b.r0, b.g1, b.b1)] + m[cellOf(b.r0, b.g1, b.b0)] +
           m[cellOf(b.r0, b.g0, b.b1)] - m[cellOf(b.r0, b.g0, b.b0)];
  }

  // The box's sum of squared distances from its mean; 0 for a single cell, which cannot be split.
  double spread(const Box& b) const {
    if ((b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0) <= 1) return 0;
    const Moments m = volume(b);
    return m.squares - m.meanSquares();
  }

  // Splits a into a and b at the plane that raises the summed squared means most; false when it cannot.
  bool cut(Box& a, Box& b) const {
    const Moments whole = volume(a);
    double best = 0;
    int bestAxis = -1, bestPlane = 0;
    for (int axis = 0; axis < 3; ++axis) {
      int& upper = axis == 0 ? a.r1 : axis == 1 ? a.g1 : a.b1;
      const int first = axis == 0 ? a.r0 : axis == 1 ? a.g0 : a.b0, last = upper;
      for (int p = first + 1; p < last; ++p) {
        upper = p;  // a, cut at p for the moment
        const Moments part = volume(a);
        upper = last;
        if (part.weight <= 0 || part.weight >= whole.weight) continue;
        const double score = part.meanSquares() + (whole - part).meanSquares();
        if (score > best) best = score, bestAxis = axis, bestPlane = p;
      }
    }
    if (bestAxis < 0) return false;
    b = a;
    if (bestAxis == 0) a.r1 = b.r0 = bestPlane;
    if (bestAxis == 1) a.g1 = b.g0 = bestPlane;
    if (bestAxis == 2) a.b1 = b.b0 = bestPlane;
    return true;
  }

  std::vector<Moments> moments_;
  std::vector<std::array<double, 4>> cells_;
};

// Nearest-entry search over a palette sorted by the sum of its channels: the search walks out from the
// nearest sum and stops once the sums alone put an entry further than the best found ((dr + dg + db)^2 is
// at most 3 (dr^2 + dg^2 + db^2)). Photos spread their colours along the grey axis, so few entries are seen.
class NearestEntry {
 public:
  explicit NearestEntry(const std::vector<std::array<double, 3>>& palette) {
    order_.resize(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) order_[i] = int(i);
    auto sum = [](const std::array<double, 3>& c) { return c[0] + c[1] + c[2]; };
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return sum(palette[a]) < sum(palette[b]); });
    for (int i : order_) {
      const auto& c = palette[size_t(i)];
      sorted_.push_back({c[0], c[1], c[2], sum(c)});
    }
  }

  int find(double r, double g, double b) const {
    const size_t n = sorted_.size();
    const double key = r + g + b;
    const size_t start = size_t(std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                                 [](const Entry& c, double v) { return c[3] < v; }) -
                                sorted_.begin());
    double best = std::numeric_limits<double>::max();
    size_t bestAt = 0;
    auto test = [&](size_t i) {
      const Entry& c = sorted_[i];
      const double dk = c[3] - key;
      if (dk * dk >= 3 * best) return false;
      const double dr = c[0] - r, dg = c[1] - g, db = c[2] - b, d = dr * dr + dg * dg + db * db;
      if (d < best) best = d, bestAt = i;
      return true;
    };
    bool up = true, down = true;
    for (size_t k = 0; up || down; ++k) {
      if (up) up = start + k < n && test(start + k);
      if (down) down = k + 1 <= start && test(start - k - 1);
    }
    return order_[bestAt];
  }

 private:
  using Entry = std::array<double, 4>;  // red, green, blue, their sum
  std::vector<int> order_;
  std::vector<Entry> sorted_;
};

}  // namespace

void quantizeColours(const uint8_t* rgba, size_t count, int maxColours, std::vector<PaletteColour>& palette,
                     std::vector<uint8_t>& indices) {
  maxColours = std::clamp(maxColours, 1, 256);
  if (fewColours(rgba, count, maxColours, palette, indices)) return;

  const Boxes boxes(rgba, count);
  std::vector<std::array<double, 3>> colours;
  for (const Boxes::Box& b : boxes.split(maxColours)) {
    std::array<double, 3> c;
    if (boxes.mean(b, c)) colours.push_back(c);
  }
  // Each round moves every entry to the mean of the cells nearest to it.
  for (int round = 0; round < kRefinements; ++round) {
    const NearestEntry nearest(colours);
    std::vector<std::array<double, 4>> sums(colours.size(), {0, 0, 0, 0});
    for (const auto& [r, g, b, w] : boxes.cells()) {
      std::array<double, 4>& s = sums[size_t(nearest.find(r, g, b))];
      s[0] += r * w, s[1] += g * w, s[2] += b * w, s[3] += w;
    }
    for (size_t i = 0; i < colours.size(); ++i) {
      if (sums[i][3] > 0) colours[i] = {sums[i][0] / sums[i][3], sums[i][1] / sums[i][3], sums[i][2] / sums[i][3]};
    }
  }
  palette.clear();
  std::vector<std::array<double, 3>> rounded;
  for (const auto& c : colours) {
    const PaletteColour p{uint8_t(std::lround(c[0])), uint8_t(std::lround(c[1])), uint8_t(std::lround(c[2]))};
    palette.push_back(p);
    rounded.push_back({double(p[0]), double(p[1]), double(p[2])});
  }
  const NearestEntry nearest(rounded);
  // Each pixel takes the entry nearest to the middle of its cell of a 64-level colour cube, found once per
  // cell: a photo's pixels share far fewer cells than colours.
  constexpr size_t kCubeCells = size_t(1) << 18;
  std::vector<uint8_t> cellEntry(kCubeCells);
  std::vector<uint64_t> found(kCubeCells / 64, 0);
  indices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* px = rgba + i * 4;
    if (!opaque(px)) {
      indices[i] = 0;
      continue;
    }
    const size_t cell = size_t(px[0] >> 2) << 12 | size_t(px[1] >> 2) << 6 | size_t(px[2] >> 2);
    if (!(found[cell / 64] >> (cell % 64) & 1)) {
      found[cell / 64] |= uint64_t(1) << (cell % 64);
      cellEntry[cell] = uint8_t(nearest.find((px[0] & ~3) + 1.5, (px[1] & ~3) + 1.5, (px[2] & ~3) + 1.5));
    }
    indices[i] = cellEntry[cell];
  }
}

}  // namespace imageio
