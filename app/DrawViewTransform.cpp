// The transform controller of the drawing view: a frame around the active layer whose corners and edge
// midpoints the user drags, and a rotation about its centre; the layer previews the map from the frame as
// shown to the frame as dragged, and takes it on request.
#include <cmath>

#include "app/DrawView.h"
#include "app/TransformGeometry.h"
#include "engine/foundation/CCNotificationCenter.h"

namespace app {

using namespace stage2d;

namespace {

constexpr float kHandleReach = 8;  // view units around a handle that grab it
// Below this a rotation is no rotation; the bar's slider gives both signs.
constexpr float kNoRotation = 1e-5f;

bool HasRotation(float degrees) { return std::fabs(degrees) > kNoRotation; }

}  // namespace

void DrawView::showTransformFrame(const qvpoint* points, int handle) {
  qvpoint corners[4] = {points[0], points[1], points[2], points[3]};
  qvpoint centre = points[4];
  DWD_SetTransformContorllerPoints(m_hDocument, 1, corners, &centre, handle);
}

bool DrawView::previewTransformTo(const qvpoint* corners, int* result) {
  bool valid = false;
  const CCAffineTransform t = GetTransformPoints3(m_transformSaved, corners, &valid);
  // A frame collapsed to a line or point (an empty layer), or one that is no longer a parallelogram, has no
  // map: the layer keeps what it shows.
  if (!valid) return false;
  const int rc = DWD_Layer_PreviewMovingTransform(m_hDocument, DWD_Layer_GetActive(m_hDocument), t.a, t.b, t.c, t.d,
                                                  t.tx, t.ty);
  if (result) *result = rc;
  return true;
}

void DrawView::Transform_EnableShowController(bool show) {
  if (!m_hDocument) return;
  if (show) {
    int l = 0, t = 0, w = 0, h = 0;
    DWD_GetBoundRect(m_hDocument, DWD_Layer_GetActive(m_hDocument), &l, &t, &w, &h);
    const float L = float(l), T = float(t), W = float(w), H = float(h);
    m_transformPoints[0] = qvpoint{L, T};
    m_transformPoints[1] = qvpoint{L, T + H};
    m_transformPoints[2] = qvpoint{L + W, T + H};
    m_transformPoints[3] = qvpoint{L + W, T};
    m_transformPoints[4] = qvpoint{float(l + w / 2), float(t + h / 2)};
    for (int i = 0; i < 5; ++i) m_transformSaved[i] = m_transformPoints[i];
    m_nSelectedControlPoint = -1;
    showTransformFrame(m_transformPoints, -1);
    m_bShowController = true;
  } else {
    qvpoint corners[4] = {};
    qvpoint centre{};
    DWD_SetTransformContorllerPoints(m_hDocument, 0, corners, &centre, -1);
    m_nSelectedControlPoint = -1;
    m_bShowController = false;
    DWD_Layer_CancelPreviewTransform(m_hDocument, DWD_Layer_GetActive(m_hDocument));
  }
  m_transformRotation = 0;
  m_bTransformPending = false;
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationSetTransformBar");
}

int DrawView::WhichControlPointSelected(const CCPoint& p) {
  qvpoint v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = m_transformPoints[i];
    DWD_ConvertLogicalToView(m_hDocument, &v[i]);
  }
  auto near = [&p](float x, float y) { return std::fabs(p.x - x) < kHandleReach && std::fabs(p.y - y) < kHandleReach; };
  for (int i = 0; i < 4; ++i) {
    const qvpoint& a = v[i];
    const qvpoint& b = v[(i + 1) % 4];
    if (near(a.x, a.y)) return 2 * i;
    if (near((a.x + b.x) / 2, (a.y + b.y) / 2)) return 2 * i + 1;
  }
  return -1;
}

void DrawView::Transform_TouchBegan(const CCPoint& p) {
  if (!m_hDocument || !m_bShowController) return;
  if (HasRotation(m_transformRotation)) Transform_Rotate(m_transformRotation, true);
  m_nSelectedControlPoint = WhichControlPointSelected(p);
  showTransformFrame(m_transformPoints, m_nSelectedControlPoint);
  if (m_nSelectedControlPoint == -1) return;
  m_transformDragStart = p;
  // The scale of this drag: the document's view rectangle as it is now, whatever the view stored last.
  int l = 0, t = 0, w = 0, h = 0;
  DWD_GetPos(m_hDocument, &l, &t, &w, &h);
  m_transformDragScale[0] = float(w) / displayWidth();
  m_transformDragScale[1] = float(h) / displayHeight();
}

