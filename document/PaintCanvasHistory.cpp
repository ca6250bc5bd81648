// Strokes, the event log the canvas writes, brushes, and undo and redo walking that log.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "brush/BrushEngine.h"
#include "document/DisplayTexture.h"
#include "document/PaintCanvas.h"
#include "document/PaintLayer.h"
#include "document/SelectionLayer.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/PendingRedraw.h"

// ---- recording ----

void CPaintCanvas::SetRecording(bool record) {
  m_bRecordEvents = record;
  // Layers made while undo or redo replayed the log were made not recording: they store their cells again.
  for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetRecord(record);
}

void CPaintCanvas::setPaintingStatus(enumPAINTING_STATUS status) {
  if (status == PAINTING_UNDO || status == PAINTING_REDO) {
    SetRecording(false);
  } else {
    SetRecording(true);
    // The branch undo left behind is cut by the first write of the new action, not here: a call that changes
    // nothing (a getter, re-activating the active layer) keeps redo.
    if (m_ePaintingStatus != PAINTING_USER) m_bCutPending = true;
  }
  m_ePaintingStatus = status;
}

void CPaintCanvas::SealIfSettled() {
  if (!m_pDatabase || m_bInStroke || m_nCurEventIndex < m_nMaxEventIndex) return;
  m_pDatabase->SealAction();
}

bool CPaintCanvas::RedoCutPoint(int* stroke, int* kept) {
  *stroke = m_nCurEventIndex > 0 ? m_pDatabase->GetStrokeFromEventIndex(m_nCurEventIndex) : 0;
  *kept = m_pDatabase->GetMaxStrokeClassFromEventIndex(m_nCurEventIndex);
  return *stroke >= 0 && *kept >= 0;
}

int CPaintCanvas::WriteShownStateInto(const char* file, std::string* error) {
  if (!m_pDatabase || m_nCurEventIndex >= m_nMaxEventIndex) return 0;
  int stroke = 0, kept = 0;
  if (!RedoCutPoint(&stroke, &kept)) {
    if (error) *error = "the document's history cannot be read";
    return -1;
  }
  return m_pDatabase->ApplyRedoCutTo(file, kept, m_nCurEventIndex, error);
}

bool CPaintCanvas::SettleShownState() {
  if (!m_bOpen || !m_pDatabase || m_bInStroke) return false;
  if (m_nCurEventIndex < m_nMaxEventIndex && !CutRedoBranch()) return false;
  SealIfSettled();
  return m_pDatabase->WaitFinfishSaving() == 1;
}

void CPaintCanvas::StoreShownPlace() {
  if (!m_pDatabase || m_bReturningToPlace) return;
  std::vector<double> place;
  if (m_nCurEventIndex < m_nMaxEventIndex) place = {double(m_nCurEventIndex), double(m_nMaxEventIndex)};
  m_pDatabase->QueueShownSetting(CDatabase::kUndoPlaceSetting, place);
}

namespace {
bool ChangesLayerStack(int eventClass) {
  return eventClass == EVENT_LAYER_ADD || eventClass == EVENT_LAYER_COPY || eventClass == EVENT_LAYER_DELETE ||
         eventClass == EVENT_LAYER_CONVERT || eventClass == EVENT_SELECTION_MASK;
}
}  // namespace

void CPaintCanvas::ReturnToShownPlace() {
  std::vector<double> place;
  if (!m_bOpen || !m_pDatabase || m_pDatabase->GetSetting(CDatabase::kUndoPlaceSetting, place) != 0) return;
  // A place kept for another history (a log changed since, a file put together by hand) is passed over.
  if (place.size() != 2 || place[1] != m_nMaxEventIndex || m_nCurEventIndex != m_nMaxEventIndex ||
      !(place[0] >= 0 && place[0] < place[1]) || place[0] != std::trunc(place[0])) {
    return;
  }
  const int target = static_cast<int>(place[0]);
  m_bReturningToPlace = true;
  while (m_nCurEventIndex > target) {
    // A layer made or deleted is no step the place can lie below: a photo's import lies below every step its
    // marks' undo takes, and undone and redone a layer's making loses what it did not record (its alpha).
    myeventinfo next;
    if (m_pDatabase->GetLastEventInfo(&next, m_nCurEventIndex + 1, true) < 0 || ChangesLayerStack(next.EventClass))
      break;
    const int before = m_nCurEventIndex;
    UndoStroke();
    if (m_nCurEventIndex >= before) break;
  }
  if (m_nCurEventIndex != target) {
    // No undo leads there (below a layer's making or the first events undo keeps, or inside an action): the
    // place is not the document's, which opens at its newest event with nothing taken back or lost.
    while (m_nCurEventIndex < m_nMaxEventIndex) {
      const int before = m_nCurEventIndex;
      RedoStroke();
      if (m_nCurEventIndex <= before) break;
    }
  }
  m_bReturningToPlace = false;
  // Where the walk stopped is what shows.
  if (m_nCurEventIndex != target) StoreShownPlace();
}

