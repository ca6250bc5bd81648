// Construction, destruction, the layer stack and the layer, cell and background operations of the canvas.

#include "document/PaintCanvas.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "brush/BrushAssert.h"
#include "document/ContextInfo.h"
#include "document/DisplayTexture.h"
#include "document/ImageLayer.h"
#include "document/MovingBackgroundTexture.h"
#include "document/PaintLayer.h"
#include "document/SelectionLayer.h"
#include "document/TextLayer.h"

namespace {

// A visible, opaque, active layer; the remaining fields are zero. Callers that need something else
// change the row before they make a layer from it.
qv_layer_info NewLayerRow(int id, int type, double order) {
  qv_layer_info row{};
  row.layerID = id;
  row.layerType = type;
  row.dOrder = order;
  row.bVisible = 1;
  row.nAlpha = 255;
  row.bActive = 1;
  return row;
}

}  // namespace

// Opens in dependency order: database, stroke and event counters, first display texture, layers,
// background. A failure does not throw: it leaves the reason in m_strOpenError and m_bOpen false,
// so the creator has to check before using the canvas.
CPaintCanvas::CPaintCanvas(const char* path, DW_RECT& canvasRect, CanvasNotifyCallback notify, int displayWidth,
                           int displayHeight, int)
    : m_nCanvasWidth(displayWidth), m_nCanvasHeight(displayHeight), m_ownerThread(std::this_thread::get_id()) {
  CQVContextInfo::GetCQVContextInfo()->SetCurrentContext(this);
  m_pDatabase = std::make_unique<CDatabase>(path, 8000);
  if (!m_pDatabase->IsOpen()) {
    m_strOpenError = "the document cannot be opened: " + m_pDatabase->GetOpenError();
    m_bOpenNoRoom = m_pDatabase->OpenFailedForRoom();
    std::printf("%s\n", m_strOpenError.c_str());
    m_pDatabase.reset();
    return;
  }
  m_pDatabase->SetActionGrouping(true);
  m_nRefreshStatus = CANVAS_REFRESHED;
  m_ePaintingStatus = PAINTING_USER;
  // Strokes continue above every stroke id in use: those of the cells, and those the log hands out (a layer copy
  // stores its cells below its event's id, and an action without cells consumes an id too), so that no later
  // stroke's cells fall under an earlier action's id.
  m_nCurStroke = m_pDatabase->GetMaxStroke(-1);
  const int loggedStroke = m_pDatabase->GetMaxEventStroke();
  // Both indices start at the newest event, so a freshly opened document has nothing to redo.
  // CloseCanvas and the undo code tell a redo branch by the current index being below the maximum.
  m_nCurEventIndex = m_nMaxEventIndex = m_pDatabase->GetMaxEventIndex();
  m_rectShown = m_rectView = canvasRect;
  // A stroke of -1 from the cells is accepted; a lower value, or a negative value from either
  // event query, counts as a failed read.
  if (m_nCurStroke < -1 || loggedStroke < 0 || m_nCurEventIndex < 0) {
    m_strOpenError = "the document's strokes and events cannot be read";
    std::printf("%s\n", m_strOpenError.c_str());
    CloseCanvas();
    return;
  }

  // The others are made on first use; GL makes a texture transparent.
  if (!Made(m_pActiveTexture)->IsValid()) {
    m_strOpenError = "the display textures cannot be made";
    std::printf("%s\n", m_strOpenError.c_str());
    CloseCanvas();
    return;
  }

  // With cells up to stroke 7 and a log up to 9 this gives 9, and the increment at the end of the
  // constructor makes 10 the next stroke.
  m_nCurStroke = std::max(m_nCurStroke, loggedStroke);
  std::vector<qv_layer_info> rows;
  m_pDatabase->GetLayerInfo(-1, rows);  // -1 as well when there are no rows
  // Set before the first layer is added, because Layer_Add is the ordinary operation and goes
  // through WriteEvent and StartRefreshing like a later call.
  m_bRecordEvents = true;
  m_pfnNotify = notify;
  m_bOpen = true;
  if (rows.empty()) {
    if (Layer_Add(0, QV_LAYER_PAINT, -1, -1, LAYER_ADD_NEW) < 0) {
      m_strOpenError = "the document's first layer cannot be made";
      std::printf("%s\n", m_strOpenError.c_str());
      // Cleared first so that CloseCanvas skips the part that ends a stroke and seals the action
      // of an open document.
      m_bOpen = false;
      CloseCanvas();
      return;
    }
  } else {
    // The loaded layers are pushed directly and sorted once, instead of through InsertLayer, which
    // would lock and sort for each. A row whose type MakeLayer does not know is skipped and stays
    // in the database.
    std::unique_lock<std::shared_mutex> stack(m_layersLock);
    for (qv_layer_info& row : rows) {
      std::unique_ptr<CVirtualLayer> layer = MakeLayer(&row, -1);
      if (!layer) continue;
      layer->SetRecord(m_bRecordEvents);
      m_vectorPaintLayer.push_back(layer.release());
    }
    SortLayers();
  }
  m_pMovingBackgroundTexture =
      std::make_unique<CMovingBackgroundTexture>(m_pDatabase.get(), m_nCanvasWidth, m_nCanvasHeight, canvasRect, -1);
  m_nCurStroke += 1;
  m_ePaintingStatus = PAINTING_USER;
  SealIfSettled();
}

