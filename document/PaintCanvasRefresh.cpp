// The layer refresh (layers reload their visible cells on their own threads; the canvas draws them into the
// below, active and above textures frame by frame), the composite, the view move and the display.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "document/ClampedRect.h"
#include "document/DisplayTexture.h"
#include "document/GLDrawing.h"
#include "document/MovingBackgroundTexture.h"
#include "document/PaintCanvas.h"
#include "document/PaintLayer.h"
#include "document/Texture2D.h"
#include "document/VirtualLayer.h"
#include "engine/scene/CCDirector.h"

int CPaintCanvas::MyNotifyRefreshCB(int layerId, int a, int b, void* canvas) {
  return canvas ? static_cast<CPaintCanvas*>(canvas)->NotifyRefreshCB(layerId, a, b) : 0;
}

int CPaintCanvas::NotifyRefreshCB(int, int a, int b) {
  if (std::this_thread::get_id() == m_ownerThread) {
    if (m_pfnNotify) m_pfnNotify(a, b);
    return 0;
  }
  // A refresh thread: the application hears of it on the canvas's thread, and a waiting refresh wakes.
  {
    std::lock_guard<std::mutex> lock(m_refreshMutex);
    m_queuedNotices.emplace_back(a, b);
    ++m_nRefreshReports;
  }
  m_refreshCond.notify_all();
  return 0;
}

void CPaintCanvas::DeliverQueuedNotices() {
  std::vector<std::pair<int, int>> notices;
  {
    std::lock_guard<std::mutex> lock(m_refreshMutex);
    notices.swap(m_queuedNotices);
  }
  if (!m_pfnNotify) return;
  for (const auto& notice : notices) m_pfnNotify(notice.first, notice.second);
}

void CPaintCanvas::CopyOnto(CDisplayTexture* target, CDisplayTexture* source, float x, float y,
                            QVAffineTransform* transform) {
  target->UpdateTextureToFBOInRect(source, x, y, static_cast<float>(source->GetValidWidth()),
                                   static_cast<float>(source->GetValidHeight()), 1.0f, 1.0f, true, transform);
  source->SetImageFilter(nullptr, 1.0f);
}

int CPaintCanvas::StartRefreshing(bool activeOnly) {
  if (!m_bOpen || !m_pActiveTexture) return -1;
  // On a view moved since the layers last loaded, every position texture holds the old place: all reload.
  if (m_nRefreshStatus == CANVAS_VIEW_MOVED) activeOnly = false;
  // The active layer alone reloads over the others as they stand: a refresh under way finishes first. Its
  // completion drops the composite, so the composite is made after that.
  const bool underWay = m_nRefreshStatus == CANVAS_REFRESHING || m_nRefreshStatus == CANVAS_ACTIVE_DONE;
  if (activeOnly && underWay) WaitRefreshedOnly();
  // What is on screen stays shown from the composite until this refresh completes.
  if (m_nRefreshStatus == CANVAS_REFRESHED) EnsureComposite();
  // The layers read their cells from here on, strokes so far included.
  m_cellsStrokedDuringRefresh.clear();
  if (!activeOnly) {
    // A refresh under way (its active layer done or not) stops loading the old view before the new one starts.
    if (m_nRefreshStatus == CANVAS_REFRESHING || m_nRefreshStatus == CANVAS_ACTIVE_DONE) CancelRefreshing();
    m_nRefreshStatus = CANVAS_REFRESHING;
    m_pActiveTexture->ClearFBO(0, 0, 0, 0);
    ClearIfMade(m_pAboveTexture);
    ClearIfMade(m_pBelowTexture);
    m_bBelowDrawn = m_bAboveDrawn = false;
    for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetNeedRefresh();
    m_nLastLayer = -1;
    if (!m_vectorPaintLayer.empty()) m_vectorPaintLayer.front()->StartRefresh(true);
  } else {
    m_nRefreshStatus = CANVAS_REFRESHING;
    m_pActiveTexture->ClearFBO(0, 0, 0, 0);
    if (CVirtualLayer* active = GetRealActiveLayer()) {
      // The layers below it stand loaded: its completion follows them in order.
      m_nLastLayer = Layer_GetOrder(active->GetLayerID()) - 1;
      active->SetNeedRefresh();
      active->StartRefresh(true);
    }
  }
  // Nothing to load (no layer, or none active): the refresh completes at once.
  if (!GetRealActiveLayer()) CompleteRefresh();
  return 0;
}