bool CPaintCanvas::CutRedoBranch() {
  int stroke = 0, kept = 0;
  if (!RedoCutPoint(&stroke, &kept)) return false;
  // One transaction with the layer rows undo and redo changed: the file then holds the state shown now.
  if (m_pDatabase->CommitRedoCut(kept, m_nCurEventIndex) != 0) return false;
  const int top = m_pDatabase->GetMaxEventIndex();
  if (top < 0) return false;
  // Cells of undone strokes are gone: the next stroke continues above the newest one kept.
  m_nCurStroke = std::max(stroke, kept);
  m_nCurEventIndex = m_nMaxEventIndex = top;
  return true;
}

bool CPaintCanvas::BeginAction() {
  if (!m_bCutPending) return true;
  if (m_nCurEventIndex < m_nMaxEventIndex && !CutRedoBranch()) return false;
  m_nCurStroke += 1;
  m_bCutPending = false;
  return true;
}

myeventinfo CPaintCanvas::NewEvent(int eventClass) {
  myeventinfo event;
  event.EventClass = eventClass;
  return event;
}

bool CPaintCanvas::WriteEvent(myeventinfo& event) {
  if (!m_bRecordEvents || !m_pDatabase) return false;
  if (!BeginAction()) return false;
  event.StrokeID = m_nCurStroke;
  event.EventIndex = m_nCurEventIndex + 1;
  if (m_pDatabase->SaveEventInfo(&event) != 0) return false;
  m_nCurEventIndex = event.EventIndex;
  if (event.EventClass != EVENT_STROKE_POINT) m_nMaxEventIndex = m_nCurEventIndex;
  return true;
}

// ---- strokes ----

void CPaintCanvas::StartStrokeOn(CVirtualLayer* layer) {
  // A stroke's beginning draws nothing shown (during a refresh it stops the layers' loading, whose cells do not
  // show before the refresh completes): taken as a change of unknown extent, it would make the stroke's first
  // frame draw and paint the whole view (over 100 ms on a large screen).
  stage2d::CCDirector::RedrawLimit limit;
  limit.changesNothingShown();
  if (m_bInStroke) {
    // A begin inside a stroke ends it first: no cell goes under an earlier stroke's id.
    if (CVirtualLayer* open = GetLayerFromLayerID(m_nStrokeLayer)) FinishStroke(open, true);
    m_bInStroke = false;
  }
  if (m_bRecordEvents && !BeginAction()) return;
  if (m_nRefreshStatus != CANVAS_REFRESHED) {
    for (CVirtualLayer* each : m_vectorPaintLayer) each->PostCancelRefreshing();
  }
  // The refresh threads of the painted layer and its mask leave before the stroke touches their cells.
  layer->StopRefreshing();
  if (CSelectionLayer* mask = GetSelectionMask()) mask->StopRefreshing();
  static_cast<CPaintLayer*>(layer)->BeginOneStroke(m_nCurStroke);
  m_bInStroke = true;
  m_nStrokeLayer = layer->GetLayerID();
  myeventinfo event = NewEvent(EVENT_BEGIN_STROKE);
  event.Para1 = layer->GetLayerID();
  WriteEvent(event);
}

void CPaintCanvas::BeginOneStroke() {
  CVirtualLayer* layer = GetRealActiveLayer();
  if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) return;
  StartStrokeOn(layer);
}

int CPaintCanvas::LayerBeginOneStroke(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  if (layer->GetLayerType() == QV_LAYER_TEXT) return 1;
  StartStrokeOn(layer);
  return 0;
}

