/*
 * Keeps one paintable layer as square cells of four-byte pixels, held in a cache in front of the
 * database and versioned by stroke number. Brush strokes, clears, imports and transforms change
 * the cached cells, draw them on the target and, when recording, save them under a stroke. A
 * refresh runs the other way: StartRefresh sets a worker going, which queues cells between a start
 * and an end marker, and DrawArrived uploads them on the caller's thread. The refresh status
 * decides which view rectangle places a cell. The pixel mutex guards cell memory and is not
 * recursive, so helpers called under it must not lock it again.
 */
#include "document/PaintLayer.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

#include "brush/BrushAssert.h"
#include "brush/BrushEngine.h"
#include "document/ClampedRect.h"
#include "document/DisplayTexture.h"
#include "document/SelectionLayer.h"
#include "document/Texture2D.h"

namespace {
constexpr int kCacheCapacity = 256;
// A stroke point that changes nothing is still handed on after a pause this long (seconds).
constexpr float kIdleInterval = 5.0f;
}  // namespace

CPaintLayer::CPaintLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify,
                         void* context, int stroke)
    : CVirtualLayer(row, view, database, notify, context, stroke), m_nStrokeID(stroke) {
  m_pBrushCanvas = DW_CreateCanvas();
  m_nRefreshStatus = LAYER_REFRESHED;
  m_nPreviousRefreshStatus = LAYER_REFRESHED;
  // A stroke of -1 asks for the newest stroke the database holds for this layer. It must be
  // settled before the cache is built, which starts from that number.
  if (m_nStrokeID == -1 && m_pDatabase) m_nStrokeID = m_pDatabase->GetMaxStroke(m_nLayerID);
  m_pCache = std::make_unique<CCellBufferCache>(m_pDatabase, m_nLayerID, m_nStrokeID, kCacheCapacity, 0, 0);
  // The canvas is given a bare pointer to the cache as its context, so the cache has to outlive
  // the canvas.
  DW_SetContext(m_pBrushCanvas, m_pCache.get());
  m_pCellTexture = std::make_unique<CTexture2D>(kCellSide, kCellSide);
  m_scratch.resize(kCellBytes);
  // The worker gets bare pointers to the cache, the mutex and the status, and its callbacks
  // capture this layer. It must therefore be gone before any of them is destroyed.
  m_pRefresh = std::make_unique<CLayerRefreshThread>(
      m_pCache.get(), &m_pixelMutex, &m_nRefreshStatus, [this](int a, int b) { Notify(a, b); },
      [this] {
        // Inactive layers keep no cells once refreshed; the active one keeps them for painting.
        if (!m_bActive) {
          std::lock_guard<std::mutex> pixels(m_pixelMutex);
          m_pCache->RemoveCache(false, -1);
        }
      });
}

CPaintLayer::~CPaintLayer() {
  // The order matters: join the worker, release it, then destroy the canvas. The cache is a member
  // and is freed only after this body, so it still exists while the canvas is torn down.
  CancelRefreshing();
  m_pRefresh.reset();
  DW_DestroyCanvas(m_pBrushCanvas);
}

DW_RECT CPaintLayer::GetBoundRect() {
  const long long dx = m_nOffsetX, dy = m_nOffsetY;
  // A limit rectangle with both sides non-zero takes the place of the extent of the stored cells.
  if (m_rectLimit.width != 0 && m_rectLimit.height != 0) {
    return ClampedRect(m_rectLimit.left + dx, m_rectLimit.top + dy, m_rectLimit.width, m_rectLimit.height);
  }
  int l = 0, t = 0, r = 0, b = 0;
  bool any = false;
  // A layer without cells has no rectangle, not the cell at the origin.
  if (!m_pDatabase || m_pDatabase->GetBoundRect(l, t, r, b, m_nLayerID, -1, &any) != 0 || !any)
    return DW_RECT{0, 0, 0, 0};
  // Cell bounds include both ends, hence the + 1: cells -1 to 2 are four cells wide and begin one
  // cell side left of the offset. The 64-bit arithmetic keeps large cell numbers from overflowing
  // before the result is clamped.
  const long long side = kCellSide;
  return ClampedRect(l * side + dx, t * side + dy, (static_cast<long long>(r) - l + 1) * side,
                     (static_cast<long long>(b) - t + 1) * side);
}