int CPaintCanvas::ContinueRefresh() {
  DeliverQueuedNotices();
  if (m_nRefreshStatus == CANVAS_REFRESHED || m_nRefreshStatus == CANVAS_VIEW_MOVED) return 0;
  CVirtualLayer* active = GetRealActiveLayer();
  if (!active) {
    CompleteRefresh();
    return 0;
  }
  // Held for the stroke's end (see below): nothing to draw, and the scratch texture the stroke goes through is
  // not cleared for nothing.
  const bool held = m_bInStroke && !m_bWaitingForRefresh;
  if (held && AllLayersLoaded()) return 0;
  const int a = Layer_GetOrder(active->GetLayerID());
  const int count = static_cast<int>(m_vectorPaintLayer.size());
  // A frame draws the cells that arrived within its budget; the scratch texture is cleared and copied only for
  // a layer that drew into it (others would copy nothing at the cost of two full-texture passes).
  RefreshFrameBudget budget;
  // A wait for the refresh draws everything that arrived: the threads wait for the queue to be taken, and
  // nothing would wake the wait for cells left undrawn.
  budget.deadline = m_bWaitingForRefresh ? std::chrono::steady_clock::time_point::max()
                                         : std::chrono::steady_clock::now() + m_refreshFrameBudget;
  bool scratchClean = false;
  for (int i = 0; i < count; ++i) {
    CVirtualLayer* layer = m_vectorPaintLayer[i];
    CDisplayTexture* target = i < a ? Below() : i > a ? Above() : m_pActiveTexture.get();
    // Cells carry their layer's filter and opacity: they go straight into the position texture. A layer that
    // leaves its filter to the copy is drawn into the scratch texture first.
    const bool direct = layer->DrawsCellsWithTheirFilter();
    if (!direct && !scratchClean) {
      Scratch()->ClearFBO(0, 0, 0, 0);
      scratchClean = true;
    }
    const int drawnBefore = budget.drawn;
    const int r = layer->UpdateInfoToTextureWithin(direct ? target : Scratch(), budget);
    if (budget.drawn != drawnBefore) {
      if (!direct) {
        CopyOnto(target, Scratch());
        scratchClean = false;
      }
      if (i < a) m_bBelowDrawn = true;
      if (i > a) m_bAboveDrawn = true;
    }
    if (i == a && r == LAYER_REFRESH_COMPLETED) m_nRefreshStatus = CANVAS_ACTIVE_DONE;
    if (r == LAYER_REFRESH_COMPLETED) {
      if (i > 0 && i != m_nLastLayer + 1) std::printf("its not continuous refresh error!\n");
      m_nLastLayer = i;
      for (int j = i + 1; j < count; ++j) {
        if (m_vectorPaintLayer[j]->GetStatus() == LAYER_NEEDS_REFRESH) {
          m_vectorPaintLayer[j]->StartRefresh(true);
          break;
        }
      }
      continue;
    }
    if (r == LAYER_ALREADY_REFRESHED) continue;
    DeliverQueuedNotices();
    return 0;
  }
  if (!AllLayersLoaded()) return 0;
  // The completion's frame draws the whole view (a large screen's motions queue behind it for a tenth of a
  // second and more) and changes nothing the stroke needs: its points show on the snapshot. It waits for the
  // first frame after the stroke; a wait for the refresh does not.
  if (held) return 0;
  CompleteRefresh();
  DeliverQueuedNotices();
  return 0;
}