void CPaintCanvas::StrokeTo(void* brush, unsigned int colour, int x, int y, float pressure, float timeInterval,
                            std::map<STROKE_POS, void*, stroke_cmp>& changed) {
  CVirtualLayer* layer = m_bInStroke ? GetLayerFromLayerID(m_nStrokeLayer) : GetRealActiveLayer();
  if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) return;
  // A point outside a stroke opens one, so that its cells get a stroke id of their own.
  if (!m_bInStroke) {
    StartStrokeOn(layer);
    if (!m_bInStroke) return;
  }
  CPaintLayer* paint = static_cast<CPaintLayer*>(layer);
  paint->SetMask(GetSelectionMask());
  // The dabs change the cells they touch and nothing else: the next frame draws those alone, so that its cost
  // does not grow with the window.
  stage2d::CCDirector::RedrawLimit limit;
  bool known = true;
  stage2d::PendingRedraw drawn;  // the view's parts the cells show on, joined
  const auto shows = [&drawn](const float shown[4]) {
    drawn.askPart(stage2d::CCRect(shown[0], shown[1], shown[2], shown[3]));
  };
  if (m_nRefreshStatus != CANVAS_REFRESHED) {
    // The view shows the composite snapshot until the refresh completes, placed where the view moved to since:
    // the dabs, drawn for the view as it is, go where the snapshot shows their place. Each cell replaces what
    // the texture drawn into held where it lies, and only the cells go onto the snapshot: a point costs what it
    // changes, not two passes over the whole view. The active layer's cells go into its own texture, which no
    // frame shows before the refresh completes and whose cells the completion draws again: a scratch texture
    // made for the stroke's first point would cost that point a view-sized texture (tens of milliseconds on a
    // large screen, the press of a stroke begun right after a view change).
    CDisplayTexture* target = layer == GetRealActiveLayer() ? m_pActiveTexture.get() : Scratch();
    paint->StrokeTo(target, brush, colour, x, y, pressure, timeInterval, changed);
    for (const auto& cell : changed) {
      float placed[4], onSnapshot[4], shown[4];
      if (!paint->CellOnTexture(target, cell.first.x, cell.first.y, placed)) continue;  // drawn nowhere
      CopyOntoSnapshot(target, placed, onSnapshot);
      if (!SnapshotOnView(onSnapshot, shown)) known = false;
      else shows(shown);
    }
    // The refresh's completion draws them into the active texture: its layer may have read them already.
    auto& owed = m_cellsStrokedDuringRefresh[layer->GetLayerID()];
    for (const auto& cell : changed) owed.insert(STROKE_POSXY{cell.first.x, cell.first.y});
  } else {
    paint->StrokeTo(m_pActiveTexture.get(), brush, colour, x, y, pressure, timeInterval, changed);
    for (const auto& cell : changed) {
      float placed[4], shown[4];
      if (!paint->CellOnTexture(m_pActiveTexture.get(), cell.first.x, cell.first.y, placed) ||
          !ActiveTextureOnView(placed, shown)) {
        known = false;
        break;
      }
      shows(shown);
    }
  }
  if (known) limit.limitTo(drawn.part());
  myeventinfo event = NewEvent(EVENT_STROKE_POINT);
  event.Para2 = colour;
  event.Para3 = x;
  event.Para4 = y;
  event.Para5 = pressure;
  event.Para6 = timeInterval;
  WriteEvent(event);
}

int CPaintCanvas::FinishStroke(CVirtualLayer* layer, bool restartHidden) {
  static_cast<CPaintLayer*>(layer)->EndOneStroke();
  myeventinfo event = NewEvent(EVENT_END_STROKE);
  event.Para1 = layer->GetLayerID();
  WriteEvent(event);
  m_bInStroke = false;
  m_nCurStroke += 1;
  m_ePaintingStatus = PAINTING_USER;
  SealIfSettled();
  if (m_nRefreshStatus != CANVAS_REFRESHED) {
    // A refresh that loaded everything during the stroke completes in the next frame, drawing the stroke's
    // cells as its layer holds them: loading it all again would only delay that.
    if (m_nRefreshStatus != CANVAS_VIEW_MOVED && AllLayersLoaded()) return 0;
    if (!restartHidden && !layer->bVisible()) return 0;
    StartRefreshing(false);
    return 0;
  }
  return m_nCurStroke;
}

