// The document's layer list (a table whose rows the drawing view supplies), a fixed background cell with a
// thumbnail of the current background that opens the background panel, and Add, Delete and Clear buttons.
#ifndef QUELLANE_EDITOR_LAYERPANEL_H
#define QUELLANE_EDITOR_LAYERPANEL_H

#include "editor/CIPanel.h"

class CITableView;
class DrawViewInterface;
namespace stage2d {
class CCSprite;
}

class LayerPanel : public CIPanel {
public:
    // Autoreleased; builds the panel of panelSize with rows (and the background cell) of cellSize.
    static LayerPanel* create(stage2d::CCSize panelSize, stage2d::CCSize cellSize, DrawViewInterface* view);
    explicit LayerPanel(DrawViewInterface* view);
    ~LayerPanel() override;

    // Observers: "notificationTableViewReload", "notificationTableViewAddLayer" (registered here),
    // "notificationSetBackgroundCell" and "notificationTableViewReloadCell" (bound by the main view).
    void tableViewReload(stage2d::CCObject* object = nullptr);
    void setTableViewAddLayer(stage2d::CCObject* object = nullptr);
    void setBackgroundCell(stage2d::CCObject* name);
    void updateCell(stage2d::CCObject* index);

    void onAddLayer(stage2d::CCObject* sender, unsigned int event);
    void onDeleteLayer(stage2d::CCObject* sender, unsigned int event);
    void onClearLayer(stage2d::CCObject* sender, unsigned int event);
    void onSetBackGround(stage2d::CCObject* sender, unsigned int event);

    // A later size lays the list, the background cell and the strip out again (the rows keep their size).
    void setContentSize(const stage2d::CCSize& size) override;
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void scrollWheel(float deltaX, float deltaY);

    CITableView* getTableView() const { return m_pTableView; }
    stage2d::CCSprite* getBackgroundThumb() const { return m_pBackgroundThumb; }
    stage2d::CCLayer* getBackgroundCell() const { return m_pBackgroundCell; }
    stage2d::CCLayer* getBottomBar() const { return m_pBottomBar; }
    stage2d::extension::CCControlButton* getButtonAdd() const { return m_pButtonAdd; }
    stage2d::extension::CCControlButton* getButtonDelete() const { return m_pButtonDelete; }

private:
    void build(stage2d::CCSize panelSize, stage2d::CCSize cellSize);

    DrawViewInterface* m_pDrawView = nullptr;
    CITableView* m_pTableView = nullptr;  // retained, a child
    stage2d::CCLayer* m_pBackgroundCell = nullptr;
    stage2d::CCLayer* m_pBottomBar = nullptr;
    stage2d::extension::CCControlButton* m_pButtonAdd = nullptr;
    stage2d::extension::CCControlButton* m_pButtonDelete = nullptr;
    stage2d::extension::CCControlButton* m_pButtonClear = nullptr;
    stage2d::CCSprite* m_pBackgroundThumb = nullptr;
    stage2d::CCSprite* m_pStripImage = nullptr;  // the strip's background
    stage2d::CCSize m_cellSize;
    float m_fThumbHeight = 0;
    bool m_bLayerAdded = false;
};

#endif