bool CPaintCanvas::AllLayersLoaded() const {
  for (CVirtualLayer* layer : m_vectorPaintLayer) {
    if (layer->GetStatus() != LAYER_REFRESHED) return false;
  }
  return true;
}

bool CPaintCanvas::Drawn(CDisplayTexture* part) const {
  if (!part) return false;
  if (part == m_pBelowTexture.get()) return m_bBelowDrawn;
  if (part == m_pAboveTexture.get()) return m_bAboveDrawn;
  return true;
}

void CPaintCanvas::CompleteRefresh() {
  m_rectShown = m_rectView;
  m_nRefreshStatus = CANVAS_REFRESHED;
  // The frames from here show the position textures, no longer the snapshot the stroke went onto.
  DrawCellsStrokedDuringRefresh();
  if (m_pfnNotify) m_pfnNotify(1, 0);
  // The composite of the three is made when it is first needed (the next refresh or a look at it), not in
  // this frame, which already draws the three.
  m_bCompositeStale = true;
  // At rest a frame draws only the position textures that hold something; the others, each as large as the
  // view, go and are made again when next needed.
  m_pCompositeTexture.reset();
  m_pScratchTexture.reset();
  if (!m_bBelowDrawn) m_pBelowTexture.reset();
  if (!m_bAboveDrawn) m_pAboveTexture.reset();
}

void CPaintCanvas::DrawCellsStrokedDuringRefresh() {
  std::map<int, std::set<STROKE_POSXY, stroke_posxy_cmp>> cells;
  cells.swap(m_cellsStrokedDuringRefresh);
  for (const auto& [layerId, positions] : cells) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerId);
    if (!layer) continue;  // deleted since
    // The layer's cells as they are now replace what the refresh drew of them, older or nothing.
    for (const STROKE_POSXY& pos : positions) {
      static_cast<CPaintLayer*>(layer)->UpdateCellToDisplay(m_pActiveTexture.get(), pos.x, pos.y, false);
    }
  }
}

void CPaintCanvas::EnsureComposite() {
  if (!m_bCompositeStale || !m_pActiveTexture) return;
  m_bCompositeStale = false;
  ClearIfMade(m_pCompositeTexture);
  for (CDisplayTexture* part : {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get()}) {
    if (Drawn(part)) CopyOnto(Composite(), part);
  }
}

CDisplayTexture* CPaintCanvas::GetCompositeTexture() {
  EnsureComposite();
  return Composite();
}

int CPaintCanvas::CancelRefreshing() {
  for (CVirtualLayer* layer : m_vectorPaintLayer) layer->CancelRefreshing();
  return 0;
}

int CPaintCanvas::WaitRefreshedOnly() {
  struct Waiting {
    bool& flag;
    explicit Waiting(bool& f) : flag(f) { flag = true; }
    ~Waiting() { flag = false; }
  } waiting(m_bWaitingForRefresh);
  while (m_nRefreshStatus != CANVAS_REFRESHED) {
    unsigned long reports;
    {
      std::lock_guard<std::mutex> lock(m_refreshMutex);
      reports = m_nRefreshReports;
    }
    const int before = m_nRefreshStatus;
    ContinueRefresh();
    if (m_nRefreshStatus == CANVAS_REFRESHED) break;
    if (m_nRefreshStatus == CANVAS_VIEW_MOVED) return -1;
    // A layer still loading reports when its batch waits or its cells are all queued: sleep until then.
    bool running = false;
    for (CVirtualLayer* layer : m_vectorPaintLayer) running = running || layer->GetStatus() == LAYER_REFRESH_STARTED;
    if (!running) {
      if (m_nRefreshStatus == before) return -1;  // no layer can progress
      continue;
    }
    std::unique_lock<std::mutex> lock(m_refreshMutex);
    m_refreshCond.wait_for(lock, std::chrono::milliseconds(200), [&] { return m_nRefreshReports != reports; });
  }
  return 0;
}