CPaintCanvas::~CPaintCanvas() { CloseCanvas(); }

// Creates the texture at the canvas size on first use. The result is not null, but it can be
// invalid when GL fails, which the constructor checks for the active texture.
CDisplayTexture* CPaintCanvas::Made(std::unique_ptr<CDisplayTexture>& slot) {
  if (!slot) slot = std::make_unique<CDisplayTexture>(m_nCanvasWidth, m_nCanvasHeight);
  return slot.get();
}

// A texture that was not made yet needs no clearing, since it will start out transparent.
void CPaintCanvas::ClearIfMade(const std::unique_ptr<CDisplayTexture>& slot) {
  if (slot) slot->ClearFBO(0, 0, 0, 0);
}

// Four bytes per pixel over the textures that exist and are valid, so 1000 x 800 counts as
// 3,200,000 bytes. Slots not made yet add nothing.
size_t CPaintCanvas::DisplayTextureBytes() const {
  size_t bytes = 0;
  const auto add = [&bytes](const CDisplayTexture* t) {
    if (t && t->IsValid()) bytes += static_cast<size_t>(t->GetValidWidth()) * t->GetValidHeight() * 4;
  };
  for (const auto* slot : {&m_pActiveTexture, &m_pAboveTexture, &m_pBelowTexture, &m_pScratchTexture,
                           &m_pCompositeTexture}) {
    add(slot->get());
  }
  if (m_pMovingBackgroundTexture) bytes += m_pMovingBackgroundTexture->FrameBufferBytes();
  return bytes;
}

CDisplayTexture* CPaintCanvas::Scratch() { return Made(m_pScratchTexture); }

CDisplayTexture* CPaintCanvas::Below() { return Made(m_pBelowTexture); }

CDisplayTexture* CPaintCanvas::Above() { return Made(m_pAboveTexture); }

CDisplayTexture* CPaintCanvas::Composite() { return Made(m_pCompositeTexture); }

// Runs from the constructor's failure paths and again from the destructor, so each step has to
// cope with members that are already released or were not made. The order matters: plug-ins, then
// layers, then textures, and the database after everything that reads it.
void CPaintCanvas::CloseCanvas() {
  if (m_bOpen && m_pDatabase) {
    // A stroke under way ends; a state reached by undo is kept (its redo branch goes). When the cut cannot be
    // written, what undo and redo changed is dropped: the file keeps the newest state whole, and where undo left
    // the state shown, to which the next open goes back.
    if (m_bInStroke) EndOneStroke();
    if (m_nCurEventIndex < m_nMaxEventIndex && !CutRedoBranch()) m_pDatabase->DiscardOpenAction();
    m_pDatabase->SealAction();
  }
  // Plug-ins first: they use the document through its handle.
  for (auto& entry : m_mapPlugin) {
    if (entry.second.pfnDestroy) entry.second.pfnDestroy(entry.second.hPlugin);
  }
  m_mapPlugin.clear();
  // The layers' refresh threads read the database: they stop and go before it.
  {
    // The exclusive lock waits for readers such as PaintLayer_CopyToContinuousMemory, which use
    // layer pointers under the shared lock. All layers stop refreshing in a first pass, so none is
    // still loading while others are deleted.
    std::unique_lock<std::shared_mutex> stack(m_layersLock);
    for (CVirtualLayer* layer : m_vectorPaintLayer) layer->StopRefreshing();
    for (CVirtualLayer* layer : m_vectorPaintLayer) delete layer;
    m_vectorPaintLayer.clear();
  }
  m_pMovingBackgroundTexture.reset();
  m_pActiveTexture.reset();
  m_pAboveTexture.reset();
  m_pBelowTexture.reset();
  m_pScratchTexture.reset();
  m_pCompositeTexture.reset();
  if (m_pDatabase) {
    // A failed close is only printed; the database object goes in either case.
    if (m_pDatabase->CloseDB() != 0) std::printf("closing the document: %s\n", m_pDatabase->GetCloseError().c_str());
    m_pDatabase.reset();
  }
  CQVContextInfo::GetCQVContextInfo()->FreeAll(this);
  m_mapBrushName.clear();
  m_bOpen = false;
}

int CPaintCanvas::GetCanvasSize(int* width, int* height) {
  // The size changes with the view on the canvas's thread; the plug-in's worker may ask for it.
  std::shared_lock<std::shared_mutex> stack(m_layersLock);
  if (width) *width = m_nCanvasWidth;
  if (height) *height = m_nCanvasHeight;
  return 0;
}

// ---- lookups ----

CVirtualLayer* CPaintCanvas::GetLayerFromLayerID(int layerId) {
  // Takes no lock. The canvas's own thread is the one that changes the stack; a caller on another
  // thread must hold m_layersLock for as long as it uses the pointer.
  for (CVirtualLayer* layer : m_vectorPaintLayer) {
    if (layer->GetLayerID() == layerId) return layer;
  }
  return nullptr;
}

