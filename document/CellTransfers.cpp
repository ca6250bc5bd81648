/*
 * Moves pixels between a layer's 64x64 cells and flat images, fills cells with a colour, and
 * resamples a layer through an affine transform. The import, copy, fill and transform functions
 * hold the layer's pixel mutex while they work, and the cache takes its own mutex inside that.
 * Import and fills edit the cache's memory directly, whereas the transform builds each new cell in
 * a scratch buffer, so that the old pixels stay readable, and reloads the cache at the end. Flat
 * images store the bottom row first, and CoverRow translates between the two layouts.
 */
#include "document/CellTransfers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/foundation/CCAffineTransform.h"

namespace {

// Rounds down, where plain division would round toward zero and put pixel -1 into cell 0. Here -1
// and -64 give -1, and -65 gives -2.
int FloorDiv64(long long v) { return static_cast<int>(v >= 0 ? v / kCellSide : -((-v + kCellSide - 1) / kCellSide)); }

// The part of a cell's row r that an area (x, y, w, h) covers, and where it lies in the area's buffer
// (bottom row first). False when the row is outside the area.
struct CoveredRow {
  int c0, c1;       // cell columns c0 .. c1 - 1
  int areaRow;      // buffer row
  int areaCol0;     // buffer column of c0
};

// The buffer's row 0 is the area's highest layer y: for y = 10 and h = 5, layer row 14 is buffer
// row 0 and layer row 10 is buffer row 4. For x = 60 and w = 10, cell column 0 covers c0 = 60 to
// c1 = 64 from buffer column 0, and the next cell covers 0 to 6 from buffer column 4. When the
// result is false, row is left unset.
bool CoverRow(int cx, int cy, int r, int x, int y, int w, int h, CoveredRow& row) {
  const long long layerY = static_cast<long long>(cy) * kCellSide + r;
  const long long areaRow = static_cast<long long>(y) + h - 1 - layerY;
  if (areaRow < 0 || areaRow >= h) return false;
  const long long cellLeft = static_cast<long long>(cx) * kCellSide;
  const long long c0 = std::max<long long>(0, x - cellLeft);
  const long long c1 = std::min<long long>(kCellSide, static_cast<long long>(x) + w - cellLeft);
  if (c0 >= c1) return false;
  row.c0 = static_cast<int>(c0);
  row.c1 = static_cast<int>(c1);
  row.areaRow = static_cast<int>(areaRow);
  row.areaCol0 = static_cast<int>(cellLeft + c0 - x);
  return true;
}

// Byte offset in a buffer of 4-byte pixels with no padding between rows; width must be the full
// width of the area, not the covered part.
size_t AreaOffset(const CoveredRow& row, int width) {
  return (static_cast<size_t>(row.areaRow) * static_cast<size_t>(width) + static_cast<size_t>(row.areaCol0)) * 4;
}

unsigned char* WritableCell(CCellBufferCache* cache, int cx, int cy) {
  // The 0 asks for writable memory, which also enters the cell in the cache's stroke map. Code
  // that needs to know which cells had a picture before must copy that map first.
  unsigned char* cell = DWD_GetTileMemory(cache, cx, cy, 0);
  assert(cell != nullptr && "a writing fetch always gives memory");
  return cell;
}

void StoreCell(const LayerCellAccess& layer, const unsigned char* cell, int cx, int cy, int stroke) {
  // Without record or a database the change is not saved here.
  if (layer.record && layer.database) layer.database->SaveCellInfo(cell, cx, cy, stroke, layer.layerID);
}

void FillPixels(unsigned char* pixel, size_t count, unsigned int colour) {
  // The colour holds red in its top byte and alpha in its lowest: 0xFF000080 becomes the bytes FF
  // 00 00 80. Shifting keeps this order on any machine, which copying the integer would not.
  const unsigned char bytes[4] = {static_cast<unsigned char>(colour >> 24), static_cast<unsigned char>(colour >> 16),
                                  static_cast<unsigned char>(colour >> 8), static_cast<unsigned char>(colour)};
  for (size_t i = 0; i < count; ++i) std::memcpy(pixel + i * 4, bytes, 4);
}

bool Finite(const QVAffineTransform& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.tx) && std::isfinite(t.ty);
}