int CPaintCanvas::WaitRefreshed(CDisplayTexture* target) {
  if (!target) target = m_pActiveTexture.get();
  for (CVirtualLayer* layer : m_vectorPaintLayer) {
    if (!layer->bVisible() || layer->GetLayerType() == QV_LAYER_SELECTION) continue;
    layer->SetNeedRefresh();
    layer->StartRefresh(true);
    Scratch()->ClearFBO(0, 0, 0, 0);
    layer->WaitForRefreshed(Scratch());
    CopyOnto(target, Scratch());
  }
  return 0;
}

int CPaintCanvas::RefreshFrameBuffer() {
  if (m_pfnNotify) m_pfnNotify(1, 0);
  return 0;
}

DW_RECT CPaintCanvas::GetPos() { return GetViewRect().Whole(); }

DW_VIEW_RECT CPaintCanvas::GetViewRect() {
  std::shared_lock<std::shared_mutex> stack(m_layersLock);
  return m_rectView;
}

void CPaintCanvas::ActivePreview(CVirtualLayer* layer, int* dx, int* dy, QVAffineTransform* t, bool* hasTransform) {
  *dx = *dy = 0;
  *hasTransform = false;
  if (!layer) return;
  int px = 0, py = 0;
  if (layer->GetPreviewMovingOffset(px, py) == 0 && m_rectShown.width > 0 && m_rectShown.height > 0) {
    *dx = static_cast<int>(px * m_nCanvasWidth / m_rectShown.width);
    *dy = static_cast<int>(py * m_nCanvasHeight / m_rectShown.height);
  }
  QVAffineTransform m;
  if (layer->GetPreviewMovingTransform(m) == 0) {
    *t = QVAffineTransformConcat(QVAffineTransformConcat(TransformConvertViewToLogical(true), m),
                                 TransformConvertLogicalToView(true));
    *hasTransform = true;
  }
}

void CPaintCanvas::SnapshotToComposite() {
  m_bCompositeStale = false;
  // The view moves: every position texture is cleared and drawn again. The below texture, which already holds
  // the lower layers, becomes the snapshot: the layers above are copied onto it and it trades places with the
  // composite. That saves clearing the composite and one full copy in the frame that follows the pan.
  if (!m_bBelowDrawn) ClearIfMade(m_pBelowTexture);
  int dx = 0, dy = 0;
  bool hasTransform = false;
  QVAffineTransform t{};
  ActivePreview(GetRealActiveLayer(), &dx, &dy, &t, &hasTransform);
  CopyOnto(Below(), m_pActiveTexture.get(), static_cast<float>(dx), static_cast<float>(dy),
           hasTransform ? &t : nullptr);
  if (m_bAboveDrawn) CopyOnto(Below(), m_pAboveTexture.get());
  std::swap(m_pBelowTexture, m_pCompositeTexture);
  m_bBelowDrawn = false;  // it holds the old composite until the refresh clears it
}

int CPaintCanvas::MoivingToPos(DW_VIEW_RECT rect) {
  if (!m_bOpen || rect.width <= 0 || rect.height <= 0) return -1;
  if (m_nRefreshStatus == CANVAS_REFRESHED) SnapshotToComposite();
  const int before = m_nRefreshStatus;
  m_nRefreshStatus = CANVAS_VIEW_MOVED;
  // A refresh under way, its active layer done or not, stops loading the old view.
  if (before == CANVAS_REFRESHING || before == CANVAS_ACTIVE_DONE) CancelRefreshing();
  {
    std::unique_lock<std::shared_mutex> stack(m_layersLock);
    m_rectView = rect;
  }
  for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetViewPos(rect);
  if (m_pMovingBackgroundTexture) m_pMovingBackgroundTexture->SetRectMovingTo(rect.Whole());
  return 0;
}

namespace {

DW_VIEW_RECT ScaledAboutCentre(const DW_VIEW_RECT& r, double sx, double sy) {
  const double cx = r.left + r.width / 2, cy = r.top + r.height / 2;
  return DW_VIEW_RECT{cx - r.width * sx / 2, cy - r.height * sy / 2, r.width * sx, r.height * sy};
}

}  // namespace