// The first active layer from the bottom of the stack. An ordinary layer and the selection mask
// can be active together; the mask's high order value puts it after the ordinary layers, so it is
// found here only when none of them is active.
CVirtualLayer* CPaintCanvas::GetActiveLayer() {
  for (CVirtualLayer* layer : m_vectorPaintLayer) {
    if (layer->bActived()) return layer;
  }
  return nullptr;
}

CSelectionLayer* CPaintCanvas::GetSelectionMask() {
  CVirtualLayer* mask = GetLayerFromLayerID(kSelectionMaskLayerID);
  // The type is checked before the cast, so a layer of another type stored under the mask's id is
  // not treated as a mask.
  return mask && mask->GetLayerType() == QV_LAYER_SELECTION ? static_cast<CSelectionLayer*>(mask) : nullptr;
}

// The layer that strokes go to: an active mask takes precedence over the ordinary active layer,
// which keeps its own flag meanwhile.
CVirtualLayer* CPaintCanvas::GetRealActiveLayer() {
  CSelectionLayer* mask = GetSelectionMask();
  if (mask && mask->bActived()) return mask;
  return GetActiveLayer();
}

// Leaves the mask out, unlike GetActiveLayer, so the operations that move the active flag between
// ordinary layers do not switch the mask off.
int CPaintCanvas::Layer_GetActive() {
  for (CVirtualLayer* layer : m_vectorPaintLayer) {
    if (layer->bActived() && layer->GetLayerType() != QV_LAYER_SELECTION) return layer->GetLayerID();
  }
  return -1;
}

// Order values are fractions, so a layer can be put between two others without renumbering them.
// With orders 1.0 and 2.0, position 0 gives 0.9, position 1 gives 1.5 and position 2 or above
// gives 3.0. An empty stack gives 1.0.
double CPaintCanvas::GetInsertValueForNewLayer(int position) {
  const int count = static_cast<int>(m_vectorPaintLayer.size());
  if (count == 0) return 1.0;
  if (position <= 0) return m_vectorPaintLayer.front()->GetOrderPara() * 9 / 10;
  if (position >= count) return m_vectorPaintLayer.back()->GetOrderPara() + 1.0;
  return (m_vectorPaintLayer[position]->GetOrderPara() + m_vectorPaintLayer[position - 1]->GetOrderPara()) * 0.5;
}

// The caller must hold m_layersLock exclusively. Layers with equal order values keep the sequence
// in which they were added.
void CPaintCanvas::SortLayers() {
  std::stable_sort(m_vectorPaintLayer.begin(), m_vectorPaintLayer.end(),
                   [](CVirtualLayer* a, CVirtualLayer* b) { return a->GetOrderPara() < b->GetOrderPara(); });
}

// Does not touch the stack; the caller adds the result. An unknown type gives null, which the
// constructor skips and Layer_Add reports as -1. A text layer is measured at once so that its
// bounds are known before it is used.
std::unique_ptr<CVirtualLayer> CPaintCanvas::MakeLayer(qv_layer_info* row, int stroke) {
  // Every layer is made for the view last asked for, like the layers already there: made while a pan's or a
  // zoom's snapshot shows, it would load and place its cells for the view shown before it.
  switch (row->layerType) {
    case QV_LAYER_PAINT:
      return std::make_unique<CPaintLayer>(row, m_rectView, m_pDatabase.get(), &MyNotifyRefreshCB, this, stroke);
    case QV_LAYER_TEXT: {
      auto text = std::make_unique<CTextLayer>(row, m_rectView, m_pDatabase.get(), &MyNotifyRefreshCB, this, stroke);
      text->MeasureText();
      return text;
    }
    case QV_LAYER_IMAGE:
      return std::make_unique<CImageLayer>(row, m_rectView, m_pDatabase.get(), &MyNotifyRefreshCB, this, stroke);
    case QV_LAYER_SELECTION:
      return std::make_unique<CSelectionLayer>(row, m_rectView, m_pDatabase.get(), &MyNotifyRefreshCB, this,
                                               stroke);
    default:
      return nullptr;
  }
}

// Takes ownership: from here the stack holds a raw pointer, which Layer_Delete or CloseCanvas
// deletes. The record flag is set before the layer can be seen by others, and the lock covers only
// the change of the vector.
void CPaintCanvas::InsertLayer(std::unique_ptr<CVirtualLayer> layer) {
  layer->SetRecord(m_bRecordEvents);
  std::unique_lock<std::shared_mutex> stack(m_layersLock);
  m_vectorPaintLayer.push_back(layer.release());
  SortLayers();
}

// The index counts the whole stack, the selection mask included, with 0 at the bottom.
int CPaintCanvas::Layer_GetOrder(int layerId) {
  for (size_t i = 0; i < m_vectorPaintLayer.size(); ++i) {
    if (m_vectorPaintLayer[i]->GetLayerID() == layerId) return static_cast<int>(i);
  }
  return -1;
}

int CPaintCanvas::Layer_GetIDWithOrder(int position) {
  if (position < 0 || position >= static_cast<int>(m_vectorPaintLayer.size())) return -1;
  return m_vectorPaintLayer[position]->GetLayerID();
}

int CPaintCanvas::Layer_GetType(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  return layer ? layer->GetLayerType() : -1;
}