LayerCellAccess CPaintLayer::CellAccess(int stroke) {
  return LayerCellAccess{m_pCache.get(), &m_pixelMutex, m_pDatabase, m_nLayerID, m_bRecord, stroke};
}

// Returns an empty function when there is no target, unless withoutTarget asks for a callable one
// anyway; UpdateCell then loads the cell texture but draws nothing. The function holds this layer
// and the target by pointer, so it must not outlive either.
CellDrawer CPaintLayer::Drawer(CDisplayTexture* target, bool withoutTarget) {
  if (!target && !withoutTarget) return nullptr;
  return [this, target](int x, int y, unsigned char* pixels, bool blend) { UpdateCell(target, x, y, pixels, blend); };
}

int CPaintLayer::Clear(CDisplayTexture* target, int stroke) { return ZeroCells(target, stroke); }

int CPaintLayer::ZeroCells(CDisplayTexture* target, int stroke) {
  // The list of cells is taken before the stroke changes. An empty layer returns -1 here, with its
  // stroke number untouched.
  CELL_STROKE_MAP withData;
  m_pCache->GetMaxStrokesInfo(withData);
  if (withData.empty()) return -1;
  PaintAtStroke(stroke);
  m_nStrokeID = stroke;
  std::lock_guard<std::mutex> pixels(m_pixelMutex);
  for (const auto& entry : withData) {
    unsigned char* cell = DWD_GetTileMemory(m_pCache.get(), entry.first.x, entry.first.y, 0);
    assert(cell != nullptr && "a writing fetch always gives memory");
    std::memset(cell, 0, kCellBytes);
    if (target) UpdateCell(target, entry.first.x, entry.first.y, cell, false);
    // Zeros are saved as this stroke's version of the cell, so the pixels stored under earlier
    // strokes remain for undo.
    if (m_bRecord && m_pDatabase) m_pDatabase->SaveCellInfo(cell, entry.first.x, entry.first.y, stroke, m_nLayerID);
  }
  return 0;
}

void CPaintLayer::PaintAtStroke(int stroke) {
  // The layer being painted is there already (its stroke began on it); a clear or an import of another layer
  // writes under the same stroke, or it would overwrite that layer's last stroke and leave undo nothing to show.
  if (m_pCache->GetCurrentStroke() != stroke) m_pCache->SetCacheForPainting(stroke);
}

int CPaintLayer::SetViewPos(DW_VIEW_RECT view) {
  // Only the refresh view moves here. m_rectView keeps describing the last completed refresh until
  // the end marker of the next one is drawn, and nothing is redrawn until StartRefresh is called.
  m_rectRefreshView = view;
  SetNeedRefresh();
  const DW_RECT whole = view.Whole();
  m_pCache->SetCacheCenter((whole.left + whole.width / 2) / kCellSide, (whole.top + whole.height / 2) / kCellSide);
  return 0;
}

int CPaintLayer::SetActive(bool active) {
  if (m_bActive && !active) {
    std::lock_guard<std::mutex> pixels(m_pixelMutex);
    m_pCache->RemoveCache(false, -1);
  }
  return CVirtualLayer::SetActive(active);
}

int CPaintLayer::SetNeedRefresh() {
  m_nRefreshStatus = LAYER_NEEDS_REFRESH;
  return 0;
}

int CPaintLayer::StartRefresh(bool) {
  // The previous worker must be joined first, or its late entries could mix with those of the new
  // view. Cancelling also sets the status to refreshed, so the started status can only be set
  // afterwards, and it is set before the worker runs because the worker shares that field.
  CancelRefreshing();
  DropTaken();
  m_nPreviousRefreshStatus = m_nRefreshStatus;
  m_nRefreshStatus = LAYER_REFRESH_STARTED;
  DW_RECT cells;
  ConvertRectToCellRect(m_rectRefreshView, cells);
  m_pRefresh->Start(cells);
  return 0;
}

