// The transform controller of the drawing view: the frame around the active layer and its handles.
#include "app/DrawView.h"

namespace app {

// Placeholders until the transform controller is built.
void DrawView::Transform_Rotate(float, bool) {}
void DrawView::Transform_Apply() {}
void DrawView::Transform_EnableShowController(bool) {}
void DrawView::applyTransform(bool) {}
void DrawView::Transform_TouchBegan(const stage2d::CCPoint&) {}
void DrawView::Transform_TouchMoved(const stage2d::CCPoint&) {}
void DrawView::Transform_TouchEnded(const stage2d::CCPoint&) {}

}  // namespace app