int CPaintCanvas::EndOneStroke() {
  CVirtualLayer* layer = m_bInStroke ? GetLayerFromLayerID(m_nStrokeLayer) : GetRealActiveLayer();
  if (!layer) return -1;
  if (layer->GetLayerType() == QV_LAYER_TEXT) return 1;
  if (!m_bInStroke) return -1;
  return FinishStroke(layer, true);
}

int CPaintCanvas::LayerEndOneStroke(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  if (layer->GetLayerType() == QV_LAYER_TEXT) return 1;
  if (!m_bInStroke || layerId != m_nStrokeLayer) return -1;
  return FinishStroke(layer, false);
}

void CPaintCanvas::PrepareForNextStroke() {
  m_nCurStroke += 1;
  m_ePaintingStatus = PAINTING_USER;
}

// ---- brushes ----

void* CPaintCanvas::CreateBrush(const char* path) {
  if (!path) return nullptr;
  myeventinfo event = NewEvent(EVENT_CREATE_BRUSH);
  event.FileName = path;
  WriteEvent(event);
  void* brush = DW_CreateBrush(nullptr, path);
  if (brush) m_mapBrushName[brush] = path;
  return brush;
}

void* CPaintCanvas::CreateBrushFromPackage(const char* entryName) {
  if (!entryName) return nullptr;
  myeventinfo event = NewEvent(EVENT_CREATE_BRUSH);
  event.FileName = entryName;
  WriteEvent(event);
  void* brush = DW_CreateBrushFromPackage(nullptr, entryName);
  if (brush) m_mapBrushName[brush] = entryName;
  return brush;
}

void CPaintCanvas::SetBrushParam(void* brush, int setting, float value) {
  if (!brush || m_mapBrushName.find(brush) == m_mapBrushName.end()) return;
  if (m_bRecordEvents) {
    myeventinfo event = NewEvent(EVENT_BRUSH_PARAM);
    event.Para1 = setting;
    event.Para2 = value;
    event.Para3 = DW_GetBrushParam(nullptr, brush, setting);
    event.FileName = m_mapBrushName[brush];
    WriteEvent(event);
  }
  DW_SetBrushParam(nullptr, brush, setting, value);
}

float CPaintCanvas::GetBrushParam(void* brush, int setting) {
  if (!brush || m_mapBrushName.find(brush) == m_mapBrushName.end()) return 0.0f;
  return DW_GetBrushParam(nullptr, brush, setting);
}

void CPaintCanvas::DestroyBursh(void* brush) {
  auto found = m_mapBrushName.find(brush);
  if (found == m_mapBrushName.end()) return;
  myeventinfo event = NewEvent(EVENT_DESTROY_BRUSH);
  event.FileName = found->second;
  m_mapBrushName.erase(found);
  event.Para1 = DW_GetBrushParam(nullptr, brush, 0);
  event.Para2 = DW_GetBrushParam(nullptr, brush, 1);
  event.Para3 = DW_GetBrushParam(nullptr, brush, 2);
  event.Para4 = DW_GetBrushParam(nullptr, brush, 3);
  WriteEvent(event);
  DW_DestroyBursh(nullptr, brush);
}

// ---- operations recorded as a stroke ----

int CPaintCanvas::Layer_Clear(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // A text layer is cleared by emptying its text, measured again like any text change (its bounds are read by
  // export and the transform frame).
  if (layer->GetLayerType() == QV_LAYER_TEXT) return LayerText_SetText(layerId, "");
  CVirtualLayer* active = GetRealActiveLayer();
  if (!active || active->GetLayerType() == QV_LAYER_TEXT) return -1;
  BeginOneStroke();
  if (!m_bInStroke) return -1;
  if (layer == active) {
    layer->Clear(m_pActiveTexture.get(), m_nCurStroke);
    if (m_pfnNotify) m_pfnNotify(1, 0);
  } else {
    layer->StopRefreshing();
    layer->Clear(nullptr, m_nCurStroke);
    StartRefreshing(false);
  }
  myeventinfo event = NewEvent(EVENT_LAYER_CLEAR);
  event.Para1 = layerId;
  WriteEvent(event);
  EndOneStroke();
  return 0;
}