// The axis-aligned box around the four corners of a rectangle mapped through t.
stage2d::CCRect MappedBox(float x, float y, float width, float height, const QVAffineTransform& t) {
  const stage2d::CCAffineTransform engine = {t.a, t.b, t.c, t.d, t.tx, t.ty};
  return stage2d::CCRectApplyAffineTransform(stage2d::CCRect(x, y, width, height), engine);
}

// The transformed bounds in double, before they are turned into integers.
void TransformedBounds(const DW_RECT& in, const QVAffineTransform& t, double& left, double& top, double& width,
                       double& height) {
  const stage2d::CCRect box = MappedBox(static_cast<float>(in.left), static_cast<float>(in.top),
                                        static_cast<float>(in.width), static_cast<float>(in.height), t);
  const double minX = box.origin.x, minY = box.origin.y;
  const double maxX = minX + box.size.width, maxY = minY + box.size.height;
  // Truncation after the half-pixel shift gives whole pixels. The size is measured from the
  // truncated left, not from minX, so the right edge does not slip: minX = 10 and maxX = 20 give
  // left = 9 and width = trunc(11.5) = 11, ending at 20 again.
  left = std::trunc(minX - 0.5);
  top = std::trunc(minY - 0.5);
  width = std::trunc(maxX - left + 0.5);
  height = std::trunc(maxY - top + 0.5);
}

}  // namespace

// Returns the first cell and the number of cells each way. The last pixel, not the one after it,
// decides the end: x = -1 with width 66 runs from pixel -1 to 64, so cells -1 to 1 and a width of
// 3. An empty area gives a zero span, which callers test before locking.
DW_RECT CellSpanOfArea(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return DW_RECT{0, 0, 0, 0};
  const int left = FloorDiv64(x);
  const int top = FloorDiv64(y);
  return DW_RECT{left, top, FloorDiv64(static_cast<long long>(x) + width - 1) - left + 1,
                 FloorDiv64(static_cast<long long>(y) + height - 1) - top + 1};
}

DW_RECT ConvertRectToCellRect(const DW_RECT& rect, int offsetX, int offsetY) {
  const float l = static_cast<float>(rect.left - offsetX);
  const float t = static_cast<float>(rect.top - offsetY);
  DW_RECT cells;
  // The cast truncates toward zero. Subtracting 63 first makes negative starts round down (-65
  // gives -2), while a positive start can land one cell early (100 gives 0). A width of 100 gives
  // trunc(165 / 64) + 1 = 3 cells.
  cells.left = static_cast<int>((l - kCellSide + 1) / kCellSide);
  cells.top = static_cast<int>((t - kCellSide + 1) / kCellSide);
  cells.width = static_cast<int>((static_cast<float>(rect.width) + kCellSide + 1) / kCellSide) + 1;
  cells.height = static_cast<int>((static_cast<float>(rect.height) + kCellSide + 1) / kCellSide) + 1;
  return cells;
}

