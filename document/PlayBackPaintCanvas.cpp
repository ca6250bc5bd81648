/*
 * Replays a recording, event by event, into a working document of its own that can be edited
 * afterwards. ProcessEvent fetches the event after m_nPlayEventIndex from the recording database
 * and turns it into canvas calls; layer events go on to ReplayLayerEvent and stroke points to
 * ReplayStrokePoint. A stroke is either painted again with the replay brush (live) or taken over
 * as finished cells by CopyRecordedStroke. Begin and end events bracket a stroke, and
 * m_bBracketFilled tells the end whether its content has already arrived. ResetWorking has to
 * empty the working document before a replay starts over, since playing runs forward.
 */
#include "document/PlayBackPaintCanvas.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/DisplayTexture.h"
#include "document/MovingBackgroundTexture.h"
#include "document/PaintLayer.h"
#include "document/TextLayer.h"
#include "document/VirtualLayer.h"

namespace {

bool IsRegularFile(const char* path) {
  struct stat st {};
  return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Keeps [start, start + size) over the cells lo..hi (cell units of 64 pixels, divisions toward zero): the first
// cell at the left edge when it lies before the view, the last at the right edge when it lies beyond. A span of
// 16 cells or more is centred instead.
bool FollowSpan(int lo, int hi, int& start, int size) {
  // The left edge is tested first, so a span that sticks out on both sides shows its start. With
  // start 0, size 640 and hi 12, the last cell in view is (640 - 64) / 64 = 9, so start becomes 12
  // * 64 + 64 - 640 = 192 and the view ends at 832, the right edge of cell 12.
  if (hi - lo < 16) {
    if (lo < start / kCellSide) {
      start = lo * kCellSide;
      return true;
    }
    if (hi > (start + size - kCellSide) / kCellSide) {
      start = hi * kCellSide + kCellSide - size;
      return true;
    }
    return false;
  }
  // The result is rounded to a whole cell. For cells 0..19 and size 640 the centre is 20 * 64 / 2
  // = 640 and start becomes (640 - 320) / 64 * 64 = 320.
  const int centre = (lo + hi + 1) * kCellSide / 2;
  const int placed = (centre - size / 2) / kCellSide * kCellSide;
  if (placed == start) return false;
  start = placed;
  return true;
}

// Keeps cell c at least four cells inside [start, start + size).
bool KeepInside(int c, int& start, int size) {
  // With start 0 and size 640, cell 2 needs cell -2 in view and moves start to -128; cell 7 needs
  // cell 11, beyond the last visible cell 9, and moves start to 11 * 64 + 64 - 640 = 128.
  if (c - 4 < start / kCellSide) {
    start = (c - 4) * kCellSide;
    return true;
  }
  if (c + 4 > (start + size - kCellSide) / kCellSide) {
    start = (c + 4) * kCellSide + kCellSide - size;
    return true;
  }
  return false;
}

}  // namespace

CPlayBackPaintCanvas::CPlayBackPaintCanvas(const char* workingPath, const char* recordedPath, DW_RECT view,
                                           CanvasNotifyCallback notify)
    : CPaintCanvas(workingPath, view, notify, view.width, view.height, 0) {
  // When the base class could not open the working document there is nothing to replay into, and
  // its own error stays in place.
  if (!IsOpen()) return;
  // The recording is only read: a missing file must not be created as an empty document.
  if (!IsRegularFile(recordedPath)) {
    m_strOpenError = std::string("the recording cannot be found: ") + (recordedPath ? recordedPath : "(null)");
  } else {
    m_pRecordDatabase = std::make_unique<CDatabase>(recordedPath, 8000);
    if (!m_pRecordDatabase->IsOpen()) {
      m_strOpenError = "the recording cannot be opened: " + m_pRecordDatabase->GetOpenError();
      m_pRecordDatabase.reset();
    }
  }
  // Without a recording the canvas is closed again, so a caller sees the failure as a canvas that
  // is not open, with the reason in m_strOpenError.
  if (!m_pRecordDatabase) {
    std::printf("%s\n", m_strOpenError.c_str());
    CloseCanvas();
    return;
  }
  // The working document is emptied before the first layers go in; the other way round the reset
  // would delete them.
  ResetWorking();
  AddFirstLayers();
}

CPlayBackPaintCanvas::~CPlayBackPaintCanvas() {
  if (m_hPlayBrush) DestroyBursh(m_hPlayBrush);
  m_hPlayBrush = nullptr;
  if (m_pRecordDatabase) {
    m_pRecordDatabase->CloseDB();
    m_pRecordDatabase.reset();
  }
}

// The canvas owns the layers in m_vectorPaintLayer. The stack lock is held exclusively while they
// go, and the refreshes of the whole stack are stopped before the first layer is deleted. An open
// stroke is forgotten here, not ended, because its layer no longer exists.
void CPlayBackPaintCanvas::DestroyLayers() {
  std::unique_lock<std::shared_mutex> stack(m_layersLock);
  for (CVirtualLayer* layer : m_vectorPaintLayer) layer->StopRefreshing();
  for (CVirtualLayer* layer : m_vectorPaintLayer) delete layer;
  m_vectorPaintLayer.clear();
  m_bInStroke = false;
  m_nStrokeLayer = -1;
  m_nBracketStroke = -1;
}

void CPlayBackPaintCanvas::ResetWorking() {
  DestroyLayers();
  // The working document becomes a copy of the recording from its start: what an earlier replay left in it
  // (cells under the same stroke ids, events, layer rows) would otherwise show through the replayed layers.
  m_pDatabase->DeleteAboveStrokes(INT_MIN);
  // Event numbering restarts at 0 below, so events left from the earlier replay would collide with
  // the new ones.
  m_pDatabase->DeleteAboveAllEvents(0);
  m_pDatabase->DeleteLayersInfo();
  m_nCurStroke = 0;
  m_nCurEventIndex = m_nMaxEventIndex = 0;
  m_bCutPending = false;
  setPaintingStatus(PAINTING_USER);
  SetBackground("null", false, true, false);
  m_nPlayEventIndex = 0;
  StartRefreshing(false);
}

void CPlayBackPaintCanvas::AddFirstLayers() {
  myeventinfo first;
  first.EventIndex = -1;
  int added = -1;
  // GetNextEventInfo returns the index of the event it found, so 1 means that the recording has an
  // event 1 right after position 0.
  if (m_pRecordDatabase->GetNextEventInfo(&first, 0, false) == 1 && first.EventClass == EVENT_LAYER_ADD) {
    added = Layer_Add(static_cast<int>(first.Para2), static_cast<int>(first.Para3), static_cast<int>(first.Para1), -1,
                      LAYER_ADD_NEW);
  }
  // The first event stands for the first layer only when it made it.
  m_nPlayEventIndex = added >= 0 ? 1 : 0;
  // A recording that does not open with a layer still needs something to paint on: a paint layer
  // with id 1.
  if (added < 0) Layer_Add(0, QV_LAYER_PAINT, 1, -1, LAYER_ADD_NEW);
  m_nCurStroke = 1;
  Layer_CreateSelectionMask(-1);
  WaitShown();
}

void CPlayBackPaintCanvas::WaitShown() {
  if (m_nRefreshStatus != CANVAS_REFRESHED) WaitRefreshedOnly();
}

int CPlayBackPaintCanvas::GetMaxStroke() { return m_pRecordDatabase ? m_pRecordDatabase->GetMaxStroke(-1) : -1; }

int CPlayBackPaintCanvas::GetMaxEventIndex() { return m_pRecordDatabase ? m_pRecordDatabase->GetMaxEventIndex() : -1; }

// Looks at the event right after `index` without moving the replay position; -1 when that index is
// missing from the recording.
int CPlayBackPaintCanvas::NextClass(int index) {
  myeventinfo next;
  next.EventIndex = -1;
  return m_pRecordDatabase->GetNextEventInfo(&next, index, false) == index + 1 ? next.EventClass : -1;
}

// Puts the cells that the recording holds for `stroke` into the working document and returns
// whether there were any. The stroke id of the recording is used for reading, the working
// document's current one for writing, so the two numberings need not agree.
bool CPlayBackPaintCanvas::CopyRecordedStroke(int stroke) {
  int layerId = m_pRecordDatabase->GetStrokeLayerID(stroke);
  // A stroke with no layer noted in the recording goes to the layer being painted, or else to the
  // active one.
  if (layerId < 0) layerId = m_bInStroke ? m_nStrokeLayer : Layer_GetActive();
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  // Anything but a text layer is handled as a CPaintLayer below, so text layers must be turned
  // away before the cast.
  if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) return false;
  CPaintLayer* paint = static_cast<CPaintLayer*>(layer);
  CELL_STROKE_MAP cells;
  if (m_pRecordDatabase->GetMaxStrokesInfo(stroke, cells, layerId) != 0) return false;
  // The cells are a stroke of the working document: inside the open one, or in one of their own.
  const bool opened = !m_bInStroke;
  if (opened) BeginOneStroke();
  // The open stroke's layer has its cells in the cell cache, so new pictures must pass through
  // that cache. For another layer they are written straight to the database.
  const bool inCache = m_bInStroke && m_nStrokeLayer == layerId;
  // Read after the stroke has been opened, so that the cells are stored under the id of the stroke
  // they belong to.
  const int workingStroke = m_nCurStroke;
  // Drawing at once needs a refreshed view and the active layer; otherwise the cells go in without
  // a target and a later refresh shows them.
  CDisplayTexture* target =
      inCache && m_nRefreshStatus == CANVAS_REFRESHED && layer == GetRealActiveLayer() ? m_pActiveTexture.get() : nullptr;
  std::vector<unsigned char> picture(kCellBytes);
  bool any = false;
  for (const auto& cell : cells) {
    // The map gives, for a cell, the stroke that holds its picture as of `stroke`. Cells last
    // written by an earlier stroke are unchanged and need no copy.
    if (cell.second != stroke) continue;  // only the pictures this stroke wrote
    if (m_pRecordDatabase->GetCellInfoDirect(picture.data(), cell.first.x, cell.first.y, stroke) != CDatabase::kCellFound)
      continue;
    any = true;
    if (inCache) {
      paint->UpdateCellFromCellBuf(target, cell.first.x, cell.first.y, picture.data(), false);
      paint->SaveCellInfo(cell.first.x, cell.first.y);
    } else if (m_bRecordEvents) {
      m_pDatabase->SaveCellInfo(picture.data(), cell.first.x, cell.first.y, workingStroke, layerId);
    }
  }
  if (!inCache && any) {
    // Another layer than the painted one: it moves to the stroke that now holds its cells.
    paint->StopRefreshing();
    paint->RedoOneStroke(nullptr, workingStroke);
  }
  // A stroke that was already open is left to its caller to end. If BeginOneStroke did not open
  // one, the stroke number is still moved on, because cells may have been stored under it.
  if (opened) {
    if (m_bInStroke) {
      EndOneStroke();
    } else {
      PrepareForNextStroke();
    }
    StartRefreshing(false);
    WaitShown();
  }
  return any;
}

