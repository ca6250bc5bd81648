// Cell history of CDatabase: every cell-changing action adds rows tagged with its stroke id; the picture of a
// cell as of stroke N is the newest row at or below N for that position and layer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "document/Database.h"
#include "document/SqlStatement.h"
#include "kits/appkit/Trace.h"

namespace {

// A stored picture must be a whole cell; anything else is a damaged row and is treated as absent.
bool CopyCellBlob(const CSqlStatement& stmt, int column, unsigned char* picture, int x, int y) {
  int size = 0;
  const void* data = stmt.ColumnBlob(column, &size);
  if (!data || size != static_cast<int>(kCellBytes)) {
    std::fprintf(stderr, "document: cell (%d, %d) has a damaged picture of %d bytes; ignored\n", x, y, size);
    return false;
  }
  // A null picture asks just whether the row is usable: the size test above still runs, so a
  // damaged row counts as absent whether or not the caller wants the bytes. Nothing is copied on
  // failure, which leaves whatever the buffer held before.
  if (picture) std::memcpy(picture, data, kCellBytes);
  return true;
}

const char* const kBoundsSelect =
    "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS MAXPosX,MAX(PosY) AS MAXPosY FROM "
    "StrokesDataInfo ";

// The one row of a bounds query (NULLs, for no cell, read as 0): 0, or -1 when the statement fails. any tells
// whether a cell matched.
int ReadBounds(CSqlStatement& stmt, int& left, int& top, int& right, int& bottom, bool* any = nullptr) {
  // An aggregate without GROUP BY gives one row even when no cell matches, so a step without a row
  // is a failure here and not an empty result.
  if (stmt.Step() != SQLITE_ROW) return -1;
  if (any) *any = !stmt.ColumnIsNull(0);
  left = stmt.ColumnInt(0);
  top = stmt.ColumnInt(1);
  right = stmt.ColumnInt(2);
  bottom = stmt.ColumnInt(3);
  return 0;
}

}  // namespace

int CDatabase::GetCellInfo(unsigned char* picture, int x, int y, int stroke, int layer, int* foundStroke) {
  // Pictures still waiting for the save thread count: the newest at or below the stroke, like the file's rows.
  int pendingStroke = 0;
  // The queue is looked at before the file: a cell the save thread writes between the two looks is
  // then still found in the file, while the other order could miss it in both.
  bool pending = PendingCellAtOrBelow(x, y, stroke, layer, picture, &pendingStroke);

  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB,
                     "SELECT StrokeID, getData FROM StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) AS "
                     "MAXVALUE FROM StrokesDataInfo WHERE StrokeID <= ? AND posX = ? AND posY = ? AND layerID = ?) "
                     "AND posX = ? AND posY = ?");
  // The position is bound twice: the inner select finds the newest stroke at or below the one
  // asked for, the outer one fetches the row of that stroke at the same position.
  const int args[] = {stroke, x, y, layer, x, y};
  for (int i = 0; i < 6; ++i) stmt.Bind(i + 1, args[i]);
  const int rc = stmt.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    // The file may hold a newer picture than the queue: nothing is known about this cell.
    std::fprintf(stderr, "document: cell (%d, %d) cannot be read: %s\n", x, y,
                 m_pDB ? sqlite3_errmsg(m_pDB) : "no file");
    // This is returned even when the queue had a picture, so the buffer's content means nothing
    // unless the result is kCellFound.
    return kReadFailed;
  }
  // With stroke 10 asked for, 7 queued and 9 in the file, the file's picture overwrites the queued
  // one and 9 is reported; with 9 queued and 7 in the file the queued one stays. A damaged file
  // row falls through to the queued picture, or to kNoCell when there is none.
  if (rc == SQLITE_ROW) {
    int fileStroke = stmt.ColumnInt(0);
    // A pending picture of the same stroke replaces the row when written, so it wins a tie.
    if (!pending || fileStroke > pendingStroke) {
      if (CopyCellBlob(stmt, 1, picture, x, y)) {
        if (foundStroke) *foundStroke = fileStroke;
        return kCellFound;
      }
    }
  }
  if (!pending) return kNoCell;
  if (foundStroke) *foundStroke = pendingStroke;
  return kCellFound;
}

