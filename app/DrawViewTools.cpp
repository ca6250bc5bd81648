// The drawing view's tool state, the touch tools (layer move, colour pick, and the routing to the canvas
// drag, the transform controller and the text tool) and its brush delegate operations.
#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "app/DrawView.h"
#include "editor/BrushConfig.h"
#include "editor/Bridges.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCSet.h"
#include "engine/platform/CCCommon.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/EAGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;

namespace app {

namespace {

// The plug-in the selection tool runs while it is the tool.
constexpr QV_PLUGIN_ID kSelectionPlugin = 2;
// The brush setting the view keeps instead of the brush.
constexpr int kKeptBrushSetting = 5;

CCTouch* AnyTouch(CCSet* touches) { return touches ? dynamic_cast<CCTouch*>(touches->anyObject()) : nullptr; }

// Whole document units of a move, truncated; the touch conversion's float noise (209.99998 for 210) must not
// cost the user a unit.
int WholeUnits(float v) { return static_cast<int>(v + (v < 0 ? -1e-3f : 1e-3f)); }

}  // namespace

DrawViewParent* DrawView::parentView() const { return dynamic_cast<DrawViewParent*>(getParent()); }

// ---- the tool state ----

void DrawView::setDauberyState(tagDauberyState state) {
  if (m_state == kDauberyStateSelection && m_hDocument) DWD_StopPlugin(m_hDocument, kSelectionPlugin);
  m_state = state;
  if (state == kDauberyStateTransform) {
    cbLayerswitched();
    return;
  }
  if (m_bTransformPending) {
    // The user decides first; the answer re-enters the tool (applyTransform).
    bridge::alertApplyTransform();
    return;
  }
  Transform_EnableShowController(false);
  if (!m_hDocument) return;
  switch (state) {
    case kDauberyStateSelection:
      DWD_RunPlugin(m_hDocument, kSelectionPlugin);
      break;
    case kDauberyStateLayerPos:
      cbLayerswitched();
      break;
    case kDauberyStateDraw:
    case kDauberyStateEraser:
      leaveTextLayer();
      break;
    case kDauberyStateText:
      m_activeLayerId = DWD_Layer_GetActive(m_hDocument);
      if (DWD_Layer_GetType(m_hDocument, m_activeLayerId) == QV_LAYER_TEXT) {
        getAndSetTextUIInfo(m_activeLayerId);
      } else {
        setTextBarInitialDrawingFormat();
      }
      break;
    case kDauberyStateImage:
      refreshImageFiltersBar();
      break;
    default:
      break;
  }
}

void DrawView::leaveTextLayer() {
  m_activeLayerId = DWD_Layer_GetActive(m_hDocument);
  if (DWD_Layer_GetType(m_hDocument, m_activeLayerId) != QV_LAYER_TEXT) return;
  m_activeLayerOrder = DWD_Layer_GetOrder(m_hDocument, m_activeLayerId);
  m_layerCount = DWD_Layer_GetCount(m_hDocument);
  for (int order = m_layerCount - 1; order >= 0; --order) {
    const int id = DWD_Layer_GetIDWithOrder(m_hDocument, order);
    if (DWD_Layer_GetType(m_hDocument, id) != QV_LAYER_PAINT) continue;
    DWD_Layer_SetActive(m_hDocument, id);
    m_activeLayerId = id;
    m_activeLayerOrder = order;
    return;
  }
}

void DrawView::cbLayerswitched() {
  if (!m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  const int type = DWD_Layer_GetType(m_hDocument, active);
  DrawViewParent* parent = parentView();
  if (m_state == kDauberyStateText) {
    if (type != QV_LAYER_TEXT) {
      if (parent) parent->toolBrush();
    } else {
      getAndSetTextUIInfo(active);
    }
  } else if (m_state == kDauberyStateTransform) {
    // A fresh frame around the new layer's content.
    Transform_EnableShowController(false);
    Transform_EnableShowController(true);
  } else if (m_state == kDauberyStateLayerPos) {
    LayerPos_refreshBarInfo(active);
  }
  // The calls above may have switched the tool.
  if (m_state == kDauberyStateImage) {
    refreshImageFiltersBar();
    return;
  }
  if ((m_state == kDauberyStateDraw || m_state == kDauberyStateEraser) && type == QV_LAYER_TEXT && parent) {
    parent->toolText();
  }
}

// ---- touches ----

void DrawView::ccTouchesBegan(CCSet* touches, CCEvent*) {
  // A touch on the canvas closes whatever pop-up panel is open, in every tool.
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationPopUpPanelDisappear");
  routeTouches(touches, 0);
}

void DrawView::ccTouchesMoved(CCSet* touches, CCEvent*) { routeTouches(touches, 1); }

void DrawView::ccTouchesEnded(CCSet* touches, CCEvent*) { routeTouches(touches, 2); }

void DrawView::routeTouches(CCSet* touches, int phase) {
  using Handler = void (DrawView::*)(CCSet*);
  static const Handler moving[] = {&DrawView::movingWithTouchBegan, &DrawView::movingWithTouchMoved,
                                   &DrawView::movingWithTouchEnded};
  static const Handler text[] = {&DrawView::textWithTouchBegan, &DrawView::textWithTouchMoved,
                                 &DrawView::textWithTouchEnded};
  static const Handler pick[] = {&DrawView::pickColorWithTouchBegan, &DrawView::pickColorWithTouchMoved,
                                 &DrawView::pickColorWithTouchEnded};
  const Handler* handlers = nullptr;
  switch (m_state) {
    case kDauberyStateLayerPos:
    case kDauberyStateTransform:
      handlers = moving;
      break;
    case kDauberyStateText:
      handlers = text;
      break;
    case kDauberyStatePickColor:
      handlers = pick;
      break;
    case kDauberyStateCanvasZoom:
      dragCanvas(touches, phase);
      return;
    default:
      return;
  }
  if (phase >= 0 && phase <= 2) (this->*handlers[phase])(touches);
}

// A lost touch ends what it started, so no move or drag is left half done.
void DrawView::ccTouchesCancelled(CCSet* touches, CCEvent* event) { ccTouchesEnded(touches, event); }

// ---- the layer move (and the transform controller's handles while it is shown) ----

void DrawView::movingWithTouchBegan(CCSet* touches) {
  CCTouch* touch = AnyTouch(touches);
  if (!touch || !m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  if (!DWD_Layer_IsVisible(m_hDocument, active)) {
    CCMessageBox("The curent Layer is hidden", "Please set the layer visible!");
    return;
  }
  const CCPoint p = convertTouchToNodeSpace(touch);
  if (m_bShowController) {
    Transform_TouchBegan(p);
    return;
  }
  m_bLayerMoving = true;
  m_moveStart = p;
  // The move is scaled by the view rectangle the document shows now, whatever changed it since.
  storeViewRect();
  if (!m_bAutoSelectLayer) return;
  qvpoint at{p.x, p.y};
  DWD_ConvertViewToLogical(m_hDocument, &at);
  // From the bottom up: the topmost layer under the touch ends active, unless the lowest one already was.
  const int count = DWD_Layer_GetCount(m_hDocument);
  for (int order = 0; order < count; ++order) {
    const int id = DWD_Layer_GetIDWithOrder(m_hDocument, order);
    int l = 0, t = 0, w = 0, h = 0;
    if (DWD_GetBoundRect(m_hDocument, id, &l, &t, &w, &h) < 0) continue;
    if (!(l < at.x && at.x < l + w && t < at.y && at.y < t + h)) continue;
    if (id == DWD_Layer_GetActive(m_hDocument)) break;
    DWD_Layer_SetActive(m_hDocument, id);
    m_activeLayerId = id;
    m_activeLayerOrder = order;
    cbLayerswitched();
  }
}

void DrawView::movingWithTouchMoved(CCSet* touches) { moveLayer(touches, 1); }

void DrawView::movingWithTouchEnded(CCSet* touches) { moveLayer(touches, 2); }

void DrawView::moveLayer(CCSet* touches, int phase) {
  CCTouch* touch = AnyTouch(touches);
  if (!touch || !m_hDocument) return;
  const CCPoint p = convertTouchToNodeSpace(touch);
  if (!m_bLayerMoving || m_nSelectedControlPoint != -1) {
    if (m_bShowController) {
      if (phase == 1) Transform_TouchMoved(p);
      else Transform_TouchEnded(p);
    }
    return;
  }
  const int active = DWD_Layer_GetActive(m_hDocument);
  const int dx = WholeUnits((p.x - m_moveStart.x) * m_viewRect[2] / displayWidth());
  const int dy = WholeUnits((p.y - m_moveStart.y) * m_viewRect[3] / displayHeight());
  // Screen y grows upwards, document y downwards.
  DWD_Layer_PreviewMovingOffset(m_hDocument, active, dx, -dy);
  if (phase != 2) return;
  int ox = 0, oy = 0;
  DWD_Layer_GetOffset(m_hDocument, active, &ox, &oy);
  DWD_Layer_SetOffset(m_hDocument, active, ox + dx, oy - dy);
  m_bLayerMoving = false;
  DWD_StartRefreshingActiveLayer(m_hDocument);
  DWD_WaitRefreshed2(m_hDocument);
}

// ---- the colour picker ----

void DrawView::pickColorWithTouchBegan(CCSet* touches) { pickColor(touches); }
void DrawView::pickColorWithTouchMoved(CCSet* touches) { pickColor(touches); }
void DrawView::pickColorWithTouchEnded(CCSet* touches) { pickColor(touches); }

void DrawView::pickColor(CCSet* touches) {
  CCTouch* touch = AnyTouch(touches);
  CCEGLView* glView = CCDirector::sharedDirector()->getOpenGLView();
  if (!touch || !glView) return;
  // From the engine's points to the framebuffer's pixels: the design scale and viewport origin, the
  // window's frame zoom, then the toolkit's scale (a HiDPI window has more pixels than points).
  EAGLView* window = EAGLView::sharedEGLView();
  const float zoom = window ? window->frameZoomFactor() : 1.0f;
  const int toolkitScale = window ? std::max(1, gtk_widget_get_scale_factor(window->canvas())) : 1;
  const float pixelsPerFramePoint = zoom * static_cast<float>(toolkitScale);
  const CCPoint at = touch->getLocation();
  const CCRect& viewport = glView->getViewPortRect();
  const float px = (at.x * glView->getScaleX() + viewport.origin.x) * pixelsPerFramePoint;
  const float py = (at.y * glView->getScaleY() + viewport.origin.y) * pixelsPerFramePoint;
  const CCSize frame = glView->getFrameSize();
  const int fbWidth = window ? window->pixelWidth() : static_cast<int>(frame.width * pixelsPerFramePoint);
  const int fbHeight = window ? window->pixelHeight() : static_cast<int>(frame.height * pixelsPerFramePoint);
  if (fbWidth < 3 || fbHeight < 3) return;
  // The 3 x 3 block centred on the touch, kept inside the framebuffer at its edges.
  const int x0 = std::clamp(static_cast<int>(px - 1), 0, fbWidth - 3);
  const int y0 = std::clamp(static_cast<int>(py - 1), 0, fbHeight - 3);

  unsigned char pixels[36] = {};
  if (m_guard.lock) m_guard.lock(m_guard.context);
  GLint previousRead = 0, previousAlignment = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
  glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
  // The window's pixels are in the view's own framebuffer, never in framebuffer 0.
  if (window && window->defaultFramebuffer() != 0) glBindFramebuffer(GL_READ_FRAMEBUFFER, window->defaultFramebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x0, y0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
  if (m_guard.unlock) m_guard.unlock(m_guard.context);

  int red = 0, green = 0, blue = 0;
  for (int i = 0; i < 9; ++i) {
    red += pixels[i * 4];
    green += pixels[i * 4 + 1];
    blue += pixels[i * 4 + 2];
  }
  if (DrawViewParent* parent = parentView()) parent->setColor(red / 9, green / 9, blue / 9);
}

void DrawView::onPickColor() { CCLog("pick color"); }

// ---- the brush delegate ----

void DrawView::setBrush(const char* name) {
  if (!name || !m_hDocument) return;
  const std::string entry = std::string(name) + ".bru";
  DWD_DestroyBursh(m_hDocument, m_pBrush);
  // A name the package does not hold leaves no brush; the brush calls take that as they take any brush.
  m_pBrush = DWD_CreateBrushFromPackage(m_hDocument, entry.c_str());
  if (!m_pBrush) return;
  BrushConfig* config = BrushConfig::sharedBrushConfig();
  if (config->doesHaveRecord(name)) return;
  config->recordBrushParam(name, DWD_GetBrushParam(m_hDocument, m_pBrush, 3), DWD_GetBrushParam(m_hDocument, m_pBrush, 0),
                           m_brushProperty5, DWD_GetBrushParam(m_hDocument, m_pBrush, 4));
}

void DrawView::setBrushProperty(int setting, float value) {
  if (setting == kKeptBrushSetting) {
    m_brushProperty5 = value;
    return;
  }
  if (m_hDocument) DWD_SetBrushParam(m_hDocument, m_pBrush, setting, value);
}

}  // namespace app