int CPaintCanvas::SetDisplaySize(int width, int height) {
  if (!m_bOpen || !m_pActiveTexture) return -1;
  if (width == m_nCanvasWidth && height == m_nCanvasHeight) return 0;
  if (m_bInStroke) return -2;
  if (!IsUsableFrameBufferSize(width, height)) return -1;
  // The new active texture is made first: GL may refuse it (memory), and then the canvas stays as it was.
  auto active = std::make_unique<CDisplayTexture>(width, height);
  if (!active->IsValid()) return -1;
  const double sx = static_cast<double>(width) / m_nCanvasWidth, sy = static_cast<double>(height) / m_nCanvasHeight;
  const DW_VIEW_RECT view = ScaledAboutCentre(m_rectView, sx, sy);
  if (m_pMovingBackgroundTexture && m_pMovingBackgroundTexture->Resize(width, height, view.Whole()) != 0) return -1;
  // What is on screen now is shown at its size, centred, until the refresh completes: the composite keeps its
  // old size and is placed in the middle of the new view. The shown rectangle grows with the view, and around
  // the old picture nothing is drawn. No texture of the new size is made and filled for it: at full screen each
  // costs tens of milliseconds in the frame that first shows the new size.
  std::unique_ptr<CDisplayTexture> composite;
  if (m_nRefreshStatus == CANVAS_REFRESHED) {
    // The lowest texture drawn takes the ones above it and becomes the composite, as on a pan.
    std::unique_ptr<CDisplayTexture>* base = m_bBelowDrawn ? &m_pBelowTexture : &m_pActiveTexture;
    if (base != &m_pActiveTexture) CopyOnto(base->get(), m_pActiveTexture.get());
    if (m_bAboveDrawn) CopyOnto(base->get(), m_pAboveTexture.get());
    composite = std::move(*base);
  } else {
    composite = std::move(m_pCompositeTexture);
  }
  const int before = m_nRefreshStatus;
  m_nRefreshStatus = CANVAS_VIEW_MOVED;
  if (before == CANVAS_REFRESHING || before == CANVAS_ACTIVE_DONE) CancelRefreshing();
  m_pActiveTexture = std::move(active);
  m_pCompositeTexture = std::move(composite);
  // The others are made at the new size when next used.
  m_pBelowTexture.reset();
  m_pAboveTexture.reset();
  m_pScratchTexture.reset();
  m_bBelowDrawn = m_bAboveDrawn = false;
  m_bCompositeStale = false;
  m_rectShown = ScaledAboutCentre(m_rectShown, sx, sy);
  {
    std::unique_lock<std::shared_mutex> stack(m_layersLock);
    m_nCanvasWidth = width;
    m_nCanvasHeight = height;
    m_rectView = view;
  }
  for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetViewPos(view);
  return 0;
}

