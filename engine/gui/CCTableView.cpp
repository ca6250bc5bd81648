#include "engine/gui/CCTableView.h"

#include <algorithm>

#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCTouch.h"

namespace stage2d {
namespace extension {

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size) {
    return create(dataSource, size, nullptr);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container) {
    CCTableView* table = createInitialised<CCTableView>([&](CCTableView* t) { return t->initWithViewSize(size, container); });
    if (!table) return nullptr;
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

CCTableView::CCTableView() = default;

CCTableView::~CCTableView() {
    delete m_pIndices;
    if (m_pCellsUsed) m_pCellsUsed->release();
    if (m_pCellsFreed) m_pCellsFreed->release();
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCScrollView::initWithViewSize(size, container)) return false;
    if (!m_pCellsUsed) m_pCellsUsed = new CCArrayForObjectSorting();
    if (!m_pCellsFreed) m_pCellsFreed = new CCArrayForObjectSorting();
    if (!m_pIndices) m_pIndices = new std::set<unsigned int>();
    m_eVordering = kCCTableViewFillBottomUp;
    setDirection(kCCScrollViewDirectionVertical);
    CCScrollView::setDelegate(this);
    return true;
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder order) {
    if (m_eVordering == order) return;
    m_eVordering = order;
    if (m_pCellsUsed->count() > 0) reloadData();
}

unsigned int CCTableView::cellCount() {
    if (!m_pDataSource || m_vCellsPositions.empty()) return 0;
    const unsigned int laidOut = static_cast<unsigned int>(m_vCellsPositions.size() - 1);
    return std::min(m_pDataSource->numberOfCellsInTableView(this), laidOut);
}

void CCTableView::reloadData() {
    m_eOldDirection = kCCScrollViewDirectionNone;
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        auto* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        m_pCellsFreed->addObject(cell);
        cell->reset();
        if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
    }
    m_pIndices->clear();
    m_pCellsUsed->release();
    m_pCellsUsed = new CCArrayForObjectSorting();
    _updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0) scrollViewDidScroll(this);
}

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx) {
    if (m_pIndices->find(idx) == m_pIndices->end()) return nullptr;
    return dynamic_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
}

void CCTableView::updateCellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX) return;
    const unsigned int count = cellCount();
    if (count == 0 || idx > count - 1) return;
    if (CCTableViewCell* old = cellAtIndex(idx)) _moveCellOutOfSight(old);
    CCTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (!cell) return;
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void CCTableView::shiftUsedCells(unsigned int from, int delta) {
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        auto* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
        if (cell->getIdx() >= from) cell->setIdx(static_cast<unsigned int>(static_cast<int>(cell->getIdx()) + delta));
    }
    m_pIndices->clear();
    for (unsigned int i = 0; i < m_pCellsUsed->count(); ++i) {
        m_pIndices->insert(static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i))->getIdx());
    }
}

CCPoint CCTableView::offsetKeptFromTheStart(CCPoint offset) {
    // What lies before the view along the scroll axis stays as it was: the top of the content vertically, its
    // left edge horizontally. A table that showed its top (as a new one does) shows its top again.
    const CCPoint minOffset = minContainerOffset();
    const CCPoint maxOffset = maxContainerOffset();
    if (m_eDirection == kCCScrollViewDirectionHorizontal) {
        offset.x = std::min(maxOffset.x, std::max(minOffset.x, offset.x));
    } else {
        // Content lower than the view rests at the view's top edge.
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, minOffset.y + offset.y));
    }
    return offset;
}

void CCTableView::relayOut(CCPoint beforeView) {
    _updateCellPositions();
    _updateContentSize();
    // Rows that are gone from the data source leave; every other row moves to its place in the new layout
    // (from the top, in top-down order, every row's place depends on the content's height).
    const unsigned int count = cellCount();
    for (unsigned int i = m_pCellsUsed->count(); i > 0; --i) {
        auto* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i - 1));
        if (cell->getIdx() >= count) {
            _moveCellOutOfSight(cell);
        } else {
            _setIndexForCell(cell->getIdx(), cell);
        }
    }
    setContentOffset(offsetKeptFromTheStart(beforeView));
    // The view is filled from the data source's rows even when another object hears of the scroll.
    if (m_pDelegate != this) scrollViewDidScroll(this);
}

CCPoint CCTableView::beforeViewNow() {
    // The part of the content before the view: how far the top lies above it vertically (offset y less the
    // lowest offset), how far the left edge lies left of it horizontally (offset x itself).
    CCPoint offset = getContentOffset();
    if (m_eDirection != kCCScrollViewDirectionHorizontal) offset.y -= minContainerOffset().y;
    return offset;
}

