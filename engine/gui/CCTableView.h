// A scroll view that shows a long list of cells while only the visible ones exist. A data source gives the
// count, the sizes and the cells; cells that scroll out of sight wait in a free queue for the data source to
// take them again (dequeueCell). A delegate hears of touches on cells.
#ifndef QUELLANE_ENGINE_GUI_CCTABLEVIEW_H
#define QUELLANE_ENGINE_GUI_CCTABLEVIEW_H

#include <set>
#include <vector>

#include "engine/gui/CCScrollView.h"
#include "engine/gui/CCTableViewCell.h"

namespace stage2d {
namespace extension {

class CCTableView;

enum CCTableViewVerticalFillOrder {
    kCCTableViewFillTopDown = 0,
    kCCTableViewFillBottomUp = 1,
};

class CCTableViewDataSource {
public:
    virtual ~CCTableViewDataSource() = default;
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int) { return cellSizeForTable(table); }
    virtual CCSize cellSizeForTable(CCTableView*) { return CCSizeZero; }
    // Data sources take a recycled cell from dequeueCell before they make a new one.
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

class CCTableViewDelegate : public CCScrollViewDelegate {
public:
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView*, CCTableViewCell*) {}
    virtual void tableCellUnhighlight(CCTableView*, CCTableViewCell*) {}
    virtual void tableCellWillRecycle(CCTableView*, CCTableViewCell*) {}
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size);
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container);

    CCTableView();
    ~CCTableView() override;

    bool initWithViewSize(CCSize size, CCNode* container = nullptr) override;

    CCTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDelegate* getDelegate() { return m_pTableViewDelegate; }
    void setDelegate(CCTableViewDelegate* delegate) { m_pTableViewDelegate = delegate; }
    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder() const { return m_eVordering; }

    // Recycles every cell, asks the data source afresh and fills the view.
    void reloadData();
    // Null for an index that is not in use.
    CCTableViewCell* cellAtIndex(unsigned int idx);
    void updateCellAtIndex(unsigned int idx);
    void insertCellAtIndex(unsigned int idx);
    void removeCellAtIndex(unsigned int idx);
    // The oldest recycled cell, autoreleased; null when none waits.
    CCTableViewCell* dequeueCell();

    // Fills the view: runs on every scroll step, the table being its own scroll delegate.
    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView*) override {}

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    void _updateCellPositions();
    void _updateContentSize();
    // The cell at an offset in the container, CC_INVALID_INDEX past the last one.
    unsigned int _indexFromOffset(CCPoint offset);
    CCPoint _offsetFromIndex(unsigned int index);

protected:
    int __indexFromOffset(CCPoint offset);
    CCPoint __offsetFromIndex(unsigned int index);
    void _setIndexForCell(unsigned int index, CCTableViewCell* cell);
    void _addCellIfNecessary(CCTableViewCell* cell);
    void _moveCellOutOfSight(CCTableViewCell* cell);
    // The cells the table can lay out now: the data source's count, bounded by the positions of the last
    // reload (the count may have changed since).
    unsigned int cellCount();
    // Used cells with an index of at least `from` get it moved by delta; the index set follows.
    void shiftUsedCells(unsigned int from, int delta);
    // After rows came or went: how much content lies before the view, and the offset that keeps it for the
    // new content size.
    CCPoint beforeViewNow();
    CCPoint offsetKeptFromTheStart(CCPoint beforeView);
    // Lays the rows out for the data source's count, places every cell in use at its row, keeps the content
    // before the view and fills the view.
    void relayOut(CCPoint beforeView);

    CCTableViewCell* m_pTouchedCell = nullptr;
    CCTableViewVerticalFillOrder m_eVordering = kCCTableViewFillBottomUp;
    std::set<unsigned int>* m_pIndices = nullptr;
    std::vector<float> m_vCellsPositions;
    CCArrayForObjectSorting* m_pCellsUsed = nullptr;
    CCArrayForObjectSorting* m_pCellsFreed = nullptr;
    CCTableViewDataSource* m_pDataSource = nullptr;
    CCTableViewDelegate* m_pTableViewDelegate = nullptr;
    int m_eOldDirection = kCCScrollViewDirectionNone;
};

}  // namespace extension
}  // namespace stage2d

#endif
