/*
 * Shows a selection mask on screen and uses it to limit what a stroke changes on another layer.
 * For display, refreshed cells are gathered until the end marker arrives, which settles whether a
 * selection exists, and are then drawn shaded in one go. For painting, CPaintLayer copies the part
 * of the mask that lies over a cell and mixes the painted pixels with those from before the
 * stroke. The two halves meet in bEffect(): masking is skipped until a finished refresh has found
 * a selection.
 */
#include "document/SelectionLayer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <set>

#include "document/DisplayTexture.h"

namespace {

const unsigned char kShade[4] = {0, 0, 0, 129};

void ShadeEmptyPixels(unsigned char* cell) {
  // Only pixels with all four bytes zero are shaded; one with alpha 0 but some colour left stays
  // as it is.
  for (size_t i = 0; i < kCellBytes; i += 4) {
    if (cell[i] == 0 && cell[i + 1] == 0 && cell[i + 2] == 0 && cell[i + 3] == 0) std::memcpy(cell + i, kShade, 4);
  }
}

bool AnyByteSet(const unsigned char* cell) {
  return std::any_of(cell, cell + kCellBytes, [](unsigned char b) { return b != 0; });
}

}  // namespace

CSelectionLayer::CSelectionLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify,
                                 void* context, int stroke)
    : CPaintLayer(row, view, database, notify, context, stroke) {}

bool CSelectionLayer::bEffect() { return !m_bHasSelection || !bVisible(); }

// When the cells cannot be zeroed, the target and the refresh state stay untouched.
int CSelectionLayer::Clear(CDisplayTexture* target, int stroke) {
  // The cells are not drawn one by one: the whole target is cleared and the layer reloads.
  if (ZeroCells(nullptr, stroke) != 0) return -1;
  if (target) target->ClearFBO(0, 0, 0, 0);
  SetNeedRefresh();
  StartRefresh(true);
  return 0;
}

int CSelectionLayer::StartRefresh(bool flag) {
  // Entries left from a refresh that did not finish must go, or they would be drawn as part of the
  // new one.
  m_collected.clear();
  return CPaintLayer::StartRefresh(flag);
}

int CSelectionLayer::UpdateCellToDisplay(CDisplayTexture* target, int x, int y, bool blend, unsigned char* pixels) {
  // The shading is done on a copy, so it reaches the screen but not the caller's pixels, which the
  // masking would otherwise read as selection alpha.
  std::vector<unsigned char> copy(kCellBytes);
  if (pixels) {
    std::memcpy(copy.data(), pixels, kCellBytes);
  } else {
    ReadCell(x, y, copy.data());
  }
  ShadeEmptyPixels(copy.data());
  if (target) UpdateCell(target, x, y, copy.data(), blend);
  return 0;
}

int CSelectionLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) {
  if (m_nRefreshStatus == LAYER_REFRESHED) return LAYER_ALREADY_REFRESHED;
  TakeRefreshed();
  for (CELL_ITEM& item : m_taken) m_collected.push_back(item);
  m_taken.clear();
  // Nothing is drawn before the end marker is the last entry; until then each call only adds to
  // the collection and returns the unchanged status.
  if (m_collected.empty() || m_collected.back().status != CLayerRefreshThread::kEndMarker) return m_nRefreshStatus;

  // A pass of its own, because the flag must be known before the first cell is drawn: with no
  // selection neither cells nor shade go to the target.
  m_bHasSelection = false;
  for (const CELL_ITEM& item : m_collected) {
    if (item.status == 0 && AnyByteSet(item.pixels)) {
      m_bHasSelection = true;
      break;
    }
  }
  std::set<std::pair<int, int>> drawn;
  for (CELL_ITEM& item : m_collected) {
    if (item.status == CLayerRefreshThread::kStartMarker) {
      m_pThumbnail->ClearFBO(0, 0, 0, 0);
    } else if (item.status == 0) {
      drawn.emplace(item.x, item.y);
      if (m_bHasSelection) UpdateCellToDisplay(target, item.x, item.y, true, item.pixels);
    }
  }
  if (m_bHasSelection) {
    DW_RECT cells;
    ConvertRectToCellRect(m_rectRefreshView, cells);
    std::vector<unsigned char> shade(kCellBytes);
    for (size_t i = 0; i < kCellBytes; i += 4) std::memcpy(&shade[i], kShade, 4);
    // Cells the refresh did not deliver have no pixels and get plain shade. Both bounds are
    // inclusive: left -2 and width 4 give x from -2 to 1.
    for (int y = cells.top; y <= cells.top + cells.height - 1; ++y) {
      for (int x = cells.left; x <= cells.left + cells.width - 1; ++x) {
        if (!drawn.count(std::make_pair(x, y))) UpdateCell(target, x, y, shade.data(), true);
      }
    }
  }
  m_nRefreshStatus = LAYER_REFRESHED;
  m_rectView = m_rectRefreshView;
  m_collected.clear();
  m_collected.shrink_to_fit();
  Notify(2, 2);
  return LAYER_REFRESH_COMPLETED;
}

