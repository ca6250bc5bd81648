#pragma once
// The temporary marks the canvas draws over the document and never stores: the transform controller (a frame
// with eight handles and a centre mark) with which a layer is moved, scaled and rotated. Grid, reference-line,
// selection and path marks have places here but draw nothing.

#include "document/AffineTransform.h"
#include "document/DocumentTypes.h"

class CDisplayTexture;

class CTempSignManagerment {
 public:
  CTempSignManagerment() = default;
  virtual ~CTempSignManagerment() = default;

  // Showing takes four corners, the centre and the handle under the pointer (-1 none; corner i is handle 2i,
  // the middle of the edge from corner i to corner i + 1 is handle 2i + 1). Hiding keeps the points.
  void SetContorllerPoints(bool show, qvpoint* corners, qvpoint* centre, int selected);
  // The controller in the current GL target, when shown; the rectangle is not used.
  void Show(DW_RECT rect);
  void ShowTransformControler(DW_RECT rect);
  // The controller in the current GL target, when shown, its points taken through `toView` first: the canvas
  // keeps them in document coordinates, so the frame follows every pan and zoom and stays on the handles.
  void Show(const QVAffineTransform& toView);
  // The controller's outline in a display texture, canvas coordinates of `rect` mapped onto it.
  void Show(CDisplayTexture* target, DW_RECT rect);
  void ShowTransformControler(CDisplayTexture* target, DW_RECT rect);
  void ShowGrid(CDisplayTexture*, DW_RECT, int, int) {}
  void ShowReferenceLine(CDisplayTexture*, DW_RECT) {}
  void ShowSelection(CDisplayTexture*, DW_RECT) {}
  void ShowPaths(CDisplayTexture*, DW_RECT) {}

  bool IsShown() const { return m_bShown; }
  int GetSelected() const { return m_nSelected; }
  // The four corners, then the centre.
  const qvpoint* GetPoints() const { return m_points; }

 private:
  bool m_bShown = false;
  qvpoint m_points[5] = {};
  int m_nSelected = -1;
};