// Handles a stroke point. Live, it paints this single point with the replay brush; otherwise it
// shows the finished stroke and jumps over its other points. On failure *result becomes -1 (no
// brush or no active layer) or -2 (the active layer is text), which ProcessEvent returns.
bool CPlayBackPaintCanvas::ReplayStrokePoint(const myeventinfo& event, bool live, int* result) {
  if (live) {
    if (!m_hPlayBrush) {
      *result = -1;
      return false;
    }
    std::map<STROKE_POS, void*, stroke_cmp> changed;
    StrokeTo(m_hPlayBrush, static_cast<unsigned int>(event.Para2), static_cast<int>(event.Para3),
             static_cast<int>(event.Para4), static_cast<float>(event.Para5), static_cast<float>(event.Para6), changed);
    // Tells the end of the bracket that the stroke has its pixels, so that the recorded cells are
    // not copied over them.
    m_bBracketFilled = true;
    return true;
  }
  CVirtualLayer* active = GetActiveLayer();
  if (!active) {
    *result = -1;
    return false;
  }
  if (active->GetLayerType() == QV_LAYER_TEXT) {
    *result = -2;
    return false;
  }
  // The stroke at once from the recorded cells, in a view that shows it; its remaining points are skipped.
  StrokeRequireMoving(event.StrokeID);
  CopyRecordedStroke(event.StrokeID);
  m_bBracketFilled = true;
  myeventinfo next;
  next.EventIndex = -1;
  const int nextIndex = m_pRecordDatabase->GetNextEventInfo(&next, m_nPlayEventIndex, true);
  // The position stops one short of the next event that is not a point, so that the next call
  // fetches it: at 10 with that event at 57 it becomes 56. With no such event the replay is put at
  // its end.
  m_nPlayEventIndex = nextIndex > m_nPlayEventIndex ? nextIndex - 1 : std::max(m_nPlayEventIndex, GetMaxEventIndex());
  return true;
}

