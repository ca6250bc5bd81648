#pragma once
// In-memory tile memory for brush tests: installs itself as the tile provider, hands out zeroed 64x64 tiles on
// demand and records every fetch in order.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "brush/TileMemory.h"

struct TileFetch {
  int x, y, readonly;
  bool operator==(const TileFetch& o) const { return x == o.x && y == o.y && readonly == o.readonly; }
};

class TestTiles {
 public:
  TestTiles() { DW_SetTileMemoryProvider(&TestTiles::Provide); }
  ~TestTiles() { DW_SetTileMemoryProvider(nullptr); }
  TestTiles(const TestTiles&) = delete;
  TestTiles& operator=(const TestTiles&) = delete;

  void* context() { return this; }

  // Pixel (px, py) of the plane, channel c (0 R, 1 G, 2 B, 3 A); 0 for a tile never handed out.
  int pixel(int px, int py, int c) const {
    int tx = floorDiv(px), ty = floorDiv(py);
    auto it = tiles.find({tx, ty});
    if (it == tiles.end()) return 0;
    return it->second[((py - ty * 64) * 64 + (px - tx * 64)) * 4 + c];
  }

  std::vector<TileFetch> fetches;
  std::map<std::pair<int, int>, std::unique_ptr<unsigned char[]>> tiles;
  bool refuse = false;  // hand out no memory at all

 private:
  static int floorDiv(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
  static unsigned char* Provide(void* context, int x, int y, int readonly) {
    auto* self = static_cast<TestTiles*>(context);
    if (!self) return nullptr;
    self->fetches.push_back({x, y, readonly});
    if (self->refuse) return nullptr;
    auto& tile = self->tiles[{x, y}];
    if (!tile) tile.reset(new unsigned char[64 * 64 * 4]());
    return tile.get();
  }
};