int CPaintCanvas::LayerPaint_ImportImageData(int layerId, unsigned char* rgba, int width, int height, int x, int y) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  if (layer->GetLayerType() != QV_LAYER_PAINT && layer->GetLayerType() != QV_LAYER_IMAGE) return -2;
  CVirtualLayer* active = GetRealActiveLayer();
  if (!active || active->GetLayerType() == QV_LAYER_TEXT || !rgba || width <= 0 || height <= 0) return -1;
  BeginOneStroke();
  if (!m_bInStroke) return -1;
  layer->StopRefreshing();
  static_cast<CPaintLayer*>(layer)->ImportImageData(m_pActiveTexture.get(), rgba, width, height, x, y, m_nCurStroke);
  if (layer != active) StartRefreshing(false);
  myeventinfo event = NewEvent(EVENT_IMPORT_IMAGE);
  event.Para1 = layerId;
  event.Para2 = width;
  event.Para3 = height;
  event.Para4 = x;
  event.Para5 = y;
  WriteEvent(event);
  EndOneStroke();
  return 0;
}

// ---- undo and redo ----

void CPaintCanvas::RefreshFor(CVirtualLayer* layer) { StartRefreshing(layer && layer == GetRealActiveLayer()); }

void CPaintCanvas::StepLayerToStroke(CPaintLayer* layer, int stroke) {
  layer->StopRefreshing();
  // The active texture holds the real active layer alone: on a refreshed canvas only the cells the step
  // changed are redrawn there, so that undo and redo cost what the stroke touched, not what the view shows.
  const bool inPlace = m_nRefreshStatus == CANVAS_REFRESHED && layer == GetRealActiveLayer();
  if (layer->StepToStroke(inPlace ? m_pActiveTexture.get() : nullptr, stroke)) {
    m_bCompositeStale = true;
    RefreshFrameBuffer();
    return;
  }
  RefreshFor(layer);
}

namespace {
// Brush events are walked over by undo and redo without changing anything.
bool IsBrushEvent(int eventClass) {
  return eventClass == EVENT_CREATE_BRUSH || eventClass == 4 || eventClass == EVENT_DESTROY_BRUSH ||
         eventClass == EVENT_BRUSH_PARAM;
}

// The events undo passes on its way to an action's first event (UndoOne sets walkOn for exactly these).
bool UndoWalksOn(int eventClass) {
  return eventClass == EVENT_CREATE_BRUSH || eventClass == EVENT_DESTROY_BRUSH || eventClass == EVENT_BRUSH_PARAM ||
         eventClass == EVENT_END_STROKE || eventClass == EVENT_LAYER_CLEAR || eventClass == EVENT_IMPORT_IMAGE ||
         eventClass == EVENT_LAYER_TRANSFORM;
}
}  // namespace

int CPaintCanvas::UndoStroke() {
  if (!m_bOpen || m_nCurEventIndex < 3) return -1;
  if (m_bInStroke) EndOneStroke();
  // The log is read from the file: the action just finished goes there first.
  SealIfSettled();
  const int start = m_nCurEventIndex;
  const enumPAINTING_STATUS status = m_ePaintingStatus;
  const bool recording = m_bRecordEvents;
  const bool cutPending = m_bCutPending;
  if (m_ePaintingStatus == PAINTING_USER) SetRecording(false);
  m_ePaintingStatus = PAINTING_UNDO;
  m_bCutPending = false;
  // One call reverts a whole bracket (end, inner events, begin): walk until an action's first event. The first
  // two events (the first layer and the first brush of the document) stay; when only brush events lie above
  // them (brushes made and destroyed across reopenings), there is nothing to undo. The bracket is read whole
  // before anything is stepped, so that a refused undo (the log unreadable, or the walk reaching those first
  // events) changes nothing.
  std::vector<myeventinfo> bracket;
  for (int cur = m_nCurEventIndex;;) {
    myeventinfo event;
    const int index = cur < 3 ? 0 : m_pDatabase->GetLastEventInfo(&event, cur + 1, true);
    if (index < 3) {
      m_nCurEventIndex = start;
      SetRecording(recording);
      m_ePaintingStatus = status;
      m_bCutPending = cutPending;
      return -1;
    }
    event.EventIndex = index;
    bracket.push_back(event);
    cur = index - 1;
    if (!UndoWalksOn(event.EventClass)) break;
  }
  int result = 0;
  for (const myeventinfo& event : bracket) {
    m_nCurEventIndex = event.EventIndex - 1;
    bool walkOn = false;
    result = UndoOne(event, &walkOn);
  }
  StoreShownPlace();
  return result;
}