int CPaintCanvas::Layer_GetCountNoMask() {
  int count = 0;
  for (CVirtualLayer* layer : m_vectorPaintLayer) count += layer->GetLayerID() != kSelectionMaskLayerID;
  return count;
}

bool CPaintCanvas::Layer_IsVisible(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  // An id that is not in the stack counts as visible, so this cannot be used to test whether a
  // layer exists.
  return layer ? layer->bVisible() : true;
}

int CPaintCanvas::Layer_GetAlpha(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  return layer ? layer->GetAlpha() : -1;
}

int CPaintCanvas::Layer_GetThumbSize(int layerId, int* width, int* height) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer || !width || !height) return -1;
  return layer->GetThumbSize(*width, *height);
}

int CPaintCanvas::Layer_GetThumbData(int layerId, unsigned char* rgba) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer || !rgba) return -1;
  return layer->GetThumbBuffer(rgba);
}

DW_RECT CPaintCanvas::Layer_GetLimited(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  return layer ? layer->GetLayerLimited() : DW_RECT{0, 0, 0, 0};
}

// ---- layer operations ----

int CPaintCanvas::Layer_Add(int position, int type, int layerId, int stroke, int mode) {
  // The selection mask is not made here: it has a fixed id and its own function,
  // Layer_CreateSelectionMask.
  if (type != QV_LAYER_PAINT && type != QV_LAYER_TEXT && type != QV_LAYER_IMAGE) return -1;
  if (layerId == -1) {
    // One query: a file that cannot answer it gets no layer, and ids stay below the selection mask's.
    const int maxId = m_pDatabase->GetMaxLayerID();
    if (maxId < 0 || maxId + 1 >= kSelectionMaskLayerID) return -1;
    layerId = maxId + 1;
  }
  // Checks an id the caller chose as well as a new one. An id already in the stack is refused,
  // since lookups would find only the first of two.
  if (layerId < 0 || layerId >= kSelectionMaskLayerID || GetLayerFromLayerID(layerId)) return -1;
  qv_layer_info row;
  // Restoring clears the row's deleted mark and reads the row back, so the layer returns with its
  // stored order and settings. `position` then goes into the event but does not place the layer.
  if (mode == LAYER_ADD_RESTORE) {
    if (m_pDatabase->UpdateDeleteLayer(0, layerId) != 0) return -1;
    std::vector<qv_layer_info> rows;
    if (m_pDatabase->GetLayerInfo(layerId, rows) != 0 || rows.empty()) return -1;
    row = rows.front();
    // The stored type wins over the one passed in, so the event below names the layer that was
    // really made.
    if (row.layerType != type) type = row.layerType;
  } else {
    row = NewLayerRow(layerId, type, GetInsertValueForNewLayer(position));
  }
  std::unique_ptr<CVirtualLayer> layer = MakeLayer(&row, stroke);
  if (!layer) return -1;
  // A restored layer that was not active leaves the active one as it is.
  if (row.bActive) {
    if (CVirtualLayer* active = GetLayerFromLayerID(Layer_GetActive())) active->SetActive(false);
  }
  InsertLayer(std::move(layer));
  myeventinfo event = NewEvent(EVENT_LAYER_ADD);
  // The event holds the id, the position asked for and the type.
  event.Para1 = layerId;
  event.Para2 = position;
  event.Para3 = type;
  WriteEvent(event);
  m_pDatabase->UpdateOrCreateLayer(&row);
  StartRefreshing(false);
  return layerId;
}

int CPaintCanvas::Layer_Delete(int layerId, bool) {
  const int position = Layer_GetOrder(layerId);
  if (position < 0) return -1;
  CVirtualLayer* layer = m_vectorPaintLayer[position];
  // Read before the layer is deleted, because the event written further down needs them.
  const bool visible = layer->bVisible();
  const bool active = layer->bActived();
  const int type = layer->GetLayerType();
  {
    // Taking the layer out under the exclusive lock means that earlier readers have finished with
    // it and later ones cannot find it. It can then be stopped and deleted outside the lock,
    // without making readers wait for its refresh to end.
    std::unique_lock<std::shared_mutex> stack(m_layersLock);
    m_vectorPaintLayer.erase(m_vectorPaintLayer.begin() + position);
  }
  layer->StopRefreshing();
  delete layer;
  if (!m_vectorPaintLayer.empty()) {
    const int next = std::min(position, static_cast<int>(m_vectorPaintLayer.size()) - 1);
    m_vectorPaintLayer[next]->SetActive(true);
  }
  StartRefreshing(false);
  myeventinfo event = NewEvent(EVENT_LAYER_DELETE);
  event.Para1 = layerId;
  event.Para2 = position;
  event.Para3 = visible;
  event.Para4 = active;
  event.Para5 = type;
  WriteEvent(event);
  // The row is only marked as deleted, which is what lets Layer_Add bring the layer back with
  // LAYER_ADD_RESTORE.
  m_pDatabase->UpdateDeleteLayer(1, layerId);
  return 0;
}