// Looks for exactly this stroke, not the newest below it. The queue may answer alone, because a
// queued picture replaces the file's row of the same stroke and position once it is written.
int CDatabase::GetCellInfoDirect(unsigned char* picture, int x, int y, int stroke) {
  if (PendingCellExact(x, y, stroke, picture)) return kCellFound;
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, "SELECT getData FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ?");
  stmt.Bind(1, stroke);
  stmt.Bind(2, x);
  stmt.Bind(3, y);
  const int rc = stmt.Step();
  if (rc == SQLITE_DONE) return kNoCell;
  if (rc != SQLITE_ROW) {
    std::fprintf(stderr, "document: cell (%d, %d) cannot be read: %s\n", x, y,
                 m_pDB ? sqlite3_errmsg(m_pDB) : "no file");
    return kReadFailed;
  }
  // A damaged picture gives kNoCell and not kReadFailed: the read itself worked, and the row is
  // treated as absent.
  return CopyCellBlob(stmt, 0, picture, x, y) ? kCellFound : kNoCell;
}

// Adds to map the newest stroke at or below the given one for each position; a negative layer
// takes all layers together. The map is not cleared first, and after -1 it may hold part of the
// answer.
int CDatabase::GetMaxStrokesInfo(int stroke, CELL_STROKE_MAP& map, int layer) {
  // The result is not checked because the queue is merged in below. That merge also matters while
  // writes succeed: the wait covers sealed work, and the cells of an action still open stay
  // queued.
  WaitFinfishSaving();
  // When writes fail the queue still holds cells: it is read before the file, so that a cell written between
  // the two looks is seen in the file.
  const auto pending = PendingCellKeys();
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, layer < 0 ? "SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE StrokeID <= ?  "
                                        "group by posX, posY"
                                      : "SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE StrokeID <= ?  "
                                        "AND layerID = ? group by posX, posY");
  if (!stmt.IsPrepared()) return -1;
  stmt.Bind(1, stroke);
  if (layer >= 0) stmt.Bind(2, layer);
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    map[STROKE_POSXY{stmt.ColumnInt(1), stmt.ColumnInt(2)}] = stmt.ColumnInt(0);
  }
  if (rc != SQLITE_DONE) return -1;
  for (const auto& [key, cellLayer] : pending) {
    if (key.nStroke > stroke || (layer >= 0 && cellLayer != layer)) continue;
    // emplace leaves an entry from the file in place and the next line keeps the higher stroke: 4
    // in the file and 6 queued give 6, 8 in the file and 6 queued give 8.
    auto it = map.emplace(STROKE_POSXY{key.x, key.y}, key.nStroke).first;
    it->second = std::max(it->second, key.nStroke);
  }
  return 0;
}

// Applies the differences found by GetStrokesChangedFrom to a copy of oldMap. If a cell's single
// row is at stroke 5, going from 5 to 4 reports it as -1 and it is erased; the other cells are
// carried over without being read.
int CDatabase::GetStrokesInfoFrom(int oldStroke, const CELL_STROKE_MAP* oldMap, int newStroke,
                                  CELL_STROKE_MAP* result, int layer) {
  if (!oldMap || !result) return -1;
  CELL_STROKE_MAP changes;
  if (GetStrokesChangedFrom(oldStroke, *oldMap, newStroke, &changes, layer) != 0) return -1;
  // The new map is built apart and moved into result last, so result may be the same object as
  // oldMap, and a failure leaves it as it was.
  CELL_STROKE_MAP map = *oldMap;
  for (const auto& [pos, stroke] : changes) {
    if (stroke < 0) {
      map.erase(pos);
    } else {
      map[pos] = stroke;
    }
  }
  *result = std::move(map);
  return 0;
}