int CPaintCanvas::RedoStroke() {
  if (!m_bOpen || m_nCurEventIndex <= 0 || m_nCurEventIndex >= m_nMaxEventIndex) return -1;
  if (m_bInStroke) return -1;
  // A call since the undo that changed nothing turned recording on; the redo replays, it records nothing.
  SetRecording(false);
  m_bCutPending = false;
  m_ePaintingStatus = PAINTING_REDO;
  bool acted = false;
  int result = 0;
  for (;;) {
    if (m_nCurEventIndex >= m_nMaxEventIndex) break;
    myeventinfo event;
    const int index = m_pDatabase->GetNextEventInfo(&event, m_nCurEventIndex, true);
    if (index <= 0 || index > m_nMaxEventIndex) {
      StoreShownPlace();  // the steps walked before stay walked
      return -1;
    }
    m_nCurEventIndex = index;
    bool walkOn = false;
    result = RedoOne(event, &walkOn);
    acted = acted || !IsBrushEvent(event.EventClass);
    if (!walkOn) break;
  }
  // Back at the newest action: the layer rows undo and redo changed are those of the log's end again.
  SealIfSettled();
  StoreShownPlace();
  // Only brush events were left above: nothing was redone.
  return acted ? result : -1;
}

namespace {
int Id(double value) { return static_cast<int>(value); }
}  // namespace

int CPaintCanvas::StepInnerLayer(const myeventinfo& e, bool redo) {
  CVirtualLayer* layer = GetLayerFromLayerID(Id(e.Para1));
  if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) return 0;
  StepLayerToStroke(static_cast<CPaintLayer*>(layer), redo ? e.StrokeID : e.StrokeID - 1);
  return 0;
}

int CPaintCanvas::StepTextFormat(const myeventinfo& e, const std::string& serial) {
  DRAWING_TEXT_FORMAT format{};
  // A string that does not decode leaves the format as it is.
  if (CDatabase::DecodeStringToDrawingTextFormat(serial, &format) != 0) return 0;
  LayerText_SetDrawingTextFormat(Id(e.Para1), &format, true);
  RefreshFor(GetLayerFromLayerID(Id(e.Para1)));
  return 0;
}

int CPaintCanvas::StepFilters(const myeventinfo& e, const std::string& serial) {
  CVirtualLayer* layer = GetLayerFromLayerID(Id(e.Para1));
  if (!layer) return 0;
  layer->SetImageFiltersFromSerialString(serial);
  RefreshFor(layer);
  return 0;
}

