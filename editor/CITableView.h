// The engine table view with one addition: a row whose cell shows a drag handle can be dragged up or down by
// it, and on release the delegate learns the row's old and new index.
#ifndef QUELLANE_EDITOR_CITABLEVIEW_H
#define QUELLANE_EDITOR_CITABLEVIEW_H

#include "editor/CITableViewCell.h"
#include "engine/gui/CCTableView.h"

class CITableViewDataSource : public stage2d::extension::CCTableViewDataSource {};

class CITableViewDelegate : public stage2d::extension::CCTableViewDelegate {
public:
    // `to` is the row under the touch at release, or -1 when there is none.
    virtual void tableCellMoved(int from, int to) = 0;
};

class CITableView : public stage2d::extension::CCTableView {
public:
    // The table comes with the caller's reference (not autoreleased).
    static CITableView* create(CITableViewDataSource* source, stage2d::CCSize size);
    static CITableView* create(CITableViewDataSource* source, stage2d::CCSize size, stage2d::CCNode* container);
    ~CITableView() override;

    // Stored here and in the base table.
    void setDataSource(CITableViewDataSource* source);
    CITableViewDataSource* getDataSource() const { return dataSource_; }
    void setDelegate(CITableViewDelegate* delegate);
    CITableViewDelegate* getDelegate() const { return delegate_; }

    stage2d::CCRect rect() const;
    bool containsTouchLocation(stage2d::CCTouch* touch);

    // A touch on a row's handle drags a second cell of that row (the proxy) vertically; any other touch
    // scrolls, highlights and selects as in the base table.
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchMoved(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchEnded(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchCancelled(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;

    bool isDraggingCell() const { return dragging_; }
    stage2d::extension::CCTableViewCell* getDragProxy() const { return proxy_; }

private:
    CITableView() = default;
    // The row under the touch, or -1.
    int rowAt(stage2d::CCTouch* touch);
    // Whether the touch lies on the cell's row (its own size, or the row size the data source gives).
    bool rowContains(stage2d::extension::CCTableViewCell* cell, stage2d::CCTouch* touch);
    void moveProxy(stage2d::CCTouch* touch);
    void dropProxy();

    CITableViewDataSource* dataSource_ = nullptr;  // not retained
    CITableViewDelegate* delegate_ = nullptr;      // not retained
    int dragFrom_ = 0;
    int dropTo_ = -1;
    bool dragging_ = false;
    stage2d::extension::CCTableViewCell* proxy_ = nullptr;  // retained while dragging, a child of the container
    stage2d::CCPoint current_, previous_;
};

#endif