void CPlayBackPaintCanvas::ReplayLayerEvent(const myeventinfo& e) {
  const int layerId = static_cast<int>(e.Para1);
  // For changes that do not refresh by themselves here; the flag says whether the active layer is
  // the one that changed.
  auto refreshFor = [&] {
    CVirtualLayer* layer = GetLayerFromLayerID(layerId);
    StartRefreshing(layer && layer == GetRealActiveLayer());
  };
  switch (e.EventClass) {
    case EVENT_LAYER_ADD:
      Layer_Add(static_cast<int>(e.Para2), static_cast<int>(e.Para3), layerId, -1, LAYER_ADD_NEW);
      break;
    case EVENT_LAYER_COPY:
      Layer_Copy(layerId, static_cast<int>(e.Para2), -1);
      break;
    case EVENT_LAYER_DELETE:
      Layer_Delete(layerId, false);
      break;
    case EVENT_LAYER_ACTIVE:
      Layer_SetActive(layerId);
      break;
    case EVENT_LAYER_ORDER:
      Layer_ChangeOrder(layerId, static_cast<int>(e.Para2));
      break;
    case EVENT_LAYER_VISIBLE:
      Layer_SetVisible(layerId, e.Para2 != 0);
      break;
    case EVENT_LAYER_OFFSET:
      Layer_SetOffset(layerId, static_cast<int>(e.Para2), static_cast<int>(e.Para3));
      refreshFor();
      break;
    case EVENT_LAYER_ALPHA:
      Layer_SetAlpha(layerId, static_cast<int>(e.Para2), true);
      break;
    case EVENT_LAYER_CLEAR:
      Layer_Clear(layerId);
      break;
    case EVENT_LAYER_CONVERT:
      // The parameters are passed in swapped order, Para3 before Para2.
      Layer_Convert(layerId, static_cast<int>(e.Para3), static_cast<int>(e.Para2), -1);
      break;
    case EVENT_LAYER_LIMIT:
      Layer_SetLimited(layerId, DW_RECT{static_cast<int>(e.Para2), static_cast<int>(e.Para3), static_cast<int>(e.Para4),
                                        static_cast<int>(e.Para5)});
      break;
    case EVENT_SELECTION_MASK:
      Layer_CreateSelectionMask(-1);
      break;
    case EVENT_SELECTION_OPERATION:
      EnableSeletionLayerOperation(e.Para2 != 0);
      break;
    default:
      return;
  }
  // The next event starts from a finished picture. Unknown classes return above without waiting.
  WaitShown();
}