void CPaintCanvas::Display2(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) {
  if (!m_bOpen) return;
  const float W = static_cast<float>(m_pActiveTexture->GetValidWidth());
  const float H = static_cast<float>(m_pActiveTexture->GetValidHeight());
  if (!GetActiveLayer() || W <= 0 || H <= 0) return;
  if (m_pMovingBackgroundTexture) m_pMovingBackgroundTexture->Display2(p0, p1, p2, p3);
  const float x = p2.x, y = p2.y, w = p3.x - p2.x, h = p3.y - p2.y;
  const float s0 = p0.x / W, s1 = p1.x / W, t0 = p0.y / H, t1 = p1.y / H;
  if (m_nRefreshStatus == CANVAS_REFRESHED) {
    // A position texture nothing was drawn into is not drawn: a full-view pass costs milliseconds.
    if (m_bBelowDrawn) m_pBelowTexture->Draw(x, y, w, h, s0, s1, t0, t1, nullptr);
    int dx = 0, dy = 0;
    bool hasTransform = false;
    QVAffineTransform t{};
    ActivePreview(GetRealActiveLayer(), &dx, &dy, &t, &hasTransform);
    if (hasTransform) {
      // The preview maps display-texture pixels; this quad's corners are view points, the texture's pixels
      // moved by the centring offset: the map is taken there and back, so the preview lies where the frame
      // and the applied layer do.
      const qvpoint o = CTexture2D::ScreenViewToCanvasView(m_nCanvasWidth, m_nCanvasHeight);
      t = QVAffineTransformConcat(QVAffineTransformConcat(QVAffineTransformMake(1, 0, 0, 1, -o.x, -o.y), t),
                                  QVAffineTransformMake(1, 0, 0, 1, o.x, o.y));
    }
    m_pActiveTexture->Draw(static_cast<float>(static_cast<int>(x) + dx), static_cast<float>(static_cast<int>(y) + dy),
                           w, h, s0, s1, t0, t1, hasTransform ? &t : nullptr);
    m_activeShown = {!hasTransform, static_cast<float>(static_cast<int>(x) + dx),
                     static_cast<float>(static_cast<int>(y) + dy), w, h, p0.x, p0.y, p1.x, p1.y};
    m_snapshotShown.known = false;
    if (m_bAboveDrawn) m_pAboveTexture->Draw(x, y, w, h, s0, s1, t0, t1, nullptr);
    m_TempSignManager.Show(TransformConvertLogicalToView(false));
    return;
  }
  m_activeShown.known = false;
  m_snapshotShown.known = false;
  DW_RECT placed;
  if (!SnapshotPlacement(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h), &placed))
    return;
  const float cw = m_pCompositeTexture ? static_cast<float>(m_pCompositeTexture->GetValidWidth()) : W;
  const float ch = m_pCompositeTexture ? static_cast<float>(m_pCompositeTexture->GetValidHeight()) : H;
  m_snapshotShown = {true, static_cast<float>(placed.left), static_cast<float>(placed.top),
                     static_cast<float>(placed.width), static_cast<float>(placed.height), 0, 0, cw, ch};
  // A composite never made was never composed: the snapshot is empty.
  if (m_pCompositeTexture) {
    m_pCompositeTexture->Draw(static_cast<float>(placed.left), static_cast<float>(placed.top),
                              static_cast<float>(placed.width), static_cast<float>(placed.height), 0, 1, 0, 1,
                              nullptr);
  }
  m_TempSignManager.Show(TransformConvertLogicalToView(false));
}

bool CPaintCanvas::PlacedOnView(const ActivePlacement& a, const float rect[4], float out[4]) {
  if (!a.known || a.u1 <= a.u0 || a.v1 <= a.v0 || a.w <= 0 || a.h <= 0) return false;
  const float sx = a.w / (a.u1 - a.u0), sy = a.h / (a.v1 - a.v0);
  // One texel and two points around: a texel's filtering reaches its neighbours.
  const float mx = sx + 2, my = sy + 2;
  const float left = a.x + (rect[0] - a.u0) * sx - mx, top = a.y + (rect[1] - a.v0) * sy - my;
  const float width = rect[2] * sx + 2 * mx, height = rect[3] * sy + 2 * my;
  const float viewHeight = stage2d::CCDirector::sharedDirector()->getVisibleSize().height;
  out[0] = left;
  out[1] = viewHeight - top - height;
  out[2] = width;
  out[3] = height;
  return true;
}