void CPaintLayer::TakeRefreshed() { m_pRefresh->TakeQueue(m_taken); }

int CPaintLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) { return DrawArrived(target, nullptr); }

int CPaintLayer::UpdateInfoToTextureWithin(CDisplayTexture* target, RefreshFrameBudget& budget) {
  return DrawArrived(target, &budget);
}

void CPaintLayer::DropTaken() {
  m_taken.clear();
  m_nTakenDrawn = 0;
}

// Draws queued entries and returns the refresh status, or a special code when there was nothing to
// do or the end marker was reached. A batch cut short by the budget stays in m_taken, and
// m_nTakenDrawn remembers where to resume; a new batch is taken only once the old one is used up,
// which keeps the cells in order between their markers.
int CPaintLayer::DrawArrived(CDisplayTexture* target, RefreshFrameBudget* budget) {
  if (m_nRefreshStatus == LAYER_REFRESHED) return LAYER_ALREADY_REFRESHED;
  if (m_nTakenDrawn >= m_taken.size()) {
    TakeRefreshed();
    m_nTakenDrawn = 0;
  }
  // The deadline is checked only after one cell has been drawn, so even a call that comes too late
  // makes progress and a refresh cannot stall.
  bool drewOne = false;
  while (m_nTakenDrawn < m_taken.size()) {
    CELL_ITEM& item = m_taken[m_nTakenDrawn];
    switch (item.status) {
      case 0:
        // Uploading a cell is the costly part of a refresh: a frame draws what its budget allows.
        if (budget && drewOne && std::chrono::steady_clock::now() >= budget->deadline) return m_nRefreshStatus;
        UpdateCell(target, item.x, item.y, item.pixels, true);
        // Counts calls that drew something, not cells: a call that draws twelve cells adds one.
        if (budget && !drewOne) ++budget->drawn;
        drewOne = true;
        break;
      case CLayerRefreshThread::kStartMarker:
        // Cells of a refresh are drawn with blending, so the old thumbnail would show through if
        // it were not emptied first.
        m_pThumbnail->ClearFBO(0, 0, 0, 0);
        break;
      case CLayerRefreshThread::kEndMarker:
        m_nRefreshStatus = LAYER_REFRESHED;
        m_rectView = m_rectRefreshView;
        // This destroys the entry that item refers to, so item must not be used after it. Status
        // and view are already updated when the notification goes out, so a listener sees the
        // finished state.
        DropTaken();
        Notify(2, 2);
        return LAYER_REFRESH_COMPLETED;
      default:
        assert(false && "queue entry status");
    }
    ++m_nTakenDrawn;
  }
  DropTaken();
  return m_nRefreshStatus;
}

int CPaintLayer::DrawingTempSignToTexture(CDisplayTexture*) { return 0; }

int CPaintLayer::PostCancelRefreshing() {
  // Only passes the request on: unlike CancelRefreshing it does not join, drop taken entries or
  // change the status.
  m_pRefresh->PostCancel();
  return 0;
}

int CPaintLayer::CancelRefreshing() {
  m_pRefresh->CancelAndJoin();
  DropTaken();
  // The status becomes refreshed even if cells were left undrawn, so DrawArrived does nothing
  // until a new refresh is asked for. StopRefreshing is the variant that remembers the unfinished
  // work.
  m_nRefreshStatus = LAYER_REFRESHED;
  return 0;
}

int CPaintLayer::StopRefreshing() {
  m_pRefresh->CancelAndJoin();
  DropTaken();
  // An interrupted refresh goes back to needing one, while a completed one is left alone.
  if (m_nRefreshStatus != LAYER_REFRESHED) m_nRefreshStatus = LAYER_NEEDS_REFRESH;
  return 0;
}