// Going forward, the strokes passed hold the new pictures themselves, so the newest of them is the
// answer. Going back, they tell just which positions lose a picture, and each of those is looked
// up again at newStroke. oldMap must describe this layer at oldStroke, or the comparison yields
// wrong changes. Unlike GetMaxStrokesInfo, a negative layer does not stand for all layers.
int CDatabase::GetStrokesChangedFrom(int oldStroke, const CELL_STROKE_MAP& oldMap, int newStroke,
                                     CELL_STROKE_MAP* changes, int layer) {
  if (!changes) return -1;
  changes->clear();
  WaitFinfishSaving();
  const auto pending = PendingCellKeys();
  if (newStroke == oldStroke) return 0;
  const bool forward = newStroke > oldStroke;
  std::set<STROKE_POSXY, stroke_posxy_cmp> touched;
  {
    std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
    // "+layerID" keeps SQLite on the stroke index: the point of this query is to read only the few strokes in
    // between, not every row of the layer.
    CSqlStatement stmt(m_pDB,
                       "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE StrokeID > ? AND StrokeID <= ? AND "
                       "+layerID = ? order by StrokeID");
    if (!stmt.IsPrepared()) return -1;
    // Both directions read the same span, above the lower stroke and up to the higher one: 5 to 8
    // and 8 to 5 both read strokes 6, 7 and 8.
    stmt.Bind(1, forward ? oldStroke : newStroke);
    stmt.Bind(2, forward ? newStroke : oldStroke);
    stmt.Bind(3, layer);
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
      const STROKE_POSXY pos{stmt.ColumnInt(1), stmt.ColumnInt(2)};
      if (forward) {
        (*changes)[pos] = stmt.ColumnInt(0);  // rows come in stroke order: the newest stays
      } else {
        // The stroke number is of no use going back: the picture to show lies at or below
        // newStroke, outside the rows read here. The set also keeps a position painted by several
        // strokes from being looked up more than once.
        touched.insert(pos);
      }
    }
    if (rc != SQLITE_DONE) return -1;
  }
  // Cells still queued (writes failing) count like rows of the file.
  const int low = forward ? oldStroke : newStroke;
  const int high = forward ? newStroke : oldStroke;
  for (const auto& [key, cellLayer] : pending) {
    if (cellLayer != layer || key.nStroke <= low || key.nStroke > high) continue;
    const STROKE_POSXY pos{key.x, key.y};
    if (forward) {
      // Queued cells do not come in the order of the file's rows, so the higher stroke has to be
      // chosen explicitly here.
      auto it = changes->emplace(pos, key.nStroke).first;
      it->second = std::max(it->second, key.nStroke);
    } else {
      touched.insert(pos);
    }
  }
  if (forward) {
    // Positions that oldMap already shows at the same stroke are taken out, so that the caller
    // gets real differences and redraws nothing for the rest.
    for (auto it = changes->begin(); it != changes->end();) {
      auto old = oldMap.find(it->first);
      if (old != oldMap.end() && old->second == it->second) {
        it = changes->erase(it);
      } else {
        ++it;
      }
    }
    return 0;
  }
  for (const STROKE_POSXY& pos : touched) {
    auto old = oldMap.find(pos);
    // A position the old map does not show has nothing to take back.
    if (old == oldMap.end()) continue;
    int found = 0;
    // The null picture asks for the stroke number alone. GetCellInfo merges queue and file itself,
    // so cells not written yet count here too.
    const int read = GetCellInfo(nullptr, pos.x, pos.y, newStroke, layer, &found);
    if (read == kReadFailed) return -1;
    const int now = read == kCellFound ? found : -1;
    if (now != old->second) (*changes)[pos] = now;
  }
  return 0;
}

// Adds the cells of one stroke, on whatever layer, to map. Without pictures the values are null;
// with them each is a block the caller must free, including those already added when -1 is
// returned.
int CDatabase::GetStrokeInfo(int stroke, bool withPictures, std::map<STROKE_POS, void*, stroke_cmp>& map) {
  // The queries below read the file alone: while writes fail they report that rather than a stale answer.
  if (WaitFinfishSaving() != 1) return -1;
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, withPictures ? "SELECT posX, posY, getData FROM StrokesDataInfo WHERE StrokeID = ?"
                                         : "SELECT posX, posY FROM StrokesDataInfo WHERE StrokeID = ?");
  if (!stmt.IsPrepared()) return -1;
  stmt.Bind(1, stroke);
  int rc;
  while ((rc = stmt.Step()) == SQLITE_ROW) {
    int x = stmt.ColumnInt(0);
    int y = stmt.ColumnInt(1);
    void* picture = nullptr;
    if (withPictures) {
      unsigned char* copy = new unsigned char[kCellBytes];
      if (!CopyCellBlob(stmt, 2, copy, x, y)) {
        delete[] copy;
        // A cell with a damaged picture is left out of the map. A call without pictures does not
        // read the blob, so it still lists that cell.
        continue;
      }
      picture = copy;
    }
    auto it = map.find(STROKE_POS{stroke, x, y});
    if (it != map.end()) {
      // A key the map already holds has its old picture freed before it is replaced, so pictures
      // passed in must come from new[] or be null, and nobody else may still point at them.
      delete[] static_cast<unsigned char*>(it->second);
      it->second = picture;
    } else {
      map.emplace(STROKE_POS{stroke, x, y}, picture);
    }
  }
  return rc == SQLITE_DONE ? 0 : -1;
}