int CPaintCanvas::Layer_SetActive(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  const int previous = Layer_GetActive();
  if (previous == layerId) return -1;
  // Activating the mask leaves the ordinary active layer's flag alone, so that layer is in use
  // again once the mask is switched off.
  if (layer->GetLayerType() != QV_LAYER_SELECTION) {
    if (CVirtualLayer* old = GetLayerFromLayerID(previous)) old->SetActive(false);
  }
  layer->SetActive(true);
  StartRefreshing(false);
  myeventinfo event = NewEvent(EVENT_LAYER_ACTIVE);
  event.Para1 = layerId;
  event.Para2 = previous;
  WriteEvent(event);
  return 0;
}

// `position` is the index the layer has after the move. Asking for its present position returns 0
// without an event.
int CPaintCanvas::Layer_ChangeOrder(int layerId, int position) {
  const int current = Layer_GetOrder(layerId);
  const int count = static_cast<int>(m_vectorPaintLayer.size());
  if (current < 0 || position < 0 || position >= count || count < 2) return -1;
  if (current == position) return 0;
  {
    // The lock is held throughout because the layer is missing from the vector between erase and
    // insert.
    std::unique_lock<std::shared_mutex> stack(m_layersLock);
    CVirtualLayer* layer = m_vectorPaintLayer[current];
    m_vectorPaintLayer.erase(m_vectorPaintLayer.begin() + current);
    const int remaining = static_cast<int>(m_vectorPaintLayer.size());
    if (position == 0) {
      layer->SetOrderPara(m_vectorPaintLayer.front()->GetOrderPara() * 9 / 10);
      m_vectorPaintLayer.insert(m_vectorPaintLayer.begin(), layer);
    } else if (position == remaining) {
      layer->SetOrderPara(m_vectorPaintLayer.back()->GetOrderPara() + 1.0);
      m_vectorPaintLayer.push_back(layer);
    } else {
      // The neighbours are looked up after the layer was taken out. Moving the first of orders 1,
      // 2, 3 to position 1 leaves 2, 3 and gives 2.5, which is index 1 of the result. The vector
      // stays sorted without a call to SortLayers.
      layer->SetOrderPara((m_vectorPaintLayer[position]->GetOrderPara() +
                           m_vectorPaintLayer[position - 1]->GetOrderPara()) * 0.5);
      m_vectorPaintLayer.insert(m_vectorPaintLayer.begin() + position, layer);
    }
  }
  StartRefreshing(false);
  myeventinfo event = NewEvent(EVENT_LAYER_ORDER);
  event.Para1 = layerId;
  event.Para2 = position;
  event.Para3 = current;
  WriteEvent(event);
  return 0;
}

int CPaintCanvas::Layer_SetVisible(int layerId, bool visible) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // An unchanged flag succeeds without a refresh or an event, so repeated calls do not fill the
  // undo history.
  if (layer->bVisible() == visible) return 0;
  layer->SetVisible(visible);
  StartRefreshing(false);
  myeventinfo event = NewEvent(EVENT_LAYER_VISIBLE);
  event.Para1 = layerId;
  event.Para2 = visible;
  WriteEvent(event);
  return 0;
}

int CPaintCanvas::Layer_SetAlpha(int layerId, int alpha, bool record) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // Read before SetAlpha, which is told whether to record. The event needs the last saved alpha as
  // its old value, not one that an unrecorded change has set in between.
  const int saved = layer->GetLastSavedAlpha();
  if (alpha == saved) return -1;
  layer->SetAlpha(alpha, record);
  // The flag is true only when the changed layer is the one strokes go to; other operations on the
  // stack pass false.
  StartRefreshing(layer == GetRealActiveLayer());
  if (record) {
    myeventinfo event = NewEvent(EVENT_LAYER_ALPHA);
    event.Para1 = layerId;
    event.Para2 = alpha;
    event.Para3 = saved;
    WriteEvent(event);
  }
  return 0;
}

int CPaintCanvas::Layer_SetOffset(int layerId, int x, int y) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  int oldX = 0, oldY = 0;
  layer->GetOffsetPos(oldX, oldY);
  layer->MoveOffsetPos(x, y);
  // A text layer's bounds depend on its offset, so they are measured again after the move.
  if (layer->GetLayerType() == QV_LAYER_TEXT) static_cast<CTextLayer*>(layer)->MeasureText();
  myeventinfo event = NewEvent(EVENT_LAYER_OFFSET);
  event.Para1 = layerId;
  event.Para2 = x;
  event.Para3 = y;
  event.Para4 = oldX;
  event.Para5 = oldY;
  WriteEvent(event);
  return 0;
}

int CPaintCanvas::Layer_PreviewMovingOffset(int layerId, int dx, int dy) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // Shows a move in progress and writes no event; Layer_SetOffset makes it final.
  layer->PreviewMovingOffset(dx, dy);
  return 0;
}

int CPaintCanvas::Layer_GetOffset(int layerId, int* x, int* y) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer || !x || !y) return -1;
  layer->GetOffsetPos(*x, *y);
  return 0;
}