int CPaintLayer::WaitForRefreshed(CDisplayTexture* target) {
  if (!m_pRefresh->EverStarted() || m_nRefreshStatus == LAYER_REFRESHED) return 0;
  // Takes entries as they arrive; a refresh that was cancelled (status 0) is not waited for.
  while (UpdateInfoToTexture(target, true) >= 0 && m_nRefreshStatus == LAYER_REFRESH_STARTED) {
    m_pRefresh->WaitForEntries(std::chrono::milliseconds(100));
  }
  return 0;
}

int CPaintLayer::RefreshInThread() { return 0; }

int CPaintLayer::ApplyTransform(CDisplayTexture* target, QVAffineTransform& t, int stroke) {
  // Bounds and offsets are read before the offsets are zeroed, because GetBoundRect adds them to
  // its result.
  const DW_RECT bounds = GetBoundRect();
  const int oldX = m_nOffsetX, oldY = m_nOffsetY;
  // From here the pixels are in document coordinates: the cells are drawn at offset 0.
  m_nOffsetX = 0;
  m_nOffsetY = 0;
  if (TransformCells(CellAccess(stroke), bounds, oldX, oldY, t, Drawer(target, false)) != 0) {
    // A refused transform puts the offsets back and leaves the stroke number and the saved layer
    // information as they were.
    m_nOffsetX = oldX;
    m_nOffsetY = oldY;
    std::fprintf(stderr, "layer %d: transform refused (singular, not finite or too large)\n", m_nLayerID);
    return -1;
  }
  m_bPreviewTransform = false;
  m_nStrokeID = stroke;
  SaveLayerInfo();
  return 0;
}

int CPaintLayer::ImportImageData(CDisplayTexture* target, unsigned char* image, int width, int height, int x, int y,
                                 int stroke) {
  PaintAtStroke(stroke);
  ImportImageIntoCells(CellAccess(stroke), image, width, height, x, y, Drawer(target, false));
  m_nStrokeID = stroke;
  return 0;
}

// ---- strokes ----

int CPaintLayer::BeginOneStroke(int stroke) {
  m_maskedCells.clear();
  // The cache moves to the new stroke before the canvas begins, since the canvas paints into cells
  // of this cache.
  m_pCache->SetCacheForPainting(stroke);
  DW_BeginOneStroke(m_pBrushCanvas);
  m_nStrokeID = stroke;
  return 0;
}

// Paints one point and passes on each cell it touched: recorded in changed, drawn, and saved when
// recording. The lock is held throughout, so nothing called from here may use ReadCell or
// UpdateCellFromCellBuf, which take it themselves.
int CPaintLayer::StrokeTo(CDisplayTexture* target, void* brush, unsigned int colour, int x, int y, float pressure,
                          float interval, std::map<STROKE_POS, void*, stroke_cmp>& changed) {
  std::lock_guard<std::mutex> pixels(m_pixelMutex);
  // A mask does not mask its own strokes.
  const bool masked = m_pMask && static_cast<CPaintLayer*>(m_pMask) != this && !m_pMask->bEffect();
  // The cache holds masked pixels between points. Painting on top of those and masking again would
  // apply the mask twice, so the unmasked copies are put back first.
  if (masked) {
    // The brush goes on painting the unmasked picture of the stroke's cells.
    for (auto& entry : m_maskedCells) {
      std::memcpy(DWD_GetTileMemory(m_pCache.get(), entry.first.x, entry.first.y, 0), entry.second.painted.data(),
                  kCellBytes);
    }
  }
  // The brush works in the layer's own coordinates: with an offset of 100, document x 130 is
  // painted at 30.
  DW_StrokeTo(m_pBrushCanvas, brush, colour, x - m_nOffsetX, y - m_nOffsetY, pressure, interval);
  const int count = DW_GetDirtyCellCount(m_pBrushCanvas);
  std::vector<STROKE_POSXY> dirty;
  if (count != 0 || interval >= kIdleInterval) {
    for (int i = 0; i < count; ++i) {
      int cx = 0, cy = 0;
      const unsigned char* pBuf = DW_GetDirtyCellInfo(m_pBrushCanvas, i, &cx, &cy);
      DW_ASSERT(pBuf != nullptr);
      dirty.push_back(STROKE_POSXY{cx, cy});
    }
  }
  // This must come before the early return: the unmasked copies were put back above, and a point
  // without dirty cells would otherwise leave them in the cache.
  if (masked) MaskStrokeCells(dirty);
  if (count == 0 && interval < kIdleInterval) return 0;
  for (const STROKE_POSXY& pos : dirty) {
    unsigned char* cell = DWD_GetTileMemory(m_pCache.get(), pos.x, pos.y, 0);
    // The key is stroke and cell, so many points on one cell leave a single entry.
    changed[STROKE_POS{m_nStrokeID, pos.x, pos.y}] = nullptr;
    UpdateCell(target, pos.x, pos.y, cell, false);
    if (m_bRecord && m_pDatabase) m_pDatabase->SaveCellInfo(cell, pos.x, pos.y, m_nStrokeID, m_nLayerID);
  }
  DW_ClearDirty(m_pBrushCanvas);
  return 0;
}

