// Image filters on the drawing view's active layer.
#include "app/DrawView.h"

namespace app {

// Placeholders until the filters are built.
void DrawView::layerChangeFilter(const std::string&) {}
int DrawView::layerSetFilterParam(int, VARIABLE_VALUE, bool) { return 0; }
void DrawView::refreshImageFiltersBar() {}

}  // namespace app