// The checks and the database copy come before the stack is touched, so -1 leaves the layers as
// they were. Text layers are refused because they hold no cells, and so is a source for which the
// database reports no stroke.
int CPaintCanvas::Layer_Copy(int layerId, int newLayerId, int stroke) {
  CVirtualLayer* source = GetLayerFromLayerID(layerId);
  if (!source || source->GetLayerType() == QV_LAYER_TEXT) return -1;
  if (m_pDatabase->GetMaxStroke(layerId) < 0) return -1;
  if (newLayerId == -1) {
    const int maxId = m_pDatabase->GetMaxLayerID();
    if (maxId < 0 || maxId + 1 >= kSelectionMaskLayerID) return -1;
    newLayerId = maxId + 1;
  }
  if (newLayerId < 0 || newLayerId >= kSelectionMaskLayerID || GetLayerFromLayerID(newLayerId)) return -1;
  // Without recording the cells are not copied: the new layer shows what the database already
  // holds under newLayerId.
  if (m_bRecordEvents) {
    if (!BeginAction()) return -1;
    if (m_pDatabase->CopyLayer(layerId, newLayerId) != 0) return -1;
  }
  // One position above the source. For a source at index 0 with orders 1 and 2, the copy gets
  // order 1.5.
  qv_layer_info row = NewLayerRow(newLayerId, source->GetLayerType(),
                                  GetInsertValueForNewLayer(Layer_GetOrder(layerId) + 1));
  row.bVisible = source->bVisible();
  source->GetOffsetPos(row.nOffsetX, row.nOffsetY);
  row.nMethod = source->GetMothodToCombine();
  // The document has one mask with a fixed id, so a copy of it becomes an ordinary paint layer.
  if (row.layerType == QV_LAYER_SELECTION) row.layerType = QV_LAYER_PAINT;
  if (CVirtualLayer* active = GetLayerFromLayerID(Layer_GetActive())) active->SetActive(false);
  m_pDatabase->UpdateOrCreateLayer(&row);
  InsertLayer(std::make_unique<CPaintLayer>(&row, m_rectView, m_pDatabase.get(), &MyNotifyRefreshCB, this, stroke));
  myeventinfo event = NewEvent(EVENT_LAYER_COPY);
  event.Para1 = layerId;
  event.Para2 = newLayerId;
  WriteEvent(event);
  // The copy has used up a stroke number; later strokes must store their cells under a higher one.
  m_nCurStroke += 1;
  m_ePaintingStatus = m_bRecordEvents ? PAINTING_USER : m_ePaintingStatus;
  StartRefreshing(false);
  return 0;
}

int CPaintCanvas::Layer_CreateSelectionMask(int stroke) {
  if (GetLayerFromLayerID(kSelectionMaskLayerID)) return -1;
  // The order value is far above those that ordinary layers normally get, which keeps the mask on
  // top of the stack. It starts inactive, so creating it does not redirect strokes.
  qv_layer_info row = NewLayerRow(kSelectionMaskLayerID, QV_LAYER_SELECTION, 99999.0);
  row.bActive = 0;
  InsertLayer(std::make_unique<CSelectionLayer>(&row, m_rectView, m_pDatabase.get(), &MyNotifyRefreshCB, this,
                                                stroke));
  myeventinfo event = NewEvent(EVENT_SELECTION_MASK);
  event.Para1 = kSelectionMaskLayerID;
  event.Para2 = kSelectionMaskLayerID;
  event.Para3 = QV_LAYER_SELECTION;
  WriteEvent(event);
  m_pDatabase->UpdateOrCreateLayer(&row);
  StartRefreshing(false);
  return kSelectionMaskLayerID;
}

// Makes the mask on first use, even when asked to switch it off; a new mask is inactive, so that
// request then ends at the comparison below. The ordinary active layer keeps its flag either way.
int CPaintCanvas::EnableSeletionLayerOperation(bool on) {
  CSelectionLayer* mask = GetSelectionMask();
  if (!mask) {
    if (Layer_CreateSelectionMask(-1) != kSelectionMaskLayerID) return -1;
    mask = GetSelectionMask();
    if (!mask) return -1;
  }
  if (mask->bActived() == on) return 0;
  mask->SetActive(on);
  StartRefreshing(false);
  myeventinfo event = NewEvent(EVENT_SELECTION_OPERATION);
  event.Para1 = kSelectionMaskLayerID;
  event.Para2 = on;
  WriteEvent(event);
  return 0;
}

int CPaintCanvas::Layer_SetLimited(int layerId, DW_RECT limit) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // The old limit has to be read before it is replaced, as the event carries both rectangles.
  const DW_RECT old = layer->GetLayerLimited();
  layer->SetLayerLimited(limit);
  myeventinfo event = NewEvent(EVENT_LAYER_LIMIT);
  event.Para1 = layerId;
  event.Para2 = limit.left;
  event.Para3 = limit.top;
  event.Para4 = limit.width;
  event.Para5 = limit.height;
  event.Para6 = old.left;
  event.Para7 = old.top;
  event.Para8 = old.width;
  event.Para9 = old.height;
  WriteEvent(event);
  return 0;
}

// ---- cells ----

unsigned char* CPaintCanvas::Layer_GetCellBuffer(int layerId, int cx, int cy, int flag) {
  // Text layers are turned away because the cast needs a CPaintLayer. Image and selection layers
  // pass the test, so their classes have to derive from it; a new layer type without cells must be
  // excluded here and in the other cell functions.
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) return nullptr;
  return static_cast<CPaintLayer*>(layer)->GetCellBuffer(cx, cy, flag);
}

