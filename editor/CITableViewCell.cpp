/*
 * Draws a table cell's background and, when enabled, a handle near its right edge that tells the
 * table whether a touch starts a drag. Layout and highlight both work by swapping stretched
 * images, and a cell passes its highlight on to its handle.
 */
#include "editor/CITableViewCell.h"

#include "editor/WidgetSprites.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
constexpr float kHandleSize = 15.0f;
}

// ---- the handle ----

DragArea* DragArea::create() {
    return createInitialised<DragArea>([](DragArea* area) { return area->init(); });
}

DragArea::~DragArea() { removeAllChildrenWithCleanup(true); }

// A resize goes back to the normal image, so a highlight has to be set again after it.
void DragArea::setContentSize(const CCSize& size) {
    CCNode::setContentSize(size);
    replaceStretchedSprite(this, sprite_, "layer_cell_move_normal.png");
}

void DragArea::setHighlight(bool on) {
    replaceStretchedSprite(this, sprite_, on ? "layer_cell_move_selected.png" : "layer_cell_move_normal.png");
}

CCRect DragArea::rect() const {
    const CCSize size = getContentSize();
    return CCRect(0, 0, size.width, size.height);
}

bool DragArea::containsTouchLocation(CCTouch* touch) { return rect().containsPoint(convertTouchToNodeSpace(touch)); }

// ---- the cell ----

CITableViewCell* CITableViewCell::create() {
    return createInitialised<CITableViewCell>([](CITableViewCell* cell) { return cell->init(); });
}

CITableViewCell::~CITableViewCell() {
    removeAllChildrenWithCleanup(true);
    if (dragArea_) dragArea_->release();
}

// Enabling twice keeps the one handle and just places it again; disabling gives up the cell's
// reference too, so the next enabling makes a new one.
void CITableViewCell::setCellDragEnabled(bool enabled) {
    dragEnabled_ = enabled;
    if (enabled) {
        if (!dragArea_) {
            dragArea_ = DragArea::create();
            if (!dragArea_) return;
            dragArea_->retain();
        }
        if (!dragArea_->getParent()) addChild(dragArea_, 1);
        placeDragArea();
    } else if (dragArea_) {
        dragArea_->removeFromParentAndCleanup(true);
        dragArea_->release();
        dragArea_ = nullptr;
    }
}

bool CITableViewCell::cellBeDraged(CCTouch* touch) {
    return dragEnabled_ && dragArea_ && dragArea_->containsTouchLocation(touch);
}

void CITableViewCell::placeDragArea() {
    if (!dragEnabled_ || !dragArea_) return;
    const CCSize size = getContentSize();
    dragArea_->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // A cell 200 by 40 has the handle's centre at (183, 20); at 15 points wide it spans x 175.5 to
    // 190.5.
    dragArea_->setPosition(CCPoint(size.width - 17, size.height / 2));
    dragArea_->setContentSize(CCSize(kHandleSize, kHandleSize));
}

void CITableViewCell::setContentSize(const CCSize& size) {
    // The size has to be stored first, since placeDragArea reads it back.
    CCTableViewCell::setContentSize(size);
    placeDragArea();
    // One background: a new layout replaces the earlier one.
    replaceStretchedSprite(this, background_, "layer_cell_normal.png");
}

void CITableViewCell::setHighlight(bool on) {
    // A cell without dragging enabled has no handle to pass the highlight to.
    if (dragArea_) dragArea_->setHighlight(on);
    replaceStretchedSprite(this, background_, on ? "layer_cell_selected.png" : "layer_cell_normal.png");
}
