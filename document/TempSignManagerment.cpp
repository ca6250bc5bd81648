/*
 * Keeps the state of the transform controller and hands its points to the drawing code, either for
 * the current GL target or for a display texture. The Show functions test the shown flag; the
 * ShowTransformControler functions draw without testing it.
 */
#include "document/TempSignManagerment.h"

#include "document/DisplayTexture.h"
#include "document/Texture2D.h"

void CTempSignManagerment::SetContorllerPoints(bool show, qvpoint* corners, qvpoint* centre, int selected) {
  // Hiding returns before the pointers are read, so they matter only when showing.
  if (!show) {
    m_bShown = false;
    m_nSelected = -1;
    return;
  }
  m_bShown = true;
  for (int i = 0; i < 4; ++i) m_points[i] = corners[i];
  m_points[4] = *centre;
  m_nSelected = selected;
}

void CTempSignManagerment::Show(DW_RECT rect) {
  if (m_bShown) ShowTransformControler(rect);
}

void CTempSignManagerment::ShowTransformControler(DW_RECT) {
  CTexture2D::DrawTransformController(m_points, m_nSelected);
}

void CTempSignManagerment::Show(const QVAffineTransform& toView) {
  if (!m_bShown) return;
  // The moved points go into a local copy; changing the members would apply the view again at each
  // redraw.
  qvpoint inView[5];
  for (int i = 0; i < 5; ++i) inView[i] = QVPointApplyAffineTransform(m_points[i], toView);
  CTexture2D::DrawTransformController(inView, m_nSelected);
}

void CTempSignManagerment::Show(CDisplayTexture* target, DW_RECT rect) {
  if (m_bShown) ShowTransformControler(target, rect);
}

void CTempSignManagerment::ShowTransformControler(CDisplayTexture* target, DW_RECT rect) {
  if (target) target->DrawTransformController(m_points, rect);
}