void CPaintLayer::MaskStrokeCells(const std::vector<STROKE_POSXY>& dirty) {
  for (const STROKE_POSXY& pos : dirty) {
    const unsigned char* cell = DWD_GetTileMemory(m_pCache.get(), pos.x, pos.y, 0);
    auto found = m_maskedCells.find(pos);
    // On the first touch in a stroke, the mask's window and the cell as it was before the stroke
    // are captured. They are reused for the rest of the stroke, so later points blend against the
    // same starting picture.
    if (found == m_maskedCells.end()) {
      MaskedCell fresh{std::vector<unsigned char>(kCellBytes), std::vector<unsigned char>(kCellBytes),
                       std::vector<unsigned char>(kCellBytes)};
      GetCellInSeletionBuffer(pos.x, pos.y, fresh.window.data(), m_pMask);
      ReadCellBeforeStroke(pos.x, pos.y, fresh.before.data());
      found = m_maskedCells.emplace(pos, std::move(fresh)).first;
    }
    std::memcpy(found->second.painted.data(), cell, kCellBytes);
  }
  // Every cell masked so far is blended again, not just the dirty ones, because StrokeTo put the
  // unmasked copy back into all of them.
  for (auto& entry : m_maskedCells) {
    unsigned char* cell = DWD_GetTileMemory(m_pCache.get(), entry.first.x, entry.first.y, 0);
    BlendWithSelection(entry.second.painted.data(), entry.second.before.data(), entry.second.window.data(), cell);
  }
}

int CPaintLayer::EndOneStroke() {
  // The cache already holds the masked result, so only the working copies go.
  m_maskedCells.clear();
  DW_EndOneStroke(m_pBrushCanvas);
  return 0;
}

// Moves the cache to the given stroke and draws nothing; the picture follows with the next
// refresh. Redo is the same operation with another stroke number.
int CPaintLayer::UndoOneStroke(CDisplayTexture*, int stroke) {
  m_nStrokeID = stroke;
  std::lock_guard<std::mutex> pixels(m_pixelMutex);
  m_pCache->SetCache(stroke);
  return 0;
}

int CPaintLayer::RedoOneStroke(CDisplayTexture* target, int stroke) { return UndoOneStroke(target, stroke); }