void CCTableView::insertCellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX || !m_pDataSource) return;
    // The data source already holds the new row, which the laid-out rows do not: a new last row, or the first
    // row of an empty table, is checked against its count.
    const unsigned int count = m_pDataSource->numberOfCellsInTableView(this);
    if (count == 0 || idx > count - 1) return;
    const CCPoint beforeView = beforeViewNow();
    // Every row from idx on moves one down the list, whether or not the row at idx is in view.
    shiftUsedCells(idx, 1);
    // Placed for good once the rows are laid out again.
    if (CCTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx)) {
        cell->setIdx(idx);
        _addCellIfNecessary(cell);
    }
    relayOut(beforeView);
}

void CCTableView::removeCellAtIndex(unsigned int idx) {
    if (idx == CC_INVALID_INDEX || m_vCellsPositions.empty()) return;
    // The data source may have dropped the row already: the index is checked against the rows laid out.
    const unsigned int laidOut = static_cast<unsigned int>(m_vCellsPositions.size() - 1);
    if (laidOut == 0 || idx > laidOut - 1) return;
    const CCPoint beforeView = beforeViewNow();
    if (CCTableViewCell* cell = cellAtIndex(idx)) _moveCellOutOfSight(cell);
    m_pIndices->erase(idx);
    // Every row after idx moves one up the list, whether or not the removed row was in view.
    shiftUsedCells(idx + 1, -1);
    relayOut(beforeView);
}

CCTableViewCell* CCTableView::dequeueCell() {
    if (m_pCellsFreed->count() == 0) return nullptr;
    auto* cell = static_cast<CCTableViewCell*>(m_pCellsFreed->objectAtIndex(0));
    cell->retain();
    m_pCellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

void CCTableView::_updateCellPositions() {
    const unsigned int count = m_pDataSource ? m_pDataSource->numberOfCellsInTableView(this) : 0;
    m_vCellsPositions.assign(static_cast<size_t>(count) + 1, 0.0f);
    float current = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        m_vCellsPositions[i] = current;
        const CCSize size = m_pDataSource->tableCellSizeForIndex(this, i);
        current += m_eDirection == kCCScrollViewDirectionHorizontal ? size.width : size.height;
    }
    m_vCellsPositions[count] = current;
}

void CCTableView::_updateContentSize() {
    CCSize size = CCSizeZero;
    const unsigned int count = cellCount();
    if (count > 0) {
        const float total = m_vCellsPositions[count];
        size = m_eDirection == kCCScrollViewDirectionHorizontal ? CCSize(total, m_tViewSize.height)
                                                                : CCSize(m_tViewSize.width, total);
    }
    setContentSize(size);
    if (m_eOldDirection != m_eDirection) {
        if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            setContentOffset(CCPoint(0.0f, 0.0f));
        } else {
            setContentOffset(CCPoint(0.0f, minContainerOffset().y));
        }
        m_eOldDirection = m_eDirection;
    }
}

CCPoint CCTableView::__offsetFromIndex(unsigned int index) {
    // An index past the laid-out cells sits at their end.
    const float position = m_vCellsPositions.empty()
                               ? 0.0f
                               : m_vCellsPositions[std::min<size_t>(index, m_vCellsPositions.size() - 1)];
    return m_eDirection == kCCScrollViewDirectionHorizontal ? CCPoint(position, 0.0f) : CCPoint(0.0f, position);
}

