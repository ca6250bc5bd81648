// Text layers of the drawing view.
#include "app/DrawView.h"

namespace app {

// Placeholders until text layers are built; a layer that is no text layer reads as a zeroed format.
DRAWING_TEXT_FORMAT DrawView::getLayerTextDrawingFormat(int) { return DRAWING_TEXT_FORMAT{}; }
void DrawView::setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT*, bool) {}
void DrawView::setLayerText(stage2d::CCString*) {}
void DrawView::editBoxLostFocus() {}
void DrawView::setLayerTextFont(stage2d::CCObject*) {}
void DrawView::setLayerTextShowBezier(bool) {}
void DrawView::textWithTouchBegan(stage2d::CCSet*) {}
void DrawView::textWithTouchMoved(stage2d::CCSet*) {}
void DrawView::textWithTouchEnded(stage2d::CCSet*) {}
void DrawView::getAndSetTextUIInfo(int) {}
void DrawView::setTextBarInitialDrawingFormat() {}

}  // namespace app