// Plays one event and returns its recorded stroke id, the error of a stroke point, or -1 at the
// end. While the event is handled, m_nPlayEventIndex is its own index, which NextClass and the
// skipping of points rely on.
int CPlayBackPaintCanvas::ProcessEvent(bool live) {
  if (!m_bOpen || !m_pRecordDatabase) return -1;
  const int last = GetMaxEventIndex();
  // The next recorded event; missing indexes are skipped, and nothing is asked past the last one.
  myeventinfo e;
  e.EventIndex = -1;
  for (;;) {
    if (m_nPlayEventIndex >= last) return -1;
    const int found = m_pRecordDatabase->GetNextEventInfo(&e, m_nPlayEventIndex, false);
    ++m_nPlayEventIndex;
    // At position 4 with events 5 and 6 missing, the query finds 7 three times while the position
    // climbs to 5, 6 and 7; the third time they agree and the event is taken.
    if (found == m_nPlayEventIndex) break;
  }
  setPaintingStatus(PAINTING_USER);
  int result = e.StrokeID;
  const int layerId = static_cast<int>(e.Para1);
  switch (e.EventClass) {
    case EVENT_CREATE_BRUSH: {
      if (m_hPlayBrush) DestroyBursh(m_hPlayBrush);
      m_hPlayBrush = CreateBrushFromPackage(e.FileName.c_str());
      // A long name is cut so that the zeroed array keeps its terminator. The name and the
      // parameters, reset here until parameter events fill them, are what Edit hands out.
      const size_t n = std::min(e.FileName.size(), sizeof m_szPlayBrushName - 1);
      std::memset(m_szPlayBrushName, 0, sizeof m_szPlayBrushName);
      std::memcpy(m_szPlayBrushName, e.FileName.data(), n);
      std::fill(std::begin(m_fPlayBrushParams), std::end(m_fPlayBrushParams), -5.0f);
      break;
    }
    case EVENT_STROKE_POINT:
      ReplayStrokePoint(e, live, &result);
      break;
    case 6:  // the background of older recordings
      SetBackground(e.FileName.c_str(), e.Para2 != 0, e.Para3 != 0, true);
      StartRefreshing(false);
      WaitShown();
      break;
    case EVENT_DESTROY_BRUSH:
      if (m_hPlayBrush) DestroyBursh(m_hPlayBrush);
      m_hPlayBrush = nullptr;
      break;
    case EVENT_BRUSH_PARAM: {
      if (!m_hPlayBrush) break;
      const int setting = static_cast<int>(e.Para1);
      SetBrushParam(m_hPlayBrush, setting, static_cast<float>(e.Para2));
      // Settings outside 0..4 reach the brush but are not kept for Edit.
      if (setting >= 0 && setting < 5) m_fPlayBrushParams[setting] = static_cast<float>(e.Para2);
      break;
    }
    case EVENT_BEGIN_STROKE:
      // The recorded id is kept to match the end event with this begin; the working document's
      // stroke has its own number.
      m_nBracketStroke = e.StrokeID;
      m_bBracketFilled = false;
      // A clear brackets itself.
      if (NextClass(m_nPlayEventIndex) != EVENT_LAYER_CLEAR) BeginOneStroke();
      break;
    case EVENT_END_STROKE: {
      // After a clear no stroke was opened at the begin event, so the recorded end has nothing to
      // close.
      if (!m_bInStroke) break;
      // A bracket without points or imported cells (a transform) is shown from the recorded cells.
      bool copied = false;
      if (!m_bBracketFilled && m_nBracketStroke == e.StrokeID) {
        const int transformed = m_pRecordDatabase->GetStrokeLayerID(e.StrokeID);
        // Copied while the stroke is still open, so that the cells become part of it and are
        // undone with it.
        copied = CopyRecordedStroke(e.StrokeID);
        int x = 0, y = 0;
        CVirtualLayer* layer = GetLayerFromLayerID(transformed);
        // A transform leaves its layer's pixels in document coordinates.
        if (copied && layer && layer->GetOffsetPos(x, y) == 0 && (x != 0 || y != 0)) {
          layer->MoveOffsetPos(0, 0);
          layer->SaveLayerInfo();
        }
      }
      EndOneStroke();
      m_nBracketStroke = -1;
      // The copy may have gone in without being drawn, and the layer's offset may have changed, so
      // the view is loaded again.
      if (copied) StartRefreshing(false);
      WaitShown();
      break;
    }
    case EVENT_BACKGROUND:
      // Recorded in the working document too: the editable copy keeps its background.
      SetBackground(e.FileName.c_str(), e.Para2 != 0, e.Para3 != 0, true);
      break;
    case EVENT_BACKGROUND_RATIO:
      SetBackgroundRatio(static_cast<float>(e.Para2), true);
      break;
    case EVENT_TEXT_FONT:
      LayerText_SetFont(layerId, e.FileName, static_cast<int>(e.Para2), static_cast<int>(e.Para3));
      StartRefreshing(GetLayerFromLayerID(layerId) == GetRealActiveLayer());
      break;
    case EVENT_TEXT_TEXT:
      LayerText_SetText(layerId, e.FileName);
      StartRefreshing(GetLayerFromLayerID(layerId) == GetRealActiveLayer());
      break;
    case EVENT_TEXT_FORMAT: {
      DRAWING_TEXT_FORMAT format{};
      // A format that cannot be decoded leaves the text as it is.
      if (CDatabase::DecodeStringToDrawingTextFormat(e.FileName, &format) == 0) {
        LayerText_SetDrawingTextFormat(layerId, &format, true);
        StartRefreshing(GetLayerFromLayerID(layerId) == GetRealActiveLayer());
      }
      break;
    }
    case EVENT_FILTERS: {
      CVirtualLayer* layer = GetLayerFromLayerID(layerId);
      if (!layer) break;
      // The filters are set on the layer directly, so the event is written here by hand, with the
      // string from before the change as its counterpart. It is written only when setting them
      // succeeded.
      const std::string before = layer->GetImgFiltersSerialString();
      if (layer->SetImageFiltersFromSerialString(e.FileName) == 0 && m_bRecordEvents) {
        EventSave_SetFilter(layer->GetImgFiltersSerialString(), before, layerId);
      }
      StartRefreshing(layer == GetRealActiveLayer());
      break;
    }
    case EVENT_IMPORT_IMAGE: {
      CVirtualLayer* layer = GetLayerFromLayerID(layerId);
      if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) break;
      CopyRecordedStroke(e.StrokeID);
      // Keeps the end of the bracket from copying the same cells a second time.
      m_bBracketFilled = true;
      break;
    }
    case EVENT_LAYER_TRANSFORM:
      // The bracket's end shows the transformed cells; the working copy keeps the note of which layer they
      // belong to, so that its undo steps that layer.
      if (m_bInStroke) {
        myeventinfo transform = NewEvent(EVENT_LAYER_TRANSFORM);
        transform.Para1 = layerId;
        WriteEvent(transform);
      }
      break;
    case EVENT_PLUGIN: {
      auto found = m_mapPlugin.find(static_cast<int>(e.Para2));
      // An event of a plug-in that is not registered, or has no play function, is passed over.
      if (found == m_mapPlugin.end() || !found->second.pfnPlay) break;
      // The plug-in gets a copy, so nothing it writes there reaches the event handled here.
      myeventinfo copy = e;
      found->second.pfnPlay(found->second.hPlugin, &copy);
      WaitShown();
      break;
    }
    default:
      ReplayLayerEvent(e);
      break;
  }
  return result;
}

