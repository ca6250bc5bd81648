/*
 * Decides at the start of a touch whether it drags a row or belongs to the engine's table, and
 * dragging_ sends the later events the same way. A drag moves a second cell, taken from the data
 * source, while the row itself stays where it is; release turns the touch into a row index for the
 * delegate. Changing the order of the data is left to that delegate.
 */
#include "editor/CITableView.h"

#include "engine/scene/CCTouch.h"

using namespace stage2d;
using namespace stage2d::extension;

CITableView* CITableView::create(CITableViewDataSource* source, CCSize size) { return create(source, size, nullptr); }

CITableView* CITableView::create(CITableViewDataSource* source, CCSize size, CCNode* container) {
    CITableView* table = new CITableView();
    table->initWithViewSize(size, container);
    table->setDataSource(source);
    // Needs the data source set above. The content size is worked out from the cell positions, so
    // those come first.
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

CITableView::~CITableView() { dropProxy(); }

// The typed pointer serves the drag, the base's copy the rows. A call through a CCTableView
// pointer would set only the latter, leaving no source for a proxy.
void CITableView::setDataSource(CITableViewDataSource* source) {
    dataSource_ = source;
    CCTableView::setDataSource(source);
}

void CITableView::setDelegate(CITableViewDelegate* delegate) {
    delegate_ = delegate;
    CCTableView::setDelegate(delegate);
}

CCRect CITableView::rect() const { return CCRect(0, 0, m_tViewSize.width, m_tViewSize.height); }

bool CITableView::containsTouchLocation(CCTouch* touch) { return rect().containsPoint(convertTouchToNodeSpace(touch)); }

int CITableView::rowAt(CCTouch* touch) {
    // Measured in the container's space, because rows move with the scrolled content.
    const unsigned int index = _indexFromOffset(getContainer()->convertTouchToNodeSpace(touch));
    return index == CC_INVALID_INDEX ? -1 : static_cast<int>(index);
}

bool CITableView::rowContains(CCTableViewCell* cell, CCTouch* touch) {
    CCSize size = cell->getContentSize();
    if ((size.width <= 0 || size.height <= 0) && m_pDataSource)
        size = m_pDataSource->tableCellSizeForIndex(this, cell->getIdx());
    return CCRect(cell->getPositionX(), cell->getPositionY(), size.width, size.height)
        .containsPoint(getContainer()->convertTouchToNodeSpace(touch));
}

void CITableView::moveProxy(CCTouch* touch) {
    current_ = convertTouchToNodeSpace(touch);
    // Only the height changes, by the touch's own step: from y 100 to 112 lifts the proxy by 12.
    if (proxy_) proxy_->setPositionY(proxy_->getPositionY() + current_.y - previous_.y);
    previous_ = current_;
}

void CITableView::dropProxy() {
    if (!proxy_) return;
    // The reference taken in ccTouchBegan keeps the proxy alive through its removal.
    proxy_->removeFromParentAndCleanup(true);
    proxy_->release();
    proxy_ = nullptr;
}

bool CITableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!isVisible() || !containsTouchLocation(touch)) return false;
    dragging_ = false;
    dropProxy();
    const int row = rowAt(touch);
    if (row != -1) {
        CCTableViewCell* rowCell = cellAtIndex(static_cast<unsigned int>(row));
        if (!rowCell) return false;
        auto* cell = dynamic_cast<CITableViewCell*>(rowCell);
        dragging_ = cell && cell->cellBeDraged(touch);
        if (dragging_) {
            CCTableViewCell* proxy = dataSource_ ? dataSource_->tableCellAtIndex(this, static_cast<unsigned int>(row))
                                                 : nullptr;
            // The proxy must be a cell of its own; a source that hands back a cell in use gives no drag.
            dragging_ = proxy && !proxy->getParent();
            if (dragging_) {
                proxy_ = proxy;
                proxy_->retain();
                // The proxy goes into the same container as the row, so the same anchor and
                // position put it exactly where the row is.
                proxy_->setAnchorPoint(cell->getAnchorPoint());
                proxy_->setPosition(cell->getPosition());
                getContainer()->addChild(proxy_, 1);
            }
        }
    }
    if (!dragging_) return CCTableView::ccTouchBegan(touch, event);
    current_ = previous_ = convertTouchToNodeSpace(touch);
    dragFrom_ = row;
    return true;
}

void CITableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (dragging_) {
        moveProxy(touch);
        return;
    }
    CCTableView::ccTouchMoved(touch, event);
}

void CITableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!dragging_) {
        if (!isVisible()) return;
        if (m_pTouchedCell) {
            // Chosen when the touch ends on the row itself. (The whole table's box is the content's size
            // from the view's origin, which misses the top rows of a top-down list shorter than its view.)
            if (rowContains(m_pTouchedCell, touch) && m_pTableViewDelegate) {
                m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
                m_pTableViewDelegate->tableCellTouched(this, m_pTouchedCell);
            }
            m_pTouchedCell = nullptr;
        }
        // Goes past CCTableView's handler, as the row choice has already been made above.
        CCScrollView::ccTouchEnded(touch, event);
        return;
    }
    moveProxy(touch);
    dropTo_ = rowAt(touch);
    // Cleared before the callback, so isDraggingCell is false in there, though the proxy stays
    // until it returns.
    dragging_ = false;
    if (delegate_) delegate_->tableCellMoved(dragFrom_, dropTo_);
    dropProxy();
}

void CITableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (!dragging_) {
        CCTableView::ccTouchCancelled(touch, event);
        return;
    }
    // The delegate hears nothing of a cancelled drag, so no move is reported.
    dragging_ = false;
    dropProxy();
}