int ImportImageIntoCells(const LayerCellAccess& layer, const unsigned char* image, int width, int height, int x,
                         int y, const CellDrawer& draw) {
  const DW_RECT span = CellSpanOfArea(x, y, width, height);
  if (span.width <= 0 || span.height <= 0 || !image) return 0;
  std::lock_guard<std::mutex> pixels(*layer.pixelMutex);
  // This copy must come before the first WritableCell call, which adds its cell to the cache's map
  // and would make an empty cell look as if it had a picture.
  CELL_STROKE_MAP withData;
  layer.cache->GetMaxStrokesInfo(withData);
  for (int cy = span.top; cy < span.top + span.height; ++cy) {
    for (int cx = span.left; cx < span.left + span.width; ++cx) {
      const bool hadData = withData.count(STROKE_POSXY{cx, cy}) != 0;
      unsigned char* cell = WritableCell(layer.cache, cx, cy);
      for (int r = 0; r < kCellSide; ++r) {
        CoveredRow row;
        if (!CoverRow(cx, cy, r, x, y, width, height, row)) continue;
        unsigned char* d = cell + (static_cast<size_t>(r) * kCellSide + row.c0) * 4;
        const unsigned char* s = image + AreaOffset(row, width);
        const int count = row.c1 - row.c0;
        // Nothing lies underneath, so the covered pixels are copied as they are, transparent ones
        // included.
        if (!hadData) {
          std::memcpy(d, s, static_cast<size_t>(count) * 4);
          continue;
        }
        for (int i = 0; i < count; ++i, d += 4, s += 4) {
          // A fully transparent source pixel leaves the cell's pixel untouched.
          if (s[3] == 0) continue;
          const int k = 255 - d[3];
          for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<unsigned char>(std::min(255, s[ch] + ((d[ch] * k) >> 8)));
          // Alpha combines the shares that each picture leaves uncovered: 128 over 128 gives 255 -
          // ((127 * 127) >> 8) = 192.
          d[3] = static_cast<unsigned char>(255 - (((255 - s[3]) * k) >> 8));
        }
      }
      if (draw) draw(cx, cy, cell, true);
      // The whole cell is saved, including pixels outside the imported area.
      StoreCell(layer, cell, cx, cy, layer.stroke);
    }
  }
  return 0;
}

// Writes just the pixels whose cell has a picture and can be read. The rest of out keeps what it
// held, so the caller must set the background beforehand and provide width * height * 4 bytes.
int CopyCellsOut(const LayerCellAccess& layer, DW_RECT rect, unsigned char* out) {
  const DW_RECT span = CellSpanOfArea(rect.left, rect.top, rect.width, rect.height);
  if (span.width <= 0 || span.height <= 0 || !out) return 0;
  std::unique_ptr<unsigned char[]> cell(new unsigned char[kCellBytes]);
  std::lock_guard<std::mutex> pixels(*layer.pixelMutex);
  CELL_STROKE_MAP withData;
  layer.cache->GetMaxStrokesInfo(withData);
  for (int cy = span.top; cy < span.top + span.height; ++cy) {
    for (int cx = span.left; cx < span.left + span.width; ++cx) {
      auto found = withData.find(STROKE_POSXY{cx, cy});
      if (found == withData.end()) continue;
      // A copy taken under the cache's mutex: the cached buffer may be freed once it is released.
      if (layer.cache->GetCellBuffer(cx, cy, found->second, cell.get()) != 0) continue;
      for (int r = 0; r < kCellSide; ++r) {
        CoveredRow row;
        if (!CoverRow(cx, cy, r, rect.left, rect.top, rect.width, rect.height, row)) continue;
        std::memcpy(out + AreaOffset(row, rect.width), cell.get() + (static_cast<size_t>(r) * kCellSide + row.c0) * 4,
                    static_cast<size_t>(row.c1 - row.c0) * 4);
      }
    }
  }
  return 0;
}

// Position and size count cells, not pixels. Whole cells are overwritten in the cache, and this
// function does not save them to the database. A down below 1 changes nothing, as its loop does
// not run.
int FillCellsWithColor(const LayerCellAccess& layer, int cellX, int cellY, unsigned int colour, int across, int down,
                       const CellDrawer& draw) {
  if (across < 1) return 0;
  std::lock_guard<std::mutex> pixels(*layer.pixelMutex);
  for (int cx = cellX; cx < cellX + across; ++cx) {
    for (int cy = cellY; cy < cellY + down; ++cy) {
      unsigned char* cell = WritableCell(layer.cache, cx, cy);
      FillPixels(cell, kCellSide * kCellSide, colour);
      if (draw) draw(cx, cy, cell, false);
    }
  }
  return 0;
}