// Returns the new position, or -1 when nothing is left to play. An error of the event itself is
// not reported here.
int CPlayBackPaintCanvas::PlayBackNextEvent(bool live) {
  if (!m_pRecordDatabase || m_nPlayEventIndex >= GetMaxEventIndex()) return -1;
  ProcessEvent(live);
  return m_nPlayEventIndex;
}

// May end beyond `index`: a recorded stroke is shown whole, so seeking to 20 within points 11 to
// 56 leaves the position at 56.
void CPlayBackPaintCanvas::PlayBackSeekTo(int index) {
  if (!m_bOpen || !m_pRecordDatabase) return;
  // Backward: from an empty working document (the replay brush and its parameters stay).
  if (index < m_nPlayEventIndex) ResetWorking();
  const int last = GetMaxEventIndex();
  while (m_nPlayEventIndex < index && m_nPlayEventIndex < last) ProcessEvent(false);
}

// Starts over and returns the position after the first layers: 1 when event 1 made the first
// layer, otherwise 0.
int CPlayBackPaintCanvas::PlayAgain() {
  if (!m_bOpen || !m_pRecordDatabase) return -1;
  ResetWorking();
  AddFirstLayers();
  // The replay starts again from the middle of the document.
  MoivingToPos(DW_RECT{-512, -512, 1024, 1024});
  StartRefreshing(false);
  WaitShown();
  return m_nPlayEventIndex;
}

