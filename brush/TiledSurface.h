#pragma once
// The brush engine's drawing target: an unbounded plane of 64x64 RGBA tiles (premultiplied, rows top first)
// whose memory belongs to the owner and is fetched through DW_FetchTileMemory. It records which tiles were
// written, once since the owner last cleared the set and once since the current stroke began.

#include <map>

#include "brush/Surface.h"

constexpr int TILE_SIZE = 64;
constexpr int TILE_BYTES = TILE_SIZE * TILE_SIZE * 4;

struct Rect {
  int x, y, w, h;
};

// Grows rect to include the pixel (px, py); an empty rect (w == 0) becomes that single pixel.
void ExpandRectToIncludePoint(Rect* rect, int px, int py);

class TiledSurface final : public Surface {
 public:
  // pixelUnit: the fixed-point scale of the blend, a power of two (the engine uses 256).
  explicit TiledSurface(int pixelUnit = 256);
  ~TiledSurface() = default;
  TiledSurface(const TiledSurface&) = delete;
  TiledSurface& operator=(const TiledSurface&) = delete;

  bool draw_dab(float x, float y, float radius, float color_r, float color_g, float color_b, float opaque,
                float hardness, float color_a, float aspect_ratio, float angle) override;
  void get_color(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                 float* color_a) override;

  // Every draw_dab runs inside an atomic section; sections nest.
  void begin_atomic();
  void end_atomic();

  unsigned char* get_tile_memory(int tx, int ty, bool readonly);

  void SetContext(void* context) { m_context = context; }
  void* GetContext() const { return m_context; }

  // Tiles fetched for writing, ordered by tile x then tile y; GetDirtyInfo is null (and leaves tx, ty alone)
  // for an index outside the map.
  int GetDirtyCount() const;
  unsigned char* GetDirtyInfo(int i, int* tx, int* ty) const;
  void ClearDirty() { m_dirty.clear(); }
  int GetStrokeDirtyCount() const;
  unsigned char* GetStrokeDirtyInfo(int i, int* tx, int* ty) const;
  void ClearStrokeDirty() { m_strokeDirty.clear(); }

  const Rect& dirty_bbox() const { return m_dirtyBbox; }

 private:
  using TileMap = std::map<int, std::map<int, unsigned char*>>;
  static int CountOf(const TileMap& map);
  static unsigned char* InfoOf(const TileMap& map, int i, int* tx, int* ty);

  Rect m_dirtyBbox{0, 0, 0, 0};
  int m_atomic = 0;
  TileMap m_dirty;
  TileMap m_strokeDirty;
  void* m_context = nullptr;
  int m_pixelUnit;
  int m_pixelShift = 0;
};