// Replaces pixels instead of blending. A partly covered cell keeps its other pixels, because the
// writable fetch loads its existing picture first.
int FillRectWithColor(const LayerCellAccess& layer, DW_RECT rect, unsigned int colour, const CellDrawer& draw) {
  const DW_RECT span = CellSpanOfArea(rect.left, rect.top, rect.width, rect.height);
  if (span.width <= 0 || span.height <= 0) return 0;
  std::lock_guard<std::mutex> pixels(*layer.pixelMutex);
  for (int cy = span.top; cy < span.top + span.height; ++cy) {
    for (int cx = span.left; cx < span.left + span.width; ++cx) {
      unsigned char* cell = WritableCell(layer.cache, cx, cy);
      for (int r = 0; r < kCellSide; ++r) {
        CoveredRow row;
        if (!CoverRow(cx, cy, r, rect.left, rect.top, rect.width, rect.height, row)) continue;
        FillPixels(cell + (static_cast<size_t>(r) * kCellSide + row.c0) * 4, static_cast<size_t>(row.c1 - row.c0),
                   colour);
      }
      if (draw) draw(cx, cy, cell, false);
      StoreCell(layer, cell, cx, cy, layer.stroke);
    }
  }
  return 0;
}

int GetTransformedRect(const DW_RECT& in, DW_RECT& out, const QVAffineTransform& t) {
  double left, top, width, height;
  TransformedBounds(in, t, left, top, width, height);
  // The result must fit in int, since converting a larger or non-finite double is undefined;
  // TransformCells tests its bounds as doubles for this reason.
  out.left = static_cast<int>(left);
  out.top = static_cast<int>(top);
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return 0;
}

// Takes the target cell's square back through inverse and compares the corners of its box with
// each source cell. Sharing a column or a row is enough: a corner at (10, 500) matches source cell
// (0, 0) by its column. A true result is therefore a hint that pixels may be found, and GetData
// decides for each pixel.
bool CellHasData(int cellX, int cellY, const QVAffineTransform& inverse, const CELL_STROKE_MAP& cells) {
  const stage2d::CCRect box = MappedBox(static_cast<float>(cellX) * kCellSide, static_cast<float>(cellY) * kCellSide,
                                        kCellSide, kCellSide, inverse);
  const float minX = box.origin.x, minY = box.origin.y;
  const float maxX = minX + box.size.width, maxY = minY + box.size.height;
  if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return false;
  const float xs[4] = {minX, maxX, maxX, minX};
  const float ys[4] = {minY, minY, maxY, maxY};
  for (const auto& entry : cells) {
    const long long sx = static_cast<long long>(entry.first.x) * kCellSide;
    const long long sy = static_cast<long long>(entry.first.y) * kCellSide;
    for (int i = 0; i < 4; ++i) {
      // Truncated as in GetData, so a corner at -0.5 counts as pixel 0 in both.
      const long long px = static_cast<long long>(xs[i]);
      const long long py = static_cast<long long>(ys[i]);
      if ((px >= sx && xs[i] < sx + kCellSide) || (py >= sy && ys[i] < sy + kCellSide)) return true;
    }
  }
  return false;
}

// Picks one source pixel by truncating the mapped position, without interpolation. Where the
// source has no picture it returns false and leaves pixel unset.
bool GetData(CCellBufferCache* cache, int x, int y, const CELL_STROKE_MAP& cells, const QVAffineTransform& inverse,
             unsigned int& pixel) {
  const qvpoint p = QVPointApplyAffineTransform(qvpoint{static_cast<float>(x), static_cast<float>(y)}, inverse);
  // The limit keeps the casts below within int's range.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e9f || std::fabs(p.y) > 1e9f) return false;
  const int ix = static_cast<int>(p.x);
  const int iy = static_cast<int>(p.y);
  auto found = cells.find(STROKE_POSXY{FloorDiv64(ix), FloorDiv64(iy)});
  if (found == cells.end()) return false;
  // The cell's own newest stroke is passed, because the cache reads that picture from the database
  // when it does not hold the cell.
  return cache->GetPixelValue(ix, iy, found->second, &pixel) == 0;
}