void DrawView::Transform_TouchMoved(const CCPoint& p) {
  if (!m_hDocument || !m_bShowController || m_nSelectedControlPoint == -1) return;
  const float dx = (p.x - m_transformDragStart.x) * m_transformDragScale[0];
  const float dy = -(p.y - m_transformDragStart.y) * m_transformDragScale[1];  // document y grows downwards
  qvpoint q[5];
  DragFrame(m_transformPoints, m_nSelectedControlPoint, dx, dy, q);
  bool valid = false;
  GetTransformPoints3(m_transformSaved, q, &valid);
  // A drag that would fold the frame flat shows the frame as it was.
  showTransformFrame(valid ? q : m_transformPoints, -1);
  if (valid) m_bTransformPending = true;
}

void DrawView::Transform_TouchEnded(const CCPoint& p) {
  if (!m_hDocument || !m_bShowController || m_nSelectedControlPoint == -1) return;
  const float dx = (p.x - m_transformDragStart.x) * m_transformDragScale[0];
  const float dy = -(p.y - m_transformDragStart.y) * m_transformDragScale[1];
  qvpoint q[5];
  DragFrame(m_transformPoints, m_nSelectedControlPoint, dx, dy, q);
  if (previewTransformTo(q)) {
    for (int i = 0; i < 5; ++i) m_transformPoints[i] = q[i];
    m_bTransformPending = true;
  }
  showTransformFrame(m_transformPoints, -1);
  m_nSelectedControlPoint = -1;
}

void DrawView::Transform_Rotate(float degrees, bool commit) {
  if (!m_hDocument || !m_bShowController) return;
  const qvpoint c = m_transformPoints[4];
  QVAffineTransform m = QVAffineTransformMakeIdentity();
  m = QVAffineTransformTranslate(m, c.x, c.y);
  m = QVAffineTransformRotate(m, degrees * 3.1415926f / 180);
  m = QVAffineTransformTranslate(m, -c.x, -c.y);
  qvpoint q[5];
  for (int i = 0; i < 4; ++i) q[i] = QVPointApplyAffineTransform(m_transformPoints[i], m);
  q[4] = c;
  if (!previewTransformTo(q)) return;
  if (commit) {
    for (int i = 0; i < 5; ++i) m_transformPoints[i] = q[i];
    m_transformRotation = 0;
  } else {
    m_transformRotation = degrees;
  }
  showTransformFrame(q, -1);
  if (HasRotation(m_transformRotation)) m_bTransformPending = true;
}

int DrawView::Transform_Translate(float dx, float dy, bool commit) {
  if (!m_hDocument || !m_bShowController) return 0;
  int l = 0, t = 0, w = 0, h = 0;
  DWD_GetPos(m_hDocument, &l, &t, &w, &h);
  if (w <= 0) return -1;
  const float s = float(m_initialViewWidth) / float(w);
  qvpoint q[5];
  for (int i = 0; i < 5; ++i) q[i] = qvpoint{m_transformPoints[i].x + dx / s, m_transformPoints[i].y + dy / s};
  int rc = -1;
  if (!previewTransformTo(q, &rc)) return -1;
  if (commit)
    for (int i = 0; i < 5; ++i) m_transformPoints[i] = q[i];
  showTransformFrame(q, -1);
  m_bTransformPending = true;
  return rc;
}

void DrawView::Transform_Apply() {
  if (!m_hDocument || !m_bTransformPending) return;
  if (HasRotation(m_transformRotation)) Transform_Rotate(m_transformRotation, true);
  bool valid = false;
  const CCAffineTransform t = GetTransformPoints3(m_transformSaved, m_transformPoints, &valid);
  if (!valid) return;
  const int layer = DWD_Layer_GetActive(m_hDocument);
  // The document transforms paint layers only: when it refuses, the preview goes too, so the screen does not
  // show a change the layer never got.
  if (DWD_Layer_ApplyTransform(m_hDocument, layer, t.a, t.b, t.c, t.d, t.tx, t.ty) != 0)
    DWD_Layer_CancelPreviewTransform(m_hDocument, layer);
}

void DrawView::applyTransform(bool apply) {
  if (apply) Transform_Apply();
  Transform_EnableShowController(apply);
  // The question came from a tool switch (or a layer step): the tool now in force takes over, so a switch
  // away from the transform tool drops the frame and runs the new tool's entry.
  setDauberyState(m_state);
}

}  // namespace app