CCPoint CCTableView::_offsetFromIndex(unsigned int index) {
    CCPoint offset = __offsetFromIndex(index);
    if (m_eVordering == kCCTableViewFillTopDown) {
        const CCSize cellSize = m_pDataSource->tableCellSizeForIndex(this, index);
        offset.y = getContainer()->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

int CCTableView::__indexFromOffset(CCPoint offset) {
    // Signed: with no cells the upper bound is -1, not the largest unsigned value.
    int low = 0;
    int high = static_cast<int>(cellCount()) - 1;
    const float search = m_eDirection == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;
    while (high >= low) {
        const int index = low + (high - low) / 2;
        const float cellStart = m_vCellsPositions[static_cast<size_t>(index)];
        const float cellEnd = m_vCellsPositions[static_cast<size_t>(index) + 1];
        if (search >= cellStart && search <= cellEnd) return index;
        if (search < cellStart) {
            high = index - 1;
        } else {
            low = index + 1;
        }
    }
    return low <= 0 ? 0 : -1;
}

unsigned int CCTableView::_indexFromOffset(CCPoint offset) {
    const int maxIdx = static_cast<int>(cellCount()) - 1;
    if (m_eVordering == kCCTableViewFillTopDown) offset.y = getContainer()->getContentSize().height - offset.y;
    int index = __indexFromOffset(offset);
    if (index == -1) return CC_INVALID_INDEX;
    index = std::max(0, index);
    return index > maxIdx ? CC_INVALID_INDEX : static_cast<unsigned int>(index);
}

void CCTableView::_setIndexForCell(unsigned int index, CCTableViewCell* cell) {
    cell->setAnchorPoint(CCPoint(0.0f, 0.0f));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

void CCTableView::_addCellIfNecessary(CCTableViewCell* cell) {
    if (cell->getParent() != getContainer()) getContainer()->addChild(cell);
    m_pCellsUsed->insertSortedObject(cell);
    m_pIndices->insert(cell->getIdx());
}

void CCTableView::_moveCellOutOfSight(CCTableViewCell* cell) {
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    m_pCellsFreed->addObject(cell);
    m_pCellsUsed->removeSortedObject(cell);
    m_pIndices->erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == getContainer()) getContainer()->removeChild(cell, true);
}

void CCTableView::scrollViewDidScroll(CCScrollView*) {
    const unsigned int count = cellCount();
    if (count == 0) return;
    if (m_pTableViewDelegate) m_pTableViewDelegate->scrollViewDidScroll(this);

    const float scaleX = getContainer()->getScaleX();
    const float scaleY = getContainer()->getScaleY();
    // A container shrunk to nothing shows no cell.
    if (!(scaleX != 0.0f) || !(scaleY != 0.0f)) return;
    const unsigned int maxIdx = count - 1;
    CCPoint offset = getContentOffset();
    offset = CCPoint(-offset.x, -offset.y);
    if (m_eVordering == kCCTableViewFillTopDown) offset.y += m_tViewSize.height / scaleY;
    unsigned int startIdx = _indexFromOffset(offset);
    if (startIdx == CC_INVALID_INDEX) startIdx = maxIdx;
    if (m_eVordering == kCCTableViewFillTopDown) {
        offset.y -= m_tViewSize.height / scaleY;
    } else {
        offset.y += m_tViewSize.height / scaleY;
    }
    offset.x += m_tViewSize.width / scaleX;
    unsigned int endIdx = _indexFromOffset(offset);
    if (endIdx == CC_INVALID_INDEX) endIdx = maxIdx;

    while (m_pCellsUsed->count() > 0) {
        auto* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(0));
        if (cell->getIdx() >= startIdx) break;
        _moveCellOutOfSight(cell);
    }
    while (m_pCellsUsed->count() > 0) {
        auto* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->lastObject());
        const unsigned int idx = cell->getIdx();
        if (!(idx <= maxIdx && idx > endIdx)) break;
        _moveCellOutOfSight(cell);
    }
    for (unsigned int i = startIdx; i <= endIdx; ++i) {
        if (m_pIndices->find(i) != m_pIndices->end()) continue;
        updateCellAtIndex(i);
    }
}

bool CCTableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) return false;
    const bool claimed = CCScrollView::ccTouchBegan(touch, event);
    if (m_pTouches->count() == 1) {
        const unsigned int index = _indexFromOffset(getContainer()->convertTouchToNodeSpace(touch));
        m_pTouchedCell = index == CC_INVALID_INDEX ? nullptr : cellAtIndex(index);
        if (m_pTouchedCell && m_pTableViewDelegate) m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
    } else if (m_pTouchedCell) {
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        m_pTouchedCell = nullptr;
    }
    return claimed;
}

void CCTableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    CCScrollView::ccTouchMoved(touch, event);
    if (m_pTouchedCell && isTouchMoved()) {
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        m_pTouchedCell = nullptr;
    }
}

void CCTableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) return;
    if (m_pTouchedCell) {
        CCRect box = boundingBox();
        if (m_pParent) box.origin = m_pParent->convertToWorldSpace(box.origin);
        if (box.containsPoint(touch->getLocation()) && m_pTableViewDelegate) {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
            m_pTableViewDelegate->tableCellTouched(this, m_pTouchedCell);
        }
        m_pTouchedCell = nullptr;
    }
    CCScrollView::ccTouchEnded(touch, event);
}

void CCTableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    CCScrollView::ccTouchCancelled(touch, event);
    if (m_pTouchedCell) {
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        m_pTouchedCell = nullptr;
    }
}

}  // namespace extension
}  // namespace stage2d