// For both layer and stroke, -1 means no restriction. The queued cells are filtered below by the
// same two tests as the rows, and the two must be changed together.
int CDatabase::GetBoundRect(int& left, int& top, int& right, int& bottom, int layer, int stroke, bool* anyCell) {
  WaitFinfishSaving();
  const auto pending = PendingCellKeys();
  std::string sql = kBoundsSelect;
  // The values are collected in the order their question marks are appended, since they are bound
  // by position.
  std::vector<int> args;
  if (layer != -1) {
    sql += " WHERE layerID = ? ";
    args.push_back(layer);
    if (stroke != -1) {
      sql += " AND StrokeID <= ? ";
      args.push_back(stroke);
    }
  } else if (stroke != -1) {
    sql += " WHERE StrokeID <= ? ";
    args.push_back(stroke);
  }
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, sql.c_str());
  if (!stmt.IsPrepared()) return -1;
  for (size_t i = 0; i < args.size(); ++i) stmt.Bind(static_cast<int>(i) + 1, args[i]);
  bool any = false;
  if (ReadBounds(stmt, left, top, right, bottom, &any) != 0) return -1;
  // Cells still queued (writes failing) count like rows of the file.
  for (const auto& [key, cellLayer] : pending) {
    if ((layer != -1 && cellLayer != layer) || (stroke != -1 && key.nStroke > stroke)) continue;
    // Until a cell has been seen the four values are the zeros read from NULL and must be
    // replaced, not compared: for a first cell at x = 5, min(0, 5) would stretch the span to the
    // origin.
    left = any ? std::min(left, key.x) : key.x;
    top = any ? std::min(top, key.y) : key.y;
    right = any ? std::max(right, key.x) : key.x;
    bottom = any ? std::max(bottom, key.y) : key.y;
    any = true;
  }
  if (anyCell) *anyCell = any;
  return 0;
}

// Covers the stroke's cells on all layers. A stroke without cells gives four zeros and 0, the same
// answer as a single cell at the origin.
int CDatabase::GetStrokeBoundRect(int stroke, int& left, int& top, int& right, int& bottom) {
  if (WaitFinfishSaving() != 1) return -1;
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  CSqlStatement stmt(m_pDB, (std::string(kBoundsSelect) + "WHERE StrokeID = ?").c_str());
  if (!stmt.IsPrepared()) return -1;
  stmt.Bind(1, stroke);
  return ReadBounds(stmt, left, top, right, bottom);
}

// With layer -1 this is the highest stroke of the document, 0 when it has no cells.
int CDatabase::GetMaxStroke(int layer) {
  WaitFinfishSaving();
  const auto pending = PendingCellKeys();
  int maxStroke = layer == -1
                      ? QueryInt("SELECT MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo", nullptr, 0, 0, -2)
                      : QueryInt(
                            "SELECT StrokeID FROM  StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) AS MAXVALUE "
                            "FROM StrokesDataInfo where layerID = ?)",
                            &layer, 1, -1, -2);
  // The failure code -2 must be caught before the queue is merged: std::max with a queued stroke
  // would otherwise turn a failed read into a plausible answer.
  if (maxStroke == -2) return -1;
  // Cells still queued (writes failing) count like rows of the file.
  for (const auto& [key, cellLayer] : pending) {
    if (layer == -1 || cellLayer == layer) maxStroke = std::max(maxStroke, key.nStroke);
  }
  return maxStroke;
}

// Gives 0 when no cell matches and -1 on a failure, which includes sealed work that could not be
// written.
int CDatabase::GetMinStroke(int layer) {
  if (WaitFinfishSaving() != 1) return -1;
  if (layer == -1) return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo", nullptr, 0, 0, -1);
  return QueryInt("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo where layerID = ?", &layer, 1, 0, -1);
}