// The lock stays held after the call returns. The same thread must call again with false, must not
// lock the same layer twice in between, and must not delete the layer meanwhile. A refresh of that
// layer waits for the pixels during this time.
int CPaintCanvas::Layer_LockCells(int layerId, bool lock) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer || layer->GetLayerType() == QV_LAYER_TEXT) return -1;
  std::mutex& pixels = static_cast<CPaintLayer*>(layer)->PixelLock();
  if (lock) {
    pixels.lock();
  } else {
    pixels.unlock();
  }
  return 0;
}

int CPaintCanvas::Layer_UpdateCell(int layerId, int cx, int cy, bool flag) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // Draws one cell straight into the active layer's texture, without a refresh. An image layer
  // reports success with nothing drawn; a text layer has no cells and gives -2.
  switch (layer->GetLayerType()) {
    case QV_LAYER_PAINT:
      return static_cast<CPaintLayer*>(layer)->UpdateCellToDisplay(m_pActiveTexture.get(), cx, cy, flag);
    case QV_LAYER_SELECTION:
      return static_cast<CSelectionLayer*>(layer)->UpdateCellToDisplay(m_pActiveTexture.get(), cx, cy, flag,
                                                                       nullptr);
    case QV_LAYER_IMAGE:
      return 0;
    default:
      return -2;
  }
}

int CPaintCanvas::Layer_SaveCellInfo(int layerId, int cx, int cy) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  if (layer->GetLayerType() == QV_LAYER_TEXT) return -2;
  // While recording, the cell has to be saved inside an open action, so that it is undone together
  // with its event. Without recording no action is begun.
  if (m_bRecordEvents && !BeginAction()) return -1;
  return static_cast<CPaintLayer*>(layer)->SaveCellInfo(cx, cy);
}

int CPaintCanvas::SetCellsColor(int layerId, int cx, int cy, unsigned int colour, int countX, int countY) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  if (layer->GetLayerType() != QV_LAYER_PAINT) return -2;
  CVirtualLayer* active = GetRealActiveLayer();
  if (!active) return -1;
  if (m_bRecordEvents && !BeginAction()) return -1;
  const int result =
      static_cast<CPaintLayer*>(layer)->SetCellsColor(m_pActiveTexture.get(), cx, cy, colour, countX, countY);
  // The cells were handed the active texture whichever layer they belong to. For a layer other
  // than the active one, a refresh rebuilds the display.
  if (layer != active) StartRefreshing(false);
  return result;
}

int CPaintCanvas::PaintLayer_CopyToContinuousMemory(int layerId, DW_RECT rect, unsigned char* rgba) {
  // Held for the whole copy, so a worker thread can call this while the canvas's thread waits to
  // change or delete layers.
  std::shared_lock<std::shared_mutex> stack(m_layersLock);
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer || !rgba) return -1;
  if (layer->GetLayerType() == QV_LAYER_TEXT) return -2;
  return static_cast<CPaintLayer*>(layer)->CopyToContinuousMemory(rect, rgba);
}

// ---- background ----

int CPaintCanvas::SetBackground(const char* name, bool fromBundle, bool tile, bool record) {
  if (!m_pMovingBackgroundTexture || !name) return -1;
  // The old settings are read before the change, since the event stores both sides.
  const std::string oldName = m_pMovingBackgroundTexture->GetBackgroundName();
  const bool oldBundle = m_pMovingBackgroundTexture->IsFromBundle();
  const bool oldTile = m_pMovingBackgroundTexture->IsTile();
  std::string copy(name);
  m_pMovingBackgroundTexture->SetBackground(copy.data(), fromBundle, tile);
  if (record) {
    myeventinfo event = NewEvent(EVENT_BACKGROUND);
    // Para2, Para3 and FileName are the fields the background's constructor reads when the
    // document is opened again. An empty old name is stored as "null", the name that removes the
    // image.
    event.Para2 = fromBundle;
    event.Para3 = tile;
    event.Para5 = oldBundle;
    event.Para6 = oldTile;
    event.FileName = name;
    event.FileNameFrom = oldName.empty() ? "null" : oldName;
    WriteEvent(event);
  }
  return 0;
}

int CPaintCanvas::SetBackgroundRatio(float ratio, bool record) {
  if (!m_pMovingBackgroundTexture) return -1;
  m_pMovingBackgroundTexture->SetBackgroundRatio(ratio);
  if (record && m_bRecordEvents) {
    myeventinfo event = NewEvent(EVENT_BACKGROUND_RATIO);
    event.Para2 = ratio;
    event.Para3 = m_pMovingBackgroundTexture->GetBackgroundSavedRatio();
    // The saved ratio moves only once the event is written. After a recorded 1.0 and unrecorded
    // previews of 1.2 and 1.4, recording 1.5 stores the step from 1.0 to 1.5.
    if (WriteEvent(event)) m_pMovingBackgroundTexture->SetBackgroundSavedRatio(ratio);
  }
  return 0;
}

int CPaintCanvas::SetBackgroundColor(int red, int green, int blue, int alpha) {
  if (!m_pMovingBackgroundTexture) return -1;
  m_pMovingBackgroundTexture->SetBackgroundColor(red, green, blue, alpha);
  // The colour cleared the frame buffer: a picture goes over it again.
  if (m_pMovingBackgroundTexture->GetImageTexture())
    m_pMovingBackgroundTexture->SetRectMovingTo(m_pMovingBackgroundTexture->GetVisibleRect());
  return 0;
}