int CPlayBackPaintCanvas::ProcessNoStrokeEvent(int stroke) {
  if (!m_pRecordDatabase) return -1;
  // The cap matters: past the last event ProcessEvent returns without advancing, and the loop
  // below would not end. A target already passed plays nothing.
  const int target = std::min(m_pRecordDatabase->GetMaxEventIndexStroke(stroke), GetMaxEventIndex());
  while (m_nPlayEventIndex < target) ProcessEvent(false);
  return 0;
}

bool CPlayBackPaintCanvas::StrokeRequireMoving(int stroke) {
  if (stroke < 1 || !m_pRecordDatabase) return false;
  int left = 0, top = 0, right = 0, bottom = 0;
  // The bounds come in cell units, as FollowSpan expects.
  if (m_pRecordDatabase->GetStrokeBoundRect(stroke, left, top, right, bottom) != 0) return false;
  DW_RECT view = GetPos();
  // Both axes are worked out before either result is tested, so that a move in x does not leave y
  // behind.
  const bool movedX = FollowSpan(left, right, view.left, view.width);
  const bool movedY = FollowSpan(top, bottom, view.top, view.height);
  if (!movedX && !movedY) return false;
  MoivingToPos(view);
  return true;
}

// Shifts the view until the given cells have their margin, and empties the caller's map on the
// way. The shifts add up in `view`, and the canvas moves once at the end.
bool CPlayBackPaintCanvas::IsRequireMoving(std::map<STROKE_POS, void*, stroke_cmp>& cells) {
  DW_RECT view = GetPos();
  bool moved = false;
  while (!cells.empty()) {
    const STROKE_POS pos = cells.begin()->first;
    cells.erase(cells.begin());
    // KeepInside stands before the || because it changes the view; the other way round it would be
    // skipped once `moved` is true.
    moved = KeepInside(pos.x, view.left, view.width) || moved;
    moved = KeepInside(pos.y, view.top, view.height) || moved;
  }
  if (moved) MoivingToPos(view);
  return moved;
}

// Hands the view, brush name and parameters of the replay to the editor. Null outputs are skipped.
// brushName needs room for the size of m_szPlayBrushName, terminator included, and brushParams for
// as many floats as m_fPlayBrushParams holds.
int CPlayBackPaintCanvas::Edit(const char*, int* left, int* top, int* width, int* height, char* brushName,
                               float* brushParams) {
  const DW_RECT view = GetPos();
  if (left) *left = view.left;
  if (top) *top = view.top;
  if (width) *width = view.width;
  if (height) *height = view.height;
  if (brushName) {
    const size_t n = strnlen(m_szPlayBrushName, sizeof m_szPlayBrushName - 1);
    std::memcpy(brushName, m_szPlayBrushName, n);
    brushName[n] = '\0';
  }
  if (brushParams) std::copy(std::begin(m_fPlayBrushParams), std::end(m_fPlayBrushParams), brushParams);
  // A stroke the replay left open ends before editing starts.
  if (m_bInStroke) EndOneStroke();
  return EnableSeletionLayerOperation(false);
}