bool CPaintCanvas::SnapshotPlacement(int x, int y, int w, int h, DW_RECT* placed) {
  const DW_VIEW_RECT& R = m_rectShown;
  const DW_VIEW_RECT& V = m_rectView;
  if (V.width <= 0 || V.height <= 0) return false;
  const double W = m_pActiveTexture->GetValidWidth(), H = m_pActiveTexture->GetValidHeight();
  // The shown rectangle scaled by the zoom and shifted by the pan to where it lies in the requested view.
  const long long width = std::llround(R.width * W / V.width);
  const long long height = std::llround(R.height * H / V.height);
  const long long offsetX = std::llround((R.left + R.width / 2 - V.left - V.width / 2) * W / V.width);
  const long long offsetY = std::llround((R.top + R.height / 2 - V.top - V.height / 2) * H / V.height);
  *placed = DW_RECT{static_cast<int>(offsetX + x - width / 2 + w / 2), static_cast<int>(offsetY + y - height / 2 + h / 2),
                    static_cast<int>(width), static_cast<int>(height)};
  // A composite kept from before a new display size holds the middle of what a composite of the size would.
  const double cw = m_pCompositeTexture ? m_pCompositeTexture->GetValidWidth() : W;
  const double ch = m_pCompositeTexture ? m_pCompositeTexture->GetValidHeight() : H;
  if (cw != W || ch != H) {
    const double kx = placed->width / W, ky = placed->height / H;
    *placed = DW_RECT{placed->left + static_cast<int>(std::llround((W - cw) / 2 * kx)),
                      placed->top + static_cast<int>(std::llround((H - ch) / 2 * ky)),
                      static_cast<int>(std::llround(cw * kx)), static_cast<int>(std::llround(ch * ky))};
  }
  return true;
}

void CPaintCanvas::CopyOntoSnapshot(CDisplayTexture* source, const float* part, float* onSnapshot) {
  const DW_VIEW_RECT& R = m_rectShown;
  const DW_VIEW_RECT& V = m_rectView;
  // The inverse of SnapshotPlacement: the snapshot is shown scaled by R/V about the view's middle and moved by
  // the distance between the two middles. Without a shown or requested view the snapshot is the view.
  double x = 0, y = 0, kx = 1, ky = 1;
  if (R.width > 0 && R.height > 0 && V.width > 0 && V.height > 0) {
    const double W = m_pActiveTexture->GetValidWidth(), H = m_pActiveTexture->GetValidHeight();
    kx = V.width / R.width, ky = V.height / R.height;
    x = W * (1 - kx) / 2 - (R.left + R.width / 2 - V.left - V.width / 2) * W / R.width;
    y = H * (1 - ky) / 2 - (R.top + R.height / 2 - V.top - V.height / 2) * H / R.height;
  }
  const float whole[4] = {0, 0, static_cast<float>(source->GetValidWidth()), static_cast<float>(source->GetValidHeight())};
  const float* from = part ? part : whole;
  // A composite kept from before a new display size holds the middle of what one of the size would.
  CDisplayTexture* snapshot = Composite();
  x -= (m_pActiveTexture->GetValidWidth() - snapshot->GetValidWidth()) / 2.0;
  y -= (m_pActiveTexture->GetValidHeight() - snapshot->GetValidHeight()) / 2.0;
  const float to[4] = {static_cast<float>(x + from[0] * kx), static_cast<float>(y + from[1] * ky),
                       static_cast<float>(from[2] * kx), static_cast<float>(from[3] * ky)};
  if (part) {
    Composite()->UpdateTextureToFBOFromRect(source, from, to[0], to[1], to[2], to[3]);
  } else {
    Composite()->UpdateTextureToFBOInRect(source, to[0], to[1], to[2], to[3], 1.0f, 1.0f, true, nullptr);
  }
  source->SetImageFilter(nullptr, 1.0f);
  if (onSnapshot) std::copy(to, to + 4, onSnapshot);
}

int CPaintCanvas::Display(int x, int y, int w, int h) {
  if (!m_bOpen || !GetActiveLayer()) return -1;
  const int W = m_pActiveTexture->GetValidWidth(), H = m_pActiveTexture->GetValidHeight();
  if (m_pMovingBackgroundTexture) m_pMovingBackgroundTexture->Display(x, y, w, h);
  // The textures at their full size, centred in the rectangle.
  const float left = static_cast<float>(w / 2 + x - W / 2), top = static_cast<float>(h / 2 + y - H / 2);
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  if (m_nRefreshStatus == CANVAS_REFRESHED) {
    for (CDisplayTexture* part : {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get()}) {
      if (Drawn(part)) part->Draw(left, top, fw, fh, 0, 1, 0, 1, nullptr);
    }
    return 0;
  }
  DW_RECT placed;
  if (m_pCompositeTexture && SnapshotPlacement(x, y, w, h, &placed)) {
    m_pCompositeTexture->Draw(static_cast<float>(placed.left), static_cast<float>(placed.top),
                              static_cast<float>(placed.width), static_cast<float>(placed.height), 0, 1, 0, 1, nullptr);
  }
  if (m_pScratchTexture) m_pScratchTexture->Draw(left, top, fw, fh, 0, 1, 0, 1, nullptr);
  return 0;
}

