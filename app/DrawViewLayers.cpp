// The layer list (the layer panel's table) and the layer operations of the drawing view.
#include "app/DrawView.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace app {

// Placeholders until the layer list is built.
CCSize DrawView::cellSizeForTable(CCTableView*) { return CCSizeZero; }
CCTableViewCell* DrawView::tableCellAtIndex(CCTableView*, unsigned int) { return nullptr; }
unsigned int DrawView::numberOfCellsInTableView(CCTableView*) { return 0; }
void DrawView::tableCellTouched(CCTableView*, CCTableViewCell*) {}
void DrawView::tableCellMoved(int, int) {}
void DrawView::scrollViewDidScroll(CCScrollView*) {}
void DrawView::scrollViewDidZoom(CCScrollView*) {}
int DrawView::getLayerCount() { return m_hDocument ? DWD_Layer_GetCount(m_hDocument) : 0; }
void DrawView::addLayer() {}
void DrawView::deleteLayer() {}
void DrawView::LayerPos_EnableAutoSlectLayer(bool) {}
void DrawView::LayerPos_SetAlpha(int, bool) {}
int DrawView::LayerPos_GetAlpha() { return -1; }

}  // namespace app
