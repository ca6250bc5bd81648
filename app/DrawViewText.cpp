// Text layers of the drawing view: the Text tool's touches (pick a text layer, drag its path, or place the
// caret for a new text), the text the user types, and the dictionaries that keep the text bar, the text
// features panel and the path panel showing the active text layer.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DrawView.h"
#include "engine/foundation/CCBool.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCSet.h"
#include "engine/foundation/CCString.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;

namespace app {

namespace {

void Post(const char* name, CCObject* object) {
  CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

CCSize VisibleSize() { return CCDirector::sharedDirector()->getVisibleSize(); }

// Between the view's top-down units (y from the top of the visible area) and document coordinates, for the
// view rectangle (l, t, w, h): the centre of the visible area shows the centre of the rectangle, and one view
// unit shows w / dw document units across (dw x dh: the display textures' size).
struct ViewMapping {
  float cx, cy, w, h, vw, vh, dw, dh;

  ViewMapping(const float rect[4], const CCSize& visible, float displayWidth, float displayHeight)
      : cx(std::trunc(rect[0] + rect[2] / 2)),
        cy(std::trunc(rect[1] + rect[3] / 2)),
        w(rect[2]),
        h(rect[3]),
        vw(visible.width),
        vh(visible.height),
        dw(displayWidth),
        dh(displayHeight) {}

  bool usable() const { return w > 0 && h > 0; }
  float documentX(float sx) const { return cx + (sx - vw / 2) * w / dw; }
  float documentY(float sy) const { return cy + (sy - vh / 2) * h / dh; }
  float viewX(float x) const { return (x - cx) * dw / w + vw / 2; }
  float viewY(float y) const { return (y - cy) * dh / h + vh / 2; }
};

float* PathX(DRAWING_TEXT_FORMAT& f, int i) {
  float* xs[] = {&f.BPx0, &f.BPx1, &f.BPx2, &f.BPx3};
  return xs[i];
}
float* PathY(DRAWING_TEXT_FORMAT& f, int i) {
  float* ys[] = {&f.BPy0, &f.BPy1, &f.BPy2, &f.BPy3};
  return ys[i];
}

void MovePath(DRAWING_TEXT_FORMAT& f, float dx, float dy) {
  for (int i = 0; i < 4; ++i) {
    *PathX(f, i) += dx;
    *PathY(f, i) += dy;
  }
}

int Byte(unsigned int packed, int index) { return static_cast<int>((packed >> (8 * index)) & 0xFF); }

void PostGeneralFormat(const DRAWING_TEXT_FORMAT& f) {
  CCDictionary* dict = CCDictionary::create();
  dict->setObject(CCInteger::create(Byte(f.FontColor, 2)), "fontBlue");
  dict->setObject(CCInteger::create(Byte(f.FontColor, 1)), "fontGreen");
  dict->setObject(CCInteger::create(Byte(f.FontColor, 0)), "fontRed");
  dict->setObject(CCInteger::create(Byte(f.EdgeColor, 0)), "edgeRed");
  dict->setObject(CCInteger::create(Byte(f.EdgeColor, 1)), "edgeGreen");
  dict->setObject(CCInteger::create(Byte(f.EdgeColor, 2)), "edgeBlue");
  dict->setObject(CCInteger::create(f.Align), "aglinment");
  dict->setObject(CCFloat::create(f.Spacing), "spacing");
  dict->setObject(CCInteger::create(f.TextStyleIndex), "textStyleIndex");
  Post("notificationSetTextBarGeneralDrawingFormat", dict);
}

void PostAdvancedFormat(const DRAWING_TEXT_FORMAT& f) {
  CCDictionary* dict = CCDictionary::create();
  dict->setObject(CCFloat::create(f.EScale), "edgeScale");
  dict->setObject(CCFloat::create(f.EWidth), "edgeLineWidth");
  dict->setObject(CCBool::create(f.bEdge != 0), "edgeEnabled");
  dict->setObject(CCBool::create(f.bEFilled != 0), "edgeFilled");
  dict->setObject(CCInteger::create(f.TxtMode), "textMode");
  dict->setObject(CCFloat::create(f.LineS), "lineSpacing");
  dict->setObject(CCInteger::create(f.LineW), "lineWidth");
  Post("notificationSetEdgePanelAdvanceDrawingFormat", dict);
}

}  // namespace

// ---- the active layer's text and format ----

DRAWING_TEXT_FORMAT DrawView::getLayerTextDrawingFormat(int id) {
  if (!m_hDocument) return DRAWING_TEXT_FORMAT{};
  if (id == -1) id = DWD_Layer_GetActive(m_hDocument);
  // Callers use the result only for a text layer; any other layer reads as a zeroed record, never as noise.
  if (DWD_Layer_GetType(m_hDocument, id) != QV_LAYER_TEXT) return DRAWING_TEXT_FORMAT{};
  return DWD_LayerText_GetDrawingTextFormat(m_hDocument, id);
}

void DrawView::setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool record) {
  if (!m_hDocument || !format) return;
  if (DWD_LayerText_SetDrawingTextFormat(m_hDocument, DWD_Layer_GetActive(m_hDocument), format, record) >= 0)
    DWD_StartRefreshingActiveLayer(m_hDocument);
}

void DrawView::setLayerText(CCString* text) {
  if (!m_hDocument || !text) return;
  DrawViewParent* parent = parentView();
  CCSprite* caret = parent ? parent->textCaret() : nullptr;
  if (!caret) {
    if (DWD_LayerText_SetText(m_hDocument, DWD_Layer_GetActive(m_hDocument), text->getCString()) >= 0)
      DWD_StartRefreshingActiveLayer(m_hDocument);
    return;
  }
  // A new text where the caret stands: a text layer above the active one, its path moved to the caret.
  const CCPoint at = caret->getPosition();
  parent->removeFocusOnCanvas();
  addLayer2();
  const int id = DWD_Layer_GetActive(m_hDocument);
  storeViewRect();
  const ViewMapping map(m_viewRect, VisibleSize(), displayWidth(), displayHeight());
  const float x = std::trunc(map.documentX(at.x));
  const float y = std::trunc(map.documentY(map.vh - at.y));
  DRAWING_TEXT_FORMAT format = DWD_LayerText_GetDrawingTextFormat(m_hDocument, id);
  MovePath(format, std::trunc(x - format.BPx0), std::trunc(y - format.BPy0));
  DWD_LayerText_SetDrawingTextFormat(m_hDocument, id, &format, true);
  DWD_LayerText_SetText(m_hDocument, id, text->getCString());
  DWD_StartRefreshingActiveLayer(m_hDocument);
  getAndSetTextUIInfo(id);
}

void DrawView::setLayerTextFont(CCObject* font) {
  auto* dict = dynamic_cast<CCDictionary*>(font);
  if (!dict || !m_hDocument) return;
  auto* name = dynamic_cast<CCString*>(dict->objectForKey("fontName"));
  auto* size = dynamic_cast<CCFloat*>(dict->objectForKey("fontSize"));
  // A request without a font name or size names no font.
  if (!name || !size) return;
  const int points = static_cast<int>(size->getValue());
  if (DWD_LayerText_SetFont(m_hDocument, DWD_Layer_GetActive(m_hDocument), name->getCString(), points, 0) >= 0)
    DWD_StartRefreshingActiveLayer(m_hDocument);
}

void DrawView::setLayerTextShowBezier(bool show) {
  if (!m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  if (DWD_Layer_GetType(m_hDocument, active) != QV_LAYER_TEXT) return;
  DWD_LayerText_SetShowBezier(m_hDocument, active, show);
  DWD_StartRefreshingActiveLayer(m_hDocument);
}

void DrawView::editBoxLostFocus() {
  DrawViewParent* parent = parentView();
  if (!parent || !parent->textCaret()) return;
  parent->removeFocusOnCanvas();
  if (!m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  if (DWD_Layer_GetType(m_hDocument, active) == QV_LAYER_TEXT) getAndSetTextUIInfo(active);
}

// ---- the Text tool's touches ----

bool DrawView::textCaretShown() const {
  DrawViewParent* parent = parentView();
  return parent && parent->textCaret();
}

bool DrawView::textTouchPoint(CCSet* touches, CCPoint* topDown, CCPoint* node) {
  auto* touch = touches ? dynamic_cast<CCTouch*>(touches->anyObject()) : nullptr;
  if (!touch) return false;
  const CCPoint p = convertTouchToNodeSpace(touch);
  if (node) *node = p;
  *topDown = CCPoint(p.x, VisibleSize().height - p.y);
  return true;
}

void DrawView::textWithTouchBegan(CCSet* touches) {
  CCPoint p, node;
  if (!m_hDocument || !textTouchPoint(touches, &p, &node)) return;
  m_touchPoint = p;
  m_dragStart = p;
  m_bTextDragging = true;
  m_bTextDragMoved = false;
  storeViewRect();
  const ViewMapping map(m_viewRect, VisibleSize(), displayWidth(), displayHeight());
  const int x = static_cast<int>(map.documentX(p.x));
  const int y = static_cast<int>(map.documentY(p.y));

  // The topmost text layer whose content strictly contains the point; a touch on its border misses it.
  int hit = -1;
  for (int order = DWD_Layer_GetCount(m_hDocument) - 1; order >= 0 && hit < 0; --order) {
    const int id = DWD_Layer_GetIDWithOrder(m_hDocument, order);
    if (DWD_Layer_GetType(m_hDocument, id) != QV_LAYER_TEXT) continue;
    int l = 0, t = 0, w = 0, h = 0;
    if (DWD_GetBoundRect(m_hDocument, id, &l, &t, &w, &h) < 0) continue;
    if (l < x && x < l + w && t < y && y < t + h) hit = id;
  }

  DrawViewParent* parent = parentView();
  if (hit < 0) {
    // A new text starts at the caret.
    if (parent) parent->addFocusOnCanvas(node);
    setTextBarInitialDrawingFormat();
    return;
  }
  // Editing an existing text: the edit box takes the keys, but no caret marks a new text.
  if (parent) {
    parent->addFocusOnCanvas(node);
    parent->removeFocusOnCanvas();
  }
  if (hit != DWD_Layer_GetActive(m_hDocument)) {
    DWD_Layer_SetActive(m_hDocument, hit);
    refreshLayerCache();
    cbLayerswitched();
  }
}

void DrawView::textWithTouchMoved(CCSet* touches) {
  // A drag moves the path of the text picked at its start; none without a start, or while a new text waits.
  if (!m_bTextDragging || textCaretShown() || !m_hDocument) return;
  CCPoint p;
  if (!textTouchPoint(touches, &p, nullptr)) return;
  const float dx = (p.x - m_dragStart.x) * m_viewRect[2] / displayWidth();
  const float dy = (p.y - m_dragStart.y) * m_viewRect[3] / displayHeight();
  m_touchPoint = p;
  m_dragStart = p;
  storeViewRect();
  const int active = DWD_Layer_GetActive(m_hDocument);
  if (DWD_Layer_GetType(m_hDocument, active) != QV_LAYER_TEXT || (dx == 0 && dy == 0)) return;
  DRAWING_TEXT_FORMAT format = DWD_LayerText_GetDrawingTextFormat(m_hDocument, active);
  MovePath(format, dx, dy);
  if (DWD_LayerText_SetDrawingTextFormat(m_hDocument, active, &format, false) < 0) return;
  m_bTextDragMoved = true;
  DWD_StartRefreshingActiveLayer(m_hDocument);
}

void DrawView::textWithTouchEnded(CCSet*) {
  const bool dragging = m_bTextDragging;
  const bool moved = m_bTextDragMoved;
  m_bTextDragging = false;
  m_bTextDragMoved = false;
  if (!dragging || textCaretShown() || !m_hDocument) return;
  const int active = DWD_Layer_GetActive(m_hDocument);
  if (DWD_Layer_GetType(m_hDocument, active) != QV_LAYER_TEXT) return;
  // The whole drag is one undo step; a touch that moved nothing leaves no step that undoes nothing.
  if (moved) {
    DRAWING_TEXT_FORMAT format = DWD_LayerText_GetDrawingTextFormat(m_hDocument, active);
    DWD_LayerText_SetDrawingTextFormat(m_hDocument, active, &format, true);
  }
  getAndSetTextBPathUI(active);
}

// ---- what the text bar and panels show ----

void DrawView::getAndSetTextUIInfo(int layerId) {
  if (!m_hDocument || DWD_Layer_GetType(m_hDocument, layerId) != QV_LAYER_TEXT) return;
  std::string text;
  const int n = DWD_LayerText_GetText(m_hDocument, layerId, nullptr, 0);
  if (n > 0) {
    std::vector<char> buffer(static_cast<size_t>(n) + 1, '\0');
    DWD_LayerText_GetText(m_hDocument, layerId, buffer.data(), n);
    text = buffer.data();
  }
  Post("notificationSetTextBarEditbox", CCString::create(text));
  const DRAWING_TEXT_FORMAT format = DWD_LayerText_GetDrawingTextFormat(m_hDocument, layerId);
  PostGeneralFormat(format);
  PostAdvancedFormat(format);
  getAndSetTextBPathUI(layerId);
}

void DrawView::getAndSetTextBPathUI(int layerId) {
  if (!m_hDocument || DWD_Layer_GetType(m_hDocument, layerId) != QV_LAYER_TEXT) return;
  DRAWING_TEXT_FORMAT format = DWD_LayerText_GetDrawingTextFormat(m_hDocument, layerId);
  storeViewRect();
  const ViewMapping map(m_viewRect, VisibleSize(), displayWidth(), displayHeight());
  if (!map.usable()) return;
  CCDictionary* dict = CCDictionary::create();
  for (int i = 0; i < 4; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "pointBezierPath_%d_x", i);
    dict->setObject(CCFloat::create(std::trunc(map.viewX(*PathX(format, i)))), key);
    std::snprintf(key, sizeof key, "pointBezierPath_%d_y", i);
    dict->setObject(CCFloat::create(std::trunc(map.viewY(*PathY(format, i)))), key);
  }
  Post("notificationSetPointBezierPathPanel", dict);
}

void DrawView::setTextBarInitialDrawingFormat() {
  Post("notificationSetTextBarEditbox", CCString::create(""));
  CCDictionary* dict = CCDictionary::create();
  for (const char* key : {"fontBlue", "fontGreen", "fontRed", "edgeRed", "edgeGreen", "edgeBlue", "aglinment"})
    dict->setObject(CCInteger::create(0), key);
  dict->setObject(CCFloat::create(1.0f), "spacing");
  dict->setObject(CCInteger::create(0), "textStyleIndex");
  Post("notificationSetTextBarGeneralDrawingFormat", dict);
}

}  // namespace app
