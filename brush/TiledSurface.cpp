/*
 * Paints brush dabs into RGBA tiles fetched from their owner and averages colour back out of them.
 * draw_dab and get_color take the same path: find the tiles around the disc, fetch each one, clip
 * the disc to a pixel window in it, then use the pixels whose centres lie inside. Fetches for
 * writing are noted in two tile maps, which the count and info methods read by index. Dabs must be
 * drawn between begin_atomic and end_atomic, which also bound the life of the dirty rectangle.
 */
#include "brush/TiledSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brush/BrushAssert.h"
#include "brush/TileMemory.h"

namespace {
// The argument order matters: std::max(0.0f, v) returns 0 when v is NaN, so NaN comes out as 0.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Positions and radii beyond this cannot come from a brush (which keeps its input below 1e8 and its radius at
// 800 at most); refusing them keeps every pixel and tile index a defined integer.
constexpr float kCoordinateLimit = 1e9f;

// Sets no lower bound on the radius; draw_dab refuses small ones beforehand and get_color raises
// them to 1.
bool usable(float x, float y, float radius) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(radius) && std::fabs(x) < kCoordinateLimit &&
         std::fabs(y) < kCoordinateLimit && radius < kCoordinateLimit;
}

// Plain division rounds towards zero and would put pixel -1 in tile 0. Here -1 and -64 give tile
// -1, and -65 gives -2.
int floorDiv64(int v) { return v >= 0 ? v / TILE_SIZE : -((-v + TILE_SIZE - 1) / TILE_SIZE); }

// The tiles a disc of radius r_fringe around (x, y) touches, inclusive.
struct TileRange {
  int tx1, tx2, ty1, ty2;
};

inline TileRange tilesAround(float x, float y, float r_fringe) {
  return {floorDiv64(static_cast<int>(std::floor(x - r_fringe))),
          floorDiv64(static_cast<int>(std::floor(x + r_fringe))),
          floorDiv64(static_cast<int>(std::floor(y - r_fringe))),
          floorDiv64(static_cast<int>(std::floor(y + r_fringe)))};
}

// The same disc seen from tile (tx, ty): its centre in tile pixels and the inclusive pixel window it covers,
// clipped to the tile.
struct TileWindow {
  float xc, yc;
  int x0, x1, y0, y1;
};

// For x = 66 and r_fringe = 4, tile 0 gets xc = 66 and columns 62..63, while tile 1 gets xc = 2
// and columns 0..6.
inline TileWindow windowInTile(float x, float y, float r_fringe, int tx, int ty) {
  const float xc = x - static_cast<float>(TILE_SIZE) * tx;
  const float yc = y - static_cast<float>(TILE_SIZE) * ty;
  return {xc,
          yc,
          std::max(0, static_cast<int>(std::floor(xc - r_fringe))),
          std::min(TILE_SIZE - 1, static_cast<int>(std::ceil(xc + r_fringe))),
          std::max(0, static_cast<int>(std::floor(yc - r_fringe))),
          std::min(TILE_SIZE - 1, static_cast<int>(std::ceil(yc + r_fringe)))};
}
}  // namespace

// Width 0 marks an empty rectangle, whatever the other fields hold. Growing to the left adds to w
// before x moves, since the sum needs the old x: x = 5, w = 3 with px = 2 becomes x = 2, w = 6.
void ExpandRectToIncludePoint(Rect* r, int px, int py) {
  if (r->w == 0) {
    r->w = 1;
    r->h = 1;
    r->x = px;
    r->y = py;
    return;
  }
  if (px < r->x) {
    r->w += r->x - px;
    r->x = px;
  } else if (px >= r->x + r->w) {
    r->w = px + 1 - r->x;
  }
  if (py < r->y) {
    r->h += r->y - py;
    r->y = py;
  } else if (py >= r->y + r->h) {
    r->h = py + 1 - r->y;
  }
}

TiledSurface::TiledSurface(int pixelUnit) : m_pixelUnit(pixelUnit) {
  // The blend divides by the unit on every channel of every pixel; a power of two makes that a shift.
  DW_ASSERT(pixelUnit > 0 && (pixelUnit & (pixelUnit - 1)) == 0);
  while ((1 << m_pixelShift) < pixelUnit) ++m_pixelShift;
}

unsigned char* TiledSurface::get_tile_memory(int tx, int ty, bool readonly) {
  unsigned char* tile = DW_FetchTileMemory(m_context, tx, ty, readonly ? 1 : 0);
  // Only successful write fetches are noted. A tile fetched again replaces its own entry, so it is
  // counted once.
  if (tile && !readonly) {
    m_dirty[tx][ty] = tile;
    m_strokeDirty[tx][ty] = tile;
  }
  return tile;
}

