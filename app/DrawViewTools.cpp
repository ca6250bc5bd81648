// Brushes and the touch tools of the drawing view.
#include "app/DrawView.h"

namespace app {

// Placeholders until the touch tools are built.
void DrawView::setBrush(const char*) {}
void DrawView::setBrushProperty(int, float) {}

}  // namespace app