int CPaintCanvas::UndoOne(const myeventinfo& e, bool* walkOn) {
  CVirtualLayer* layer = nullptr;
  switch (e.EventClass) {
    case EVENT_CREATE_BRUSH:
    case EVENT_DESTROY_BRUSH:
    case EVENT_BRUSH_PARAM:
    case EVENT_END_STROKE:
      *walkOn = true;
      return 0;
    case EVENT_LAYER_CLEAR:
    case EVENT_IMPORT_IMAGE:
    case EVENT_LAYER_TRANSFORM:
      // The bracket's begin names the active layer; the layer cleared, imported into or transformed may be
      // another one.
      *walkOn = true;
      return StepInnerLayer(e, false);
    case EVENT_OLD_BACKGROUND:
      SetBackground(e.FileName.c_str(), e.Para1 != 0, e.Para2 != 0, false);
      return 0;
    case EVENT_BEGIN_STROKE:
      layer = GetLayerFromLayerID(Id(e.Para1));
      if (!layer) {
        std::printf("undo for END_ONE_STROKE error\n");
        return -32;
      }
      if (layer->GetLayerType() == QV_LAYER_TEXT) return -1;  // a damaged log: text layers have no strokes
      StepLayerToStroke(static_cast<CPaintLayer*>(layer), e.StrokeID - 1);
      return 0;
    case EVENT_BACKGROUND:
      SetBackground(e.FileNameFrom.c_str(), e.Para5 != 0, e.Para6 != 0, false);
      return 0;
    case EVENT_BACKGROUND_RATIO:
      SetBackgroundRatio(static_cast<float>(e.Para3), false);
      return 0;
    case EVENT_SELECTION_OPERATION:
      EnableSeletionLayerOperation(e.Para2 == 0);
      return 0;
    case EVENT_LAYER_ADD:
      Layer_Delete(Id(e.Para1), false);
      return 0;
    case EVENT_LAYER_COPY:
    case EVENT_LAYER_CONVERT:
      Layer_Delete(Id(e.Para2), false);
      return 0;
    case EVENT_LAYER_DELETE:
      Layer_Add(Id(e.Para2), Id(e.Para5), Id(e.Para1), -1, LAYER_ADD_RESTORE);
      return 0;
    case EVENT_LAYER_ACTIVE:
      Layer_SetActive(Id(e.Para2));
      return 0;
    case EVENT_LAYER_ORDER:
      Layer_ChangeOrder(Id(e.Para1), Id(e.Para3));
      return 0;
    case EVENT_LAYER_VISIBLE:
      Layer_SetVisible(Id(e.Para1), e.Para2 == 0);
      return 0;
    case EVENT_LAYER_OFFSET:
      Layer_SetOffset(Id(e.Para1), Id(e.Para4), Id(e.Para5));
      RefreshFor(GetLayerFromLayerID(Id(e.Para1)));
      return 0;
    case EVENT_LAYER_ALPHA:
      Layer_SetAlpha(Id(e.Para1), Id(e.Para3), true);
      return 0;
    case EVENT_SELECTION_MASK:
      Layer_Delete(Id(e.Para1), false);
      return 0;
    case EVENT_TEXT_FONT:
      LayerText_SetFont(Id(e.Para1), e.FileNameFrom, Id(e.Para4), Id(e.Para5));
      RefreshFor(GetLayerFromLayerID(Id(e.Para1)));
      return 0;
    case EVENT_TEXT_TEXT:
      LayerText_SetText(Id(e.Para1), e.FileNameFrom);
      RefreshFor(GetLayerFromLayerID(Id(e.Para1)));
      return 0;
    case EVENT_TEXT_FORMAT:
      return StepTextFormat(e, e.FileNameFrom);
    case EVENT_FILTERS:
      return StepFilters(e, e.FileNameFrom);
    case EVENT_PLUGIN: {
      auto found = m_mapPlugin.find(Id(e.Para2));
      if (found != m_mapPlugin.end() && found->second.pfnUndo) {
        myeventinfo copy = e;
        found->second.pfnUndo(found->second.hPlugin, &copy);
      }
      return 0;
    }
    default:
      return 0;
  }
}