bool TiledSurface::draw_dab(float x, float y, float radius, float color_r, float color_g, float color_b,
                            float opaque, float hardness, float color_a, float aspect_ratio, float angle) {
  color_a = clamp01(color_a);
  opaque = clamp01(opaque);
  hardness = clamp01(hardness);
  const unsigned U = static_cast<unsigned>(m_pixelUnit);
  const unsigned shift = static_cast<unsigned>(m_pixelShift);
  // The brush always hands colours within 0..1; clamping here only keeps other callers' values in range.
  const unsigned r_i = static_cast<unsigned>(clamp01(color_r) * U);
  const unsigned g_i = static_cast<unsigned>(clamp01(color_g) * U);
  const unsigned b_i = static_cast<unsigned>(clamp01(color_b) * U);

  // Written as a negated comparison so that a NaN radius is refused as well.
  if (opaque == 0.0f || !(radius >= 0.1f) || hardness == 0.0f) return false;
  if (!usable(x, y, radius)) return false;
  DW_ASSERT(m_atomic > 0);

  const float r_fringe = radius + 1.0f;
  const float one_over_r2 = 1.0f / (radius * radius);
  // An aspect below 1 would stretch the dab beyond the circle of the given radius, and the tile
  // range and windows cover only that circle plus one pixel.
  const float aspect = std::max(1.0f, std::isfinite(aspect_ratio) ? aspect_ratio : 1.0f);
  const float angle_rad = std::isfinite(angle) ? angle / 360.0f * 2.0f * static_cast<float>(M_PI) : 0.0f;
  const float cs = std::cos(angle_rad), sn = std::sin(angle_rad);

  const TileRange tiles = tilesAround(x, y, r_fringe);

  for (int ty = tiles.ty1; ty <= tiles.ty2; ++ty) {
    for (int tx = tiles.tx1; tx <= tiles.tx2; ++tx) {
      unsigned char* tile = get_tile_memory(tx, ty, false);
      if (!tile) {
        std::puts("Python exception during draw_dab()!");
        return true;
      }
      const TileWindow win = windowInTile(x, y, r_fringe, tx, ty);
      const float xc = win.xc, yc = win.yc;
      for (int yp = win.y0; yp <= win.y1; ++yp) {
        const float yy = yp + 0.5f - yc;
        unsigned char* row = tile + yp * TILE_SIZE * 4;
        for (int xp = win.x0; xp <= win.x1; ++xp) {
          const float xx = xp + 0.5f - xc;
          // Rotates the offset into the dab's own axes and scales one of them, which narrows the
          // dab. With radius 10 and aspect 2, a pixel 5 away along that axis has rr = 1 and lies
          // on the edge.
          const float yyr = (yy * cs - xx * sn) * aspect;
          const float xxr = yy * sn + xx * cs;
          const float rr = (yyr * yyr + xxr * xxr) * one_over_r2;
          if (rr > 1.0f) continue;
          float opa = opaque;
          // Two straight falloffs over the squared distance that meet at rr = hardness, where both
          // give opaque * hardness. With hardness 0.5 and opaque 1, rr = 0.25 gives 0.75, rr =
          // 0.75 gives 0.25, and the rim gives 0.
          if (hardness < 1.0f) {
            if (rr < hardness)
              opa = opaque * (rr + 1.0f - rr / hardness);
            else
              opa = opaque * (hardness / (1.0f - hardness)) * (1.0f - rr);
          }
          const unsigned opa_a = static_cast<unsigned>(static_cast<float>(U) * opa);
          const unsigned opa_b = U - opa_a;
          const unsigned opa_e = static_cast<unsigned>(opa_a * color_a);
          unsigned char* px = row + xp * 4;
          // Colours are stored multiplied by alpha. opa_e is already in pixel units and is added
          // after the shift, whereas opa_e * r_i carries the unit twice and is shifted with the
          // sum. With unit 128, half opacity and full red on an empty pixel, alpha and red both
          // become 64. When color_a is 0, opa_e is 0 and all four channels just fade.
          px[3] = static_cast<unsigned char>(std::min(255u, ((px[3] * opa_b) >> shift) + opa_e));
          px[0] = static_cast<unsigned char>(std::min(255u, (px[0] * opa_b + opa_e * r_i) >> shift));
          px[1] = static_cast<unsigned char>(std::min(255u, (px[1] * opa_b + opa_e * g_i) >> shift));
          px[2] = static_cast<unsigned char>(std::min(255u, (px[2] * opa_b + opa_e * b_i) >> shift));
        }
      }
    }
  }
  const int left = static_cast<int>(std::floor(x - r_fringe));
  const int top = static_cast<int>(std::floor(y - r_fringe));
  const int extent = static_cast<int>(std::ceil(2.0f * r_fringe)) - 1;
  ExpandRectToIncludePoint(&m_dirtyBbox, left, top);
  ExpandRectToIncludePoint(&m_dirtyBbox, left + extent, top + extent);
  return true;
}