void CPaintCanvas::GetPosCellCenter(int& cx, int& cy) {
  const DW_RECT view = m_rectView.Whole();
  cx = (view.left + view.width / 2) / kCellSide;
  cy = (view.top + view.height / 2) / kCellSide;
}

// ---- view ----

QVAffineTransform CPaintCanvas::TransformConvertLogicalToView(bool noOffset) {
  const DW_VIEW_RECT& R = m_rectShown;
  const double W = m_nCanvasWidth, H = m_nCanvasHeight;
  QVAffineTransform m = QVAffineTransformMake(static_cast<float>(W / R.width), 0, 0, static_cast<float>(-H / R.height),
                                              static_cast<float>(-W * R.left / R.width),
                                              static_cast<float>(R.top * H / R.height + H));
  if (noOffset) return m;
  const qvpoint offset = CTexture2D::ScreenViewToCanvasView(m_nCanvasWidth, m_nCanvasHeight);
  return QVAffineTransformConcat(m, QVAffineTransformMake(1, 0, 0, 1, offset.x, offset.y));
}

QVAffineTransform CPaintCanvas::TransformConvertViewToLogical(bool noOffset) {
  const QVAffineTransform inverse = QVAffineTransformInvert(TransformConvertLogicalToView(true));
  if (noOffset) return inverse;
  const qvpoint offset = CTexture2D::ScreenViewToCanvasView(m_nCanvasWidth, m_nCanvasHeight);
  return QVAffineTransformConcat(QVAffineTransformMake(1, 0, 0, 1, -offset.x, -offset.y), inverse);
}

int CPaintCanvas::ConvertLogicalToView(qvpoint* p) {
  if (!p || m_rectShown.width <= 0 || m_rectShown.height <= 0) return -1;
  *p = QVPointApplyAffineTransform(*p, TransformConvertLogicalToView(false));
  return 0;
}

int CPaintCanvas::ConvertViewToLogical(qvpoint* p) {
  if (!p || m_rectShown.width <= 0 || m_rectShown.height <= 0) return -1;
  *p = QVPointApplyAffineTransform(*p, TransformConvertViewToLogical(false));
  return 0;
}

void CPaintCanvas::SetContorllerPoints(bool show, qvpoint* corners, qvpoint* centre, int selected) {
  m_TempSignManager.SetContorllerPoints(show, corners, centre, selected);
}

DW_RECT CPaintCanvas::GetBoundRect(int layerId) {
  std::shared_lock<std::shared_mutex> stack(m_layersLock);
  if (layerId != -1) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerId);
    return layer ? layer->GetBoundRect() : DW_RECT{0, 0, 0, 0};
  }
  bool any = false;
  // 64 bits: layers far apart span more than an int (or a float's exact integers) holds.
  long long left = 0, top = 0, right = 0, bottom = 0;
  for (CVirtualLayer* layer : m_vectorPaintLayer) {
    const DW_RECT r = layer->GetBoundRect();
    const long long l = r.left, t = r.top, rr = l + r.width, bb = t + r.height;
    if (!any) {
      left = l, top = t, right = rr, bottom = bb;
      any = true;
    } else {
      left = std::min(left, l), top = std::min(top, t), right = std::max(right, rr), bottom = std::max(bottom, bb);
    }
  }
  return ClampedRect(left, top, right - left, bottom - top);
}