// Moves to a stroke and redraws only the cells that changed. False means the picture was not fully
// brought up to date, although the layer's stroke number has already moved, so a refresh is needed
// to show it.
bool CPaintLayer::StepToStroke(CDisplayTexture* target, int stroke) {
  m_nStrokeID = stroke;
  std::lock_guard<std::mutex> pixels(m_pixelMutex);
  std::vector<STROKE_POSXY> changed;
  if (m_pCache->SetCache(stroke, &changed) != 0) return false;
  // An image filter may draw even an empty cell: only a plain layer's empty cells are drawn as zeros.
  if (!target || m_nRefreshStatus != LAYER_REFRESHED || !bVisible() || !m_filters.empty()) return false;
  // The comparison below includes the far edge: with left 2 and width 3, columns 2 to 5 are drawn.
  DW_RECT cells;
  ConvertRectToCellRect(m_rectView, cells);
  std::vector<unsigned char> picture(kCellBytes);
  for (const STROKE_POSXY& pos : changed) {
    // The cells a refresh of the view would draw.
    if (pos.x < cells.left || pos.x > cells.left + cells.width || pos.y < cells.top ||
        pos.y > cells.top + cells.height) {
      continue;
    }
    const int newest = m_pCache->GetCellMaxStroke(pos.x, pos.y);
    // No version of the cell exists at this stroke, so zeros are drawn to wipe what the other
    // stroke had shown there.
    if (newest < 0) {
      std::fill(picture.begin(), picture.end(), 0);
    } else if (m_pCache->GetCellBuffer(pos.x, pos.y, newest, picture.data()) != 0) {
      return false;
    }
    UpdateCell(target, pos.x, pos.y, picture.data(), false);
  }
  return true;
}

// ---- cells ----

const DW_VIEW_RECT& CPaintLayer::PlacingRect() const {
  // While a refresh is pending or running, cells are placed by the view it is for; once it is
  // complete, by the view it was drawn with.
  return m_nRefreshStatus == LAYER_REFRESHED ? m_rectView : m_rectRefreshView;
}

// Gives left, top, width and height in target pixels. With a view starting at 100 and 800 wide on
// a target 400 wide, the scale is 0.5, so a cell starting at document x 300 lands at 100.
bool CPaintLayer::CellOnTexture(CDisplayTexture* target, int x, int y, float placed[4]) const {
  const DW_VIEW_RECT& rect = PlacingRect();
  if (!target || rect.width <= 0 || rect.height <= 0) return false;
  const double px = static_cast<double>(x) * kCellSide - rect.left + m_nOffsetX;
  const double py = static_cast<double>(y) * kCellSide - rect.top + m_nOffsetY;
  const double vw = target->GetValidWidth(), vh = target->GetValidHeight();
  placed[0] = static_cast<float>(vw * px / rect.width);
  placed[1] = static_cast<float>(vh * py / rect.height);
  placed[2] = static_cast<float>(vw * kCellSide / rect.width);
  placed[3] = static_cast<float>(vh * kCellSide / rect.height);
  return true;
}

// Uses one scratch buffer and one cell texture for all cells, so calls must not overlap. It takes
// no lock; when pixels points into the cache, the caller has to hold it.
int CPaintLayer::UpdateCell(CDisplayTexture* target, int x, int y, unsigned char* pixels, bool blend) {
  // The texture takes rows bottom first.
  const size_t row = kCellSide * 4;
  for (int r = 0; r < kCellSide; ++r) {
    std::memcpy(&m_scratch[(kCellSide - 1 - r) * row], pixels + r * row, row);
  }
  m_pCellTexture->UpdateData(m_scratch.data(), kCellSide, kCellSide);
  m_pCellTexture->SetImageFilter(FirstImageFilter(), static_cast<float>(m_nAlpha) / 255.0f);
  // Without a target there is no geometry to place the cell by: the thumbnail waits for the next refresh.
  float placed[4];
  if (CellOnTexture(target, x, y, placed)) {
    const float X = placed[0], Y = placed[1], W = placed[2], H = placed[3];
    // The thumbnail shows what the target shows: its valid size, not the power of two above it.
    const float kW = static_cast<float>(target->GetValidWidth()) / static_cast<float>(m_pThumbnail->GetValidWidth());
    const float kH = static_cast<float>(target->GetValidHeight()) / static_cast<float>(m_pThumbnail->GetValidHeight());
    // A target 1000 wide and a thumbnail 200 wide give kW 5, so X 100 becomes 20. The thumbnail is
    // updated even for a hidden layer; the target is not.
    m_pThumbnail->UpdateTextureToFBOInRect(m_pCellTexture.get(), X / kW, Y / kH, W / kW, H / kH, 1.0f, 1.0f, blend);
    if (bVisible()) target->UpdateTextureToFBOInRect(m_pCellTexture.get(), X, Y, W, H, 1.0f, 1.0f, blend);
  }
  m_pCellTexture->SetImageFilter(nullptr, 1.0f);
  return 0;
}