// ---- masking a painted cell of another layer ----

int CPaintLayer::GetCellInSeletionBuffer(int x, int y, unsigned char* out, CSelectionLayer* mask) {
  int mx = 0, my = 0;
  mask->GetOffsetPos(mx, my);
  // Adding this layer's offset and taking off the mask's turns layer pixels into mask pixels: cell
  // 0 with offsets 10 and 4 starts at mask pixel 6. The window may therefore straddle up to four
  // mask cells.
  const int left = x * kCellSide + m_nOffsetX - mx;
  const int top = y * kCellSide + m_nOffsetY - my;
  const DW_RECT span = CellSpanOfArea(left, top, kCellSide, kCellSide);
  std::vector<unsigned char> cell(kCellBytes);
  for (int cy = span.top; cy < span.top + span.height; ++cy) {
    for (int cx = span.left; cx < span.left + span.width; ++cx) {
      mask->ReadCell(cx, cy, cell.data());
      for (int r = 0; r < kCellSide; ++r) {
        const int maskY = top + r;
        // Pixels that belong to another mask cell are left for that cell's turn.
        if (CellIndexOfPixel(maskY) != cy) continue;
        for (int c = 0; c < kCellSide; ++c) {
          const int maskX = left + c;
          if (CellIndexOfPixel(maskX) != cx) continue;
          const size_t from = (static_cast<size_t>(maskY - cy * kCellSide) * kCellSide + (maskX - cx * kCellSide)) * 4;
          std::memcpy(out + (static_cast<size_t>(r) * kCellSide + c) * 4, &cell[from], 4);
        }
      }
    }
  }
  return 0;
}

void CPaintLayer::BlendWithSelection(const unsigned char* painted, const unsigned char* before,
                                     const unsigned char* window, unsigned char* out) {
  for (size_t i = 0; i < kCellBytes; i += 4) {
    // Alpha 0 keeps the old pixel, alpha 1 takes the painted one in full, and the weight falls to
    // 0 from alpha 129 on. At alpha 65 it is 127/255, so painted 200 over 100 gives 149 after
    // truncation.
    const int m = window[i + 3];
    const float t = m == 0 ? 0.0f : static_cast<float>(std::max(0, 257 - 2 * m) / 255.0);
    for (size_t ch = 0; ch < 4; ++ch) {
      const float v = painted[i + ch] * t + before[i + ch] * (1.0f - t);
      out[i + ch] = static_cast<unsigned char>(std::min(255, std::max(0, static_cast<int>(v))));
    }
  }
}

void CPaintLayer::ReadCellBeforeStroke(int x, int y, unsigned char* before) {
  // Asks for the cell as of the stroke id before the current one; without a database or a stored
  // cell, the earlier picture counts as fully transparent.
  if (!m_pDatabase || m_pDatabase->GetCellInfo(before, x, y, m_nStrokeID - 1, m_nLayerID, nullptr) != 0) {
    std::memset(before, 0, kCellBytes);
  }
}

int CPaintLayer::GetCellBufferWithSelection(int x, int y, unsigned char* cell, CSelectionLayer* mask) {
  if (!mask || mask->bEffect()) return 0;
  std::vector<unsigned char> window(kCellBytes), before(kCellBytes);
  GetCellInSeletionBuffer(x, y, window.data(), mask);
  ReadCellBeforeStroke(x, y, before.data());
  // The result overwrites the painted cell in place, which works because each byte is read before
  // it is written.
  BlendWithSelection(cell, before.data(), window.data(), cell);
  return 0;
}