// The result -1 stands both for a stroke without cells and for a failed read.
int CDatabase::GetStrokeLayerID(int stroke) {
  if (WaitFinfishSaving() != 1) return -1;
  return QueryInt("SELECT layerID FROM StrokesDataInfo WHERE StrokeID = ? ", &stroke, 1, -1, -1);
}

// Strictly below the stroke. In a layer with strokes 3, 5 and 9, the one before 5 is 3, and before
// 3 there is none, which gives 0.
int CDatabase::GetLastStroke(int stroke, int layer) {
  if (WaitFinfishSaving() != 1) return -1;
  const int args[] = {stroke, layer};
  return QueryInt("SELECT MAX(StrokeID) FROM StrokesDataInfo WHERE StrokeID < ? AND layerID = ?", args, 2, 0, -1);
}

// Strictly above the stroke: with strokes 3, 5 and 9 the one after 5 is 9, and after 9 the result
// is 0 for none.
int CDatabase::GetNextStroke(int stroke, int layer) {
  if (WaitFinfishSaving() != 1) return -1;
  const int args[] = {stroke, layer};
  return QueryInt("SELECT MIN(StrokeID) FROM StrokesDataInfo WHERE StrokeID > ? AND layerID = ?", args, 2, 0, -1);
}

int CDatabase::DeleteAboveStrokes(int stroke) {
  // The wait comes first because a sealed cell still in the queue could otherwise be written after
  // the delete and bring its stroke back.
  if (WaitFinfishSaving() != 1) return -1;
  return RunStatement("DELETE FROM StrokesDataInfo WHERE StrokeID > ?", &stroke, 1);
}