// Replaces the cached cell and draws it, but saves nothing: SaveCellInfo does that separately.
int CPaintLayer::UpdateCellFromCellBuf(CDisplayTexture* target, int x, int y, unsigned char* pixels, bool blend) {
  std::lock_guard<std::mutex> lock(m_pixelMutex);
  unsigned char* cell = DWD_GetTileMemory(m_pCache.get(), x, y, 0);
  assert(cell != nullptr && "a writing fetch always gives memory");
  std::memcpy(cell, pixels, kCellBytes);
  UpdateCell(target, x, y, pixels, blend);
  return 0;
}

// Returns the cache's own memory without locking. Flag 0 fetches for writing and gives memory;
// flag 1 only reads and may give null.
unsigned char* CPaintLayer::GetCellBuffer(int x, int y, int flag) { return DWD_GetTileMemory(m_pCache.get(), x, y, flag); }

// Copies a cell out under the lock; a cell that is not there reads as zeros. Working on the copy
// lets callers draw or save it after the lock is released.
void CPaintLayer::ReadCell(int x, int y, unsigned char* out) {
  std::lock_guard<std::mutex> pixels(m_pixelMutex);
  const unsigned char* cell = DWD_GetTileMemory(m_pCache.get(), x, y, 1);
  if (cell) {
    std::memcpy(out, cell, kCellBytes);
  } else {
    std::memset(out, 0, kCellBytes);
  }
}

int CPaintLayer::UpdateCellToDisplay(CDisplayTexture* target, int x, int y, bool blend) {
  std::vector<unsigned char> cell(kCellBytes);
  ReadCell(x, y, cell.data());
  if (target) UpdateCell(target, x, y, cell.data(), blend);
  return 0;
}

int CPaintLayer::SaveCellInfo(int x, int y) {
  if (!m_bRecord || !m_pDatabase) return 0;
  std::vector<unsigned char> cell(kCellBytes);
  ReadCell(x, y, cell.data());
  m_pDatabase->SaveCellInfo(cell.data(), x, y, m_nStrokeID, m_nLayerID);
  return 0;
}

void CPaintLayer::ConvertRectToCellRect(const DW_VIEW_RECT& rect, DW_RECT& cells) {
  cells = ::ConvertRectToCellRect(rect.Enclosing(), m_nOffsetX, m_nOffsetY);
}

int CPaintLayer::Copy(CDisplayTexture*, int layer, int stroke) {
  if (stroke == -1 && m_pDatabase) stroke = m_pDatabase->GetMaxStroke(layer);
  if (stroke < 0) return -1;  // that layer has no stroke to copy
  std::lock_guard<std::mutex> pixels(m_pixelMutex);
  return m_pCache->SetCache(stroke);
}

// ---- transfers ----

int CPaintLayer::SetCellsColor(CDisplayTexture* target, int cellX, int cellY, unsigned int colour, int across,
                               int down) {
  // The fill goes under the layer's current stroke number; no new stroke is begun here.
  return FillCellsWithColor(CellAccess(m_nStrokeID), cellX, cellY, colour, across, down, Drawer(target, true));
}

int CPaintLayer::FillRect(CDisplayTexture* target, DW_RECT rect, unsigned int colour, float, int) {
  return FillRectWithColor(CellAccess(m_nStrokeID), rect, colour, Drawer(target, false));
}

int CPaintLayer::CopyToContinuousMemory(DW_RECT rect, unsigned char* out) {
  // Off the main thread: only the cache and the pixel lock are used, no field the main thread writes.
  return CopyCellsOut(LayerCellAccess{m_pCache.get(), &m_pixelMutex, nullptr, m_nLayerID, false, 0}, rect, out);
}
