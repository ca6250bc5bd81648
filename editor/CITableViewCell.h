// A table cell that may show a drag handle at its right end, on a normal or selected background; and the
// handle itself.
#ifndef QUELLANE_EDITOR_CITABLEVIEWCELL_H
#define QUELLANE_EDITOR_CITABLEVIEWCELL_H

#include "engine/gui/CCTableViewCell.h"

namespace stage2d {
class CCSprite;
class CCTouch;
}  // namespace stage2d

// The 15 x 15 handle by which a row is dragged.
class DragArea : public stage2d::CCNode {
public:
    static DragArea* create();  // autoreleased
    ~DragArea() override;

    // Sizes the node and its image, replacing an earlier image.
    void setContentSize(const stage2d::CCSize& size) override;
    void setHighlight(bool on);
    stage2d::CCRect rect() const;
    bool containsTouchLocation(stage2d::CCTouch* touch);

private:
    stage2d::CCSprite* sprite_ = nullptr;  // child
};

class CITableViewCell : public stage2d::extension::CCTableViewCell {
public:
    static CITableViewCell* create();  // autoreleased
    ~CITableViewCell() override;

    // On: the handle is made (once) and shown; off: it goes.
    void setCellDragEnabled(bool enabled);
    bool isCellDragEnabled() const { return dragEnabled_; }
    // Whether the touch grabs the handle.
    bool cellBeDraged(stage2d::CCTouch* touch);
    // Sizes the cell, places the handle at its right end and lays a normal background under it.
    void setContentSize(const stage2d::CCSize& size) override;
    void setHighlight(bool on);
    DragArea* getDragArea() const { return dragArea_; }

private:
    void placeDragArea();

    bool dragEnabled_ = false;
    DragArea* dragArea_ = nullptr;             // retained; a child while dragging is enabled
    stage2d::CCSprite* background_ = nullptr;  // child
};

#endif