// Keeps one row for each position, the newest at or below the stroke, and removes the others
// there, newer ones included: with rows 2, 5 and 9 and stroke 6, row 5 stays while 2 and 9 go. A
// position whose rows all lie above the stroke is not in the map and is left alone.
int CDatabase::DeleteBelowStrokes(int stroke, int layer) {
  CELL_STROKE_MAP map;
  if (GetMaxStrokesInfo(stroke, map, layer) != 0) return -1;
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  // The savepoint makes the deletes of all positions one unit, so a failure halfway leaves the
  // history whole. Unlike BEGIN, it also works when a transaction is already open.
  if (sqlite3_exec(m_pDB, "SAVEPOINT compact;", nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
  bool ok = true;
  {
    CSqlStatement stmt(m_pDB, layer < 0 ? "delete from StrokesDataInfo where StrokeID <> ? AND posX = ? AND posY =?"
                                        : "delete from StrokesDataInfo where StrokeID <> ? AND posX = ? AND posY =? "
                                          "AND layerID = ?");
    ok = stmt.IsPrepared();
    for (auto it = map.begin(); ok && it != map.end(); ++it) {
      // SQLite refuses new parameters on a statement that has been stepped and not reset.
      stmt.Reset();
      stmt.Bind(1, it->second);
      stmt.Bind(2, it->first.x);
      stmt.Bind(3, it->first.y);
      if (layer >= 0) stmt.Bind(4, layer);
      ok = stmt.Run();
    }
  }
  if (!ok) {
    // ROLLBACK TO undoes the deletes but leaves the savepoint open; the RELEASE after it closes
    // it, without which the transaction would stay open.
    sqlite3_exec(m_pDB, "ROLLBACK TO compact; RELEASE compact;", nullptr, nullptr, nullptr);
    return -1;
  }
  // Releasing an outermost savepoint is the commit, so this step can fail too and its result
  // counts.
  return sqlite3_exec(m_pDB, "RELEASE compact;", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

// Queues the newest picture of each source cell again for toLayer, all under one new stroke id.
int CDatabase::CopyLayer(int fromLayer, int toLayer) {
  if (fromLayer == toLayer) return 0;
  int maxStroke = GetMaxStroke(-1);
  int sourceStroke = GetMaxStroke(fromLayer);
  if (maxStroke < 0 || sourceStroke < 0 || maxStroke >= kMaxStrokeID) return -1;
  // The id lies above every stroke of the document, not just of the source layer: queued cells are
  // keyed by stroke and position without the layer, so a reused id could replace another layer's
  // cell.
  const int newStroke = maxStroke + 1;
  CELL_STROKE_MAP map;
  if (GetMaxStrokesInfo(sourceStroke, map, fromLayer) != 0) return -1;
  std::unique_ptr<unsigned char[]> picture(new unsigned char[kCellBytes]);
  for (const auto& entry : map) {
    const int read = GetCellInfoDirect(picture.get(), entry.first.x, entry.first.y, entry.second);
    if (read == kReadFailed) return -1;
    // A picture that is absent or damaged is passed over, while a failed read ends the copy. Cells
    // queued before a failure are not taken back here.
    if (read != kCellFound) continue;
    if (SaveCellInfo(picture.get(), entry.first.x, entry.first.y, newStroke, toLayer) != 0) return -1;
  }
  return 0;
}

// Places an image of four bytes a pixel at pixel (x, y) by rewriting the cells it touches, each
// starting from its picture as of the stroke. Cells queued before a failure are not taken back
// here.
int CDatabase::PasteImageDataToLayer(int x, int y, int layer, const unsigned char* image, int width, int height,
                                     int stroke) {
  if (!image || width <= 0 || height <= 0) return -1;
  // The last column and row are the cells holding the pixel just past the image.
  const int firstX = CellIndexOfPixel(x);
  const int firstY = CellIndexOfPixel(y);
  // The ends are added in 64 bits, since x + width can pass the range of int; such a paste is
  // refused before anything is read or queued.
  const long long endX = static_cast<long long>(x) + width;
  const long long endY = static_cast<long long>(y) + height;
  if (endX > INT32_MAX || endY > INT32_MAX) return -1;
  const int lastX = CellIndexOfPixel(static_cast<int>(endX));
  const int lastY = CellIndexOfPixel(static_cast<int>(endY));
  CELL_STROKE_MAP map;
  if (GetMaxStrokesInfo(stroke, map, layer) != 0) return -1;
  std::unique_ptr<unsigned char[]> cell(new unsigned char[kCellBytes]);
  const size_t imageRow = static_cast<size_t>(width) * 4;
  for (int cy = firstY; cy <= lastY; ++cy) {
    for (int cx = firstX; cx <= lastX; ++cx) {
      // The buffer is shared by all cells, so without this a cell with no stored picture would
      // show the previous cell's pixels outside the image.
      std::memset(cell.get(), 0, kCellBytes);
      auto entry = map.find(STROKE_POSXY{cx, cy});
      const int read = entry == map.end() ? kNoCell : GetCellInfoDirect(cell.get(), cx, cy, entry->second);
      // A stored picture that cannot be read is not pasted over.
      if (read == kReadFailed) return -1;
      const bool stored = read == kCellFound;
      const bool replace = !stored || static_cast<long long>(cx) * kCellSide < x;
      for (int r = 0; r < kCellSide; ++r) {
        // Turns row r of the cell into a row of the image. With 64-pixel cells, y = 100 and cy = 1
        // this is 64 - 100 + r: rows 0 to 35 of the cell lie above the image, and r = 36 is image
        // row 0. Columns work the same way.
        long long row = static_cast<long long>(cy) * kCellSide - y + r;
        if (row < 0 || row >= height) continue;
        for (int c = 0; c < kCellSide; ++c) {
          long long col = static_cast<long long>(cx) * kCellSide - x + c;
          if (col < 0 || col >= width) continue;
          const unsigned char* src = image + static_cast<size_t>(row) * imageRow + static_cast<size_t>(col) * 4;
          unsigned char* dst = cell.get() + r * kCellSide * 4 + c * 4;
          if (replace) {
            std::memcpy(dst, src, 4);
          } else if (src[3] != 0) {
            // The image goes under the stored pixel.
            const int a = 255 - dst[3];
            // The stored colour is added unscaled and the image's is scaled by what the stored
            // alpha leaves free, as suits colours premultiplied by alpha. With stored alpha 128, a
            // is 127: stored 64 and image 200 give 64 + 99 = 163. Over an opaque stored pixel a is
            // 0 and nothing changes. The cap keeps a larger sum from wrapping around in a byte.
            for (int k = 0; k < 3; ++k) {
              int v = dst[k] + ((src[k] * a) >> 8);
              dst[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
            }
            // What stays transparent is the product of both transparencies: alphas 128 and 128
            // give 255 - ((127 * 127) >> 8) = 255 - 63 = 192.
            dst[3] = static_cast<unsigned char>(255 - (((255 - src[3]) * a) >> 8));
          }
        }
      }
      if (SaveCellInfo(cell.get(), cx, cy, stroke, layer) != 0) return -1;
    }
  }
  return 0;
}

namespace {
// A cell stream: its statement and whether it has run out (stepping it again would start it over).
struct CellStream {
  CellStream(sqlite3* db, const char* sql) : stmt(db, sql) {}
  CSqlStatement stmt;
  bool finished = false;
};
}  // namespace

// Hands out a stream that the caller owns and must give to EndGetCellsInfo, also after a cancel or
// once it has run out. Its statement belongs to this connection, so the stream has to end before
// the database is closed.
void* CDatabase::BeginGetCellsInfo(int stroke, DW_RECT cells) {
  if (WaitFinfishSaving() != 1) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  // The query depends on an SQLite rule: with a single MAX(), the plain columns come from the row
  // that holds the maximum. That is why getData is the picture of the newest stroke at each
  // position and not of some other row in the group.
  auto holder = std::make_unique<CellStream>(
      m_pDB,
      "SELECT MAX(StrokeID), posX,  posY, getData FROM StrokesDataInfo WHERE StrokeID <= ? AND posX>= ? AND posX <= ? "
      "AND posY >= ? AND posY <= ? group by posX, posY");
  CSqlStatement* stream = &holder->stmt;
  if (!stream->IsPrepared()) {
    std::printf("Error0:%s", m_pDB ? sqlite3_errmsg(m_pDB) : "no file");
    return nullptr;
  }
  // Both ends belong to the rectangle, so left 2 and width 3 read the cells 2 to 5. The sum is
  // made in 64 bits and capped, because an overflow would give a negative end and an empty result.
  const long long right = static_cast<long long>(cells.left) + cells.width;
  const long long bottom = static_cast<long long>(cells.top) + cells.height;
  stream->Bind(1, stroke);
  stream->Bind(2, cells.left);
  stream->Bind(3, static_cast<int>(std::min<long long>(right, INT32_MAX)));
  stream->Bind(4, cells.top);
  stream->Bind(5, static_cast<int>(std::min<long long>(bottom, INT32_MAX)));
  return holder.release();
}

// Called again and again until it returns 0. Fewer cells than limit means the stream has run out.
// After -1 the cells appended earlier in the same call are still in items.
int CDatabase::GetNextCellsInfo(void* stream, std::vector<CELL_ITEM>& items, int limit, std::mutex* itemsMutex,
                                const std::atomic<bool>* cancel) {
  if (!stream || limit < 1) return 0;
  CellStream* holder = static_cast<CellStream*>(stream);
  CSqlStatement* stmt = &holder->stmt;
  if (holder->finished) return 0;
  const bool traced = appkit::traceEnabled();  // a line for every cell read: for tracing only
  if (traced) std::printf("before sqlite3_step \n");
  int count = 0;
  // One item serves every row, and push_back stores a copy of it.
  std::unique_ptr<CELL_ITEM> item(new CELL_ITEM);
  while (count < limit) {
    {
      // The lock is taken for each row, which lets the save thread and other readers in between
      // cells. It is released before itemsMutex is taken, so the two are not held together here.
      std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
      if (stmt->Step() != SQLITE_ROW) {
        holder->finished = true;
        return count;
      }
      if (cancel && cancel->load()) return -1;
      if (traced) std::printf("one step ");
      item->status = 0;
      item->x = stmt->ColumnInt(1);
      item->y = stmt->ColumnInt(2);
      // A damaged cell does not count towards limit; the loop goes on to the next row.
      if (!CopyCellBlob(*stmt, 3, item->pixels, item->x, item->y)) continue;
      // The status carries the stroke the picture comes from, and is set after the picture has
      // been copied.
      item->status = stmt->ColumnInt(0);
    }
    if (itemsMutex) {
      std::lock_guard<std::mutex> lock(*itemsMutex);
      items.push_back(*item);
    } else {
      items.push_back(*item);
    }
    ++count;
  }
  return count;
}

int CDatabase::EndGetCellsInfo(void* stream) {
  // Finishing a statement uses the connection as well, so it needs the same lock as stepping it.
  std::lock_guard<std::recursive_mutex> lock(m_mutexConnection);
  delete static_cast<CellStream*>(stream);
  return 0;
}