int CPaintCanvas::RedoOne(const myeventinfo& e, bool* walkOn) {
  CVirtualLayer* layer = nullptr;
  switch (e.EventClass) {
    case EVENT_CREATE_BRUSH:
    case EVENT_DESTROY_BRUSH:
    case EVENT_BRUSH_PARAM:
    case EVENT_BEGIN_STROKE:
      *walkOn = true;
      return 0;
    case EVENT_LAYER_CLEAR:
    case EVENT_IMPORT_IMAGE:
    case EVENT_LAYER_TRANSFORM:
      *walkOn = true;
      return StepInnerLayer(e, true);
    case EVENT_END_STROKE:
      layer = GetLayerFromLayerID(Id(e.Para1));
      if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) {
        std::printf("undo for END_ONE_STROKE error\n");
        return -10;
      }
      StepLayerToStroke(static_cast<CPaintLayer*>(layer), e.StrokeID);
      return 0;
    case EVENT_BACKGROUND:
      SetBackground(e.FileName.c_str(), e.Para2 != 0, e.Para3 != 0, false);
      return 0;
    case EVENT_BACKGROUND_RATIO:
      SetBackgroundRatio(static_cast<float>(e.Para2), false);
      return 0;
    case EVENT_SELECTION_OPERATION:
      EnableSeletionLayerOperation(e.Para2 != 0);
      return 0;
    case EVENT_LAYER_ADD:
      Layer_Add(Id(e.Para2), Id(e.Para3), Id(e.Para1), e.StrokeID - 1, LAYER_ADD_NEW);
      return 0;
    case EVENT_LAYER_COPY:
      Layer_Copy(Id(e.Para1), Id(e.Para2), e.StrokeID);
      return 0;
    case EVENT_LAYER_DELETE:
      Layer_Delete(Id(e.Para1), false);
      return 0;
    case EVENT_LAYER_ACTIVE:
      Layer_SetActive(Id(e.Para1));
      return 0;
    case EVENT_LAYER_ORDER:
      Layer_ChangeOrder(Id(e.Para1), Id(e.Para2));
      return 0;
    case EVENT_LAYER_VISIBLE:
      Layer_SetVisible(Id(e.Para1), e.Para2 != 0);
      return 0;
    case EVENT_LAYER_OFFSET:
      Layer_SetOffset(Id(e.Para1), Id(e.Para2), Id(e.Para3));
      RefreshFor(GetLayerFromLayerID(Id(e.Para1)));
      return 0;
    case EVENT_LAYER_ALPHA:
      Layer_SetAlpha(Id(e.Para1), Id(e.Para2), true);
      return 0;
    case EVENT_LAYER_CONVERT:
      Layer_Convert(Id(e.Para1), Id(e.Para3), Id(e.Para2), e.StrokeID);
      return 0;
    case EVENT_SELECTION_MASK:
      Layer_CreateSelectionMask(e.StrokeID - 1);
      return 0;
    case EVENT_TEXT_FONT:
      LayerText_SetFont(Id(e.Para1), e.FileName, Id(e.Para2), Id(e.Para3));
      RefreshFor(GetLayerFromLayerID(Id(e.Para1)));
      return 0;
    case EVENT_TEXT_TEXT:
      LayerText_SetText(Id(e.Para1), e.FileName);
      RefreshFor(GetLayerFromLayerID(Id(e.Para1)));
      return 0;
    case EVENT_TEXT_FORMAT:
      return StepTextFormat(e, e.FileName);
    case EVENT_FILTERS:
      return StepFilters(e, e.FileName);
    case EVENT_PLUGIN: {
      auto found = m_mapPlugin.find(Id(e.Para2));
      if (found != m_mapPlugin.end() && found->second.pfnRedo) {
        myeventinfo copy = e;
        found->second.pfnRedo(found->second.hPlugin, &copy);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// ---- plug-ins ----

int CPaintCanvas::RegisterPlugin(QV_PLUGIN_MODULE module, void* context, void* parentWindow) {
  if (!module.pfnCreate || !module.pfnGetPluginID) return -1;
  void* instance = module.pfnCreate(context, parentWindow);
  const QV_PLUGIN_ID id = module.pfnGetPluginID(instance);
  auto found = m_mapPlugin.find(id);
  // The instance it replaces would otherwise never be released.
  if (found != m_mapPlugin.end() && found->second.pfnDestroy) found->second.pfnDestroy(found->second.hPlugin);
  module.hPlugin = instance;
  m_mapPlugin[id] = module;
  return 0;
}

int CPaintCanvas::RunPlugin(QV_PLUGIN_ID id) {
  auto found = m_mapPlugin.find(id);
  if (found != m_mapPlugin.end() && found->second.pfnRun) found->second.pfnRun(found->second.hPlugin);
  return 0;
}

int CPaintCanvas::StopPlugin(QV_PLUGIN_ID id) {
  auto found = m_mapPlugin.find(id);
  if (found != m_mapPlugin.end() && found->second.pfnStop) found->second.pfnStop(found->second.hPlugin);
  return 0;
}

int CPaintCanvas::UnregisterPlugin(QV_PLUGIN_ID id) {
  auto found = m_mapPlugin.find(id);
  if (found == m_mapPlugin.end()) return 0;
  QV_PLUGIN_MODULE module = found->second;
  m_mapPlugin.erase(found);
  if (module.pfnDestroy) module.pfnDestroy(module.hPlugin);
  return 0;
}

int CPaintCanvas::RecordEvent(void* record) {
  if (!record || !m_bRecordEvents) return 0;
  // A plug-in event is an action: it cuts the redo branch and becomes the newest event.
  myeventinfo& event = *static_cast<myeventinfo*>(record);
  event.EventClass = EVENT_PLUGIN;
  WriteEvent(event);
  return 0;
}