int TransformCells(const LayerCellAccess& layer, DW_RECT bounds, int offsetX, int offsetY, const QVAffineTransform& t,
                   const CellDrawer& draw) {
  // The offset is added before t applies: with offsetX = 100 and t scaling by 2, source pixel (10,
  // 0) lands at (220, 0). The inverse of m thus leads from a target pixel straight to the layer's
  // source pixel, while bounds goes through t alone and so must already include the offset.
  const QVAffineTransform m = QVAffineTransformConcat(
      QVAffineTransformTranslate(QVAffineTransformMakeIdentity(), static_cast<float>(offsetX),
                                 static_cast<float>(offsetY)),
      t);
  const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
  if (!Finite(m) || det == 0.0) return -1;
  const QVAffineTransform inverse = QVAffineTransformInvert(m);
  // The determinant above is computed in double, but the inversion uses float, where a tiny one
  // can still become zero and give infinite entries.
  if (!Finite(inverse)) return -1;
  double left, top, width, height;
  TransformedBounds(bounds, t, left, top, width, height);
  // Beyond 2^20 pixels a side the loop below would visit billions of cells; cells the canvas cannot address
  // would make a document that no longer opens.
  const double low = static_cast<double>(kMinCellIndex) * kCellSide;
  const double high = static_cast<double>(kMaxCellIndex) * kCellSide;  // a cell's margin for the rounding
  // Written as a negated "all within limits", so that a NaN, which fails each comparison, is
  // refused too. Nothing has been changed yet at this point, and the casts that follow stay in
  // range.
  if (!(width <= kMaxTransformedSide && height <= kMaxTransformedSide && left >= low && top >= low &&
        left + width <= high && top + height <= high)) {
    return -1;
  }
  const DW_RECT moved{static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height)};

  std::lock_guard<std::mutex> pixels(*layer.pixelMutex);
  // Fixes which cells, at which strokes, supply the old pixels. Results go to the scratch buffer
  // and the database, not into the cache, so a cell written early cannot feed a later one.
  CELL_STROKE_MAP source;
  layer.cache->GetMaxStrokesInfo(source);
  CELL_STROKE_MAP done;
  const DW_RECT cells = ConvertRectToCellRect(moved, 0, 0);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kCellBytes]);
  const int stroke = layer.stroke;
  if (!source.empty()) {
    for (int cy = cells.top; cy < cells.top + cells.height; ++cy) {
      for (int cx = cells.left; cx < cells.left + cells.width; ++cx) {
        if (!CellHasData(cx, cy, inverse, source)) continue;
        // The buffer is reused, so it is cleared for each cell; pixels without a source stay
        // transparent.
        std::memset(buffer.get(), 0, kCellBytes);
        for (int r = 0; r < kCellSide; ++r) {
          for (int c = 0; c < kCellSide; ++c) {
            unsigned int pixel;
            // Each target pixel looks up its source, rather than the reverse, so enlarging leaves
            // no gaps between pixels.
            if (GetData(layer.cache, cx * kCellSide + c, cy * kCellSide + r, source, inverse, pixel)) {
              std::memcpy(buffer.get() + (static_cast<size_t>(r) * kCellSide + c) * 4, &pixel, 4);
            }
          }
        }
        // The drawer gets the scratch buffer, which the next cell overwrites, so it must finish
        // with the pixels or copy them before returning.
        if (draw) draw(cx, cy, buffer.get(), true);
        if (layer.record) {
          done[STROKE_POSXY{cx, cy}] = stroke;
          StoreCell(layer, buffer.get(), cx, cy, stroke);
        }
      }
    }
  }
  if (layer.record) {
    // At the new stroke the old pixels are gone wherever nothing new landed.
    std::memset(buffer.get(), 0, kCellBytes);
    for (const auto& entry : source) {
      // Cells in done already have their new picture at this stroke, and a blank saved now would
      // replace it.
      if (!done.count(entry.first)) StoreCell(layer, buffer.get(), entry.first.x, entry.first.y, stroke);
    }
  }
  // Comes after the saves, because it drops the old cached pixels and rereads the stroke map from
  // the database at this stroke. Cell pointers fetched earlier are invalid from here on.
  layer.cache->RemoveCache(true, stroke);
  return 0;
}
