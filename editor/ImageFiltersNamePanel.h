// The drop-down list of the image-filters bar: a table of the filter names with "Null" (no filter) first.
// Touching a name gives the active layer that filter through the drawing view; the panel closes itself
// 0.3 s later.
#ifndef QUELLANE_EDITOR_IMAGEFILTERSNAMEPANEL_H
#define QUELLANE_EDITOR_IMAGEFILTERSNAMEPANEL_H

#include "editor/CIPanel.h"
#include "engine/gui/CCTableView.h"

class DrawViewInterface;

class ImageFiltersNamePanel : public CIPanel,
                              public stage2d::extension::CCTableViewDataSource,
                              public stage2d::extension::CCTableViewDelegate {
public:
    static ImageFiltersNamePanel* create();  // autoreleased
    ImageFiltersNamePanel();
    ~ImageFiltersNamePanel() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void SetView(DrawViewInterface* view) { m_pDrawView = view; }

    stage2d::CCSize cellSizeForTable(stage2d::extension::CCTableView* table) override;
    stage2d::extension::CCTableViewCell* tableCellAtIndex(stage2d::extension::CCTableView* table,
                                                          unsigned int row) override;
    unsigned int numberOfCellsInTableView(stage2d::extension::CCTableView* table) override;
    void tableCellTouched(stage2d::extension::CCTableView* table, stage2d::extension::CCTableViewCell* cell) override;
    void tableCellHighlight(stage2d::extension::CCTableView* table, stage2d::extension::CCTableViewCell* cell) override;
    void tableCellUnhighlight(stage2d::extension::CCTableView* table,
                              stage2d::extension::CCTableViewCell* cell) override;
    void scrollViewDidScroll(stage2d::extension::CCScrollView*) override {}
    void scrollViewDidZoom(stage2d::extension::CCScrollView*) override {}

    void closeAndReloadImageFilterPanel(float dt = 0);
    stage2d::extension::CCTableView* getTable() const;

private:
    DrawViewInterface* m_pDrawView = nullptr;
};

#endif