float CPaintCanvas::GetBackgroundRatio() {
  return m_pMovingBackgroundTexture ? m_pMovingBackgroundTexture->GetBackgroundRaito() : 0.0f;
}

std::string CPaintCanvas::getCurrentBackground() {
  // "null" is also the name SetBackground accepts for no image, so the result can be passed back
  // to it.
  if (!m_pMovingBackgroundTexture || m_pMovingBackgroundTexture->GetBackgroundName().empty()) return "null";
  return m_pMovingBackgroundTexture->GetBackgroundName();
}

// Draws the text in blocks of 1024 x 1024 and stores each in the database, so the size of the text
// does not set the memory needed. `bounds` must not be empty. A failure part way returns -1 with
// the earlier blocks already pasted.
int CPaintCanvas::PasteTextIntoLayer(CTextLayer* text, DW_RECT bounds, int layerId, int stroke) {
  const int side = 1024;
  CDisplayTexture block(side, side);
  std::vector<unsigned char> bottomFirst(static_cast<size_t>(side) * side * 4), topFirst(bottomFirst.size());
  const size_t row = static_cast<size_t>(side) * 4;
  // Subtracting 1 avoids an empty extra block: a height of 1024 gives one row of blocks, 1025
  // gives two.
  for (int by = 0; by <= (bounds.height - 1) / side; ++by) {
    for (int bx = 0; bx <= (bounds.width - 1) / side; ++bx) {
      // Each block is drawn from its own part of the text, one document pixel per texture pixel.
      const DW_RECT view{bounds.left + bx * side, bounds.top + by * side, side, side};
      // The one texture serves all blocks, so the previous block's text has to be cleared first.
      block.ClearFBO(0, 0, 0, 0);
      if (!text->DrawText(&block, view)) return -1;
      if (block.GetPixelData(bottomFirst.data(), nullptr) != 0) return -1;
      // The texture reads back bottom row first; cells hold their top row first.
      for (int r = 0; r < side; ++r) std::memcpy(&topFirst[r * row], &bottomFirst[(side - 1 - r) * row], row);
      if (m_pDatabase->PasteImageDataToLayer(view.left, view.top, layerId, topFirst.data(), side, side, stroke) != 0) {
        return -1;
      }
    }
  }
  return 0;
}

// Only text can become paint. The same type makes a copy, a paint layer gives -2, and other
// combinations change nothing and return 0. The text layer stays in the stack, with the new layer
// directly above it.
int CPaintCanvas::Layer_Convert(int layerId, int type, int newLayerId, int stroke) {
  CVirtualLayer* source = GetLayerFromLayerID(layerId);
  if (!source) return -1;
  if (source->GetLayerType() == type) return Layer_Copy(layerId, newLayerId, stroke);
  if (source->GetLayerType() == QV_LAYER_PAINT) return -2;
  if (source->GetLayerType() != QV_LAYER_TEXT || type != QV_LAYER_PAINT) return 0;
  if (newLayerId == -1) {
    const int maxId = m_pDatabase->GetMaxLayerID();
    if (maxId < 0 || maxId + 1 >= kSelectionMaskLayerID) return -1;
    newLayerId = maxId + 1;
  }
  if (newLayerId < 0 || newLayerId >= kSelectionMaskLayerID || GetLayerFromLayerID(newLayerId)) return -1;
  CTextLayer* text = static_cast<CTextLayer*>(source);
  // Measured again so that the bounds match the present text and offset; empty text ends with -3
  // before anything is written.
  text->MeasureText();
  const DW_RECT bounds = text->GetBoundRect();
  if (bounds.width <= 0 || bounds.height <= 0) return -3;
  if (m_bRecordEvents) {
    if (!BeginAction()) return -1;
    if (stroke < 0) stroke = m_nCurStroke;  // a new conversion's cells belong to this action's stroke
    // The cells go into the database before the layer is made, so that the new layer finds them
    // there. Without recording they are expected to be stored already.
    if (PasteTextIntoLayer(text, bounds, newLayerId, stroke) != 0) return -1;
  }
  if (CVirtualLayer* active = GetActiveLayer()) active->SetActive(false);
  // The row's offset stays 0: the cells were pasted at the text's own document position.
  qv_layer_info row = NewLayerRow(newLayerId, QV_LAYER_PAINT, GetInsertValueForNewLayer(Layer_GetOrder(layerId) + 1));
  row.bVisible = source->bVisible();
  row.nMethod = source->GetMothodToCombine();
  m_pDatabase->UpdateOrCreateLayer(&row);
  InsertLayer(std::make_unique<CPaintLayer>(&row, m_rectView, m_pDatabase.get(), &MyNotifyRefreshCB, this, stroke));
  myeventinfo event = NewEvent(EVENT_LAYER_CONVERT);
  event.Para1 = layerId;
  event.Para2 = newLayerId;
  event.Para3 = QV_LAYER_PAINT;
  WriteEvent(event);
  // The cells took the current stroke number, so the next stroke needs a higher one.
  m_nCurStroke += 1;
  StartRefreshing(false);
  return 0;
}