void TiledSurface::get_color(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                             float* color_a) {
  // With a radius of at least 1, the nearest pixel centre, at most about 0.71 away, always has a
  // positive weight, so the division by sum_weight below is defined.
  radius = std::max(1.0f, radius);
  *color_r = 0.0f;
  *color_g = 1.0f;
  *color_b = 0.0f;
  if (!usable(x, y, radius)) return;
  const float r_fringe = radius + 1.0f;
  const float one_over_r2 = 1.0f / (radius * radius);
  const float U = static_cast<float>(m_pixelUnit);
  const TileRange tiles = tilesAround(x, y, r_fringe);

  float sum_weight = 0.0f, sum_r = 0.0f, sum_g = 0.0f, sum_b = 0.0f, sum_a = 0.0f;
  for (int ty = tiles.ty1; ty <= tiles.ty2; ++ty) {
    for (int tx = tiles.tx1; tx <= tiles.tx2; ++tx) {
      const unsigned char* tile = get_tile_memory(tx, ty, true);
      if (!tile) {
        std::puts("Python exception during get_color()!");
        return;
      }
      const TileWindow win = windowInTile(x, y, r_fringe, tx, ty);
      const float xc = win.xc, yc = win.yc;
      for (int yp = win.y0; yp <= win.y1; ++yp) {
        const float yy = yp + 0.5f - yc;
        for (int xp = win.x0; xp <= win.x1; ++xp) {
          const float xx = xp + 0.5f - xc;
          const float rr = (yy * yy + xx * xx) * one_over_r2;
          if (rr > 1.0f) continue;
          const float w = 1.0f - rr;
          const unsigned char* px = tile + (yp * TILE_SIZE + xp) * 4;
          sum_weight += w;
          sum_r += px[0] * w / U;
          sum_g += px[1] * w / U;
          sum_b += px[2] * w / U;
          sum_a += px[3] * w / U;
        }
      }
    }
  }
  DW_ASSERT(sum_weight > 0.0f);
  float a = sum_a / sum_weight;
  float r = 0.0f, g = 1.0f, b = 0.0f;
  // Undoes the multiplication by alpha: average red 0.25 at alpha 0.5 gives 0.5. Fully transparent
  // areas have no colour to recover and keep the green default.
  if (a > 0.0f) {
    r = sum_r / sum_weight / a;
    g = sum_g / sum_weight / a;
    b = sum_b / sum_weight / a;
  }
  *color_r = clamp01(r);
  *color_g = clamp01(g);
  *color_b = clamp01(b);
  *color_a = clamp01(a);
}

void TiledSurface::begin_atomic() {
  if (m_atomic == 0) DW_ASSERT(m_dirtyBbox.w == 0);
  m_atomic++;
}

void TiledSurface::end_atomic() {
  DW_ASSERT(m_atomic > 0);
  m_atomic--;
  // Only the outermost end empties the rectangle, as begin_atomic expects at the next start;
  // clearing w is enough for ExpandRectToIncludePoint.
  if (m_atomic == 0) m_dirtyBbox.w = 0;
}

int TiledSurface::CountOf(const TileMap& map) {
  int count = 0;
  for (const auto& column : map) count += static_cast<int>(column.second.size());
  return count;
}

// Numbers the cells across columns in the order of the walk: with columns of 2 and 3 cells, i = 3
// is the second cell of the second column. An index out of range returns null and leaves tx and ty
// untouched. Adding tiles can shift the numbering, so do not keep an index across painting.
unsigned char* TiledSurface::InfoOf(const TileMap& map, int i, int* tx, int* ty) {
  if (i < 0) return nullptr;
  for (const auto& column : map) {
    for (const auto& cell : column.second) {
      if (i-- == 0) {
        *tx = column.first;
        *ty = cell.first;
        return cell.second;
      }
    }
  }
  return nullptr;
}

int TiledSurface::GetDirtyCount() const { return CountOf(m_dirty); }
unsigned char* TiledSurface::GetDirtyInfo(int i, int* tx, int* ty) const { return InfoOf(m_dirty, i, tx, ty); }
int TiledSurface::GetStrokeDirtyCount() const { return CountOf(m_strokeDirty); }
unsigned char* TiledSurface::GetStrokeDirtyInfo(int i, int* tx, int* ty) const {
  return InfoOf(m_strokeDirty, i, tx, ty);
}
