// The brush picker: a catalogue of every brush in five categories on tabs, a preview of the brush last
// clicked and a row of seven favourites. Brushes are dragged from the catalogue into the row or along it;
// Done writes the favourite-brush file (the seven favourites, then the catalogue choice).
#ifndef QUELLANE_EDITOR_ADDBRUSHPANEL_H
#define QUELLANE_EDITOR_ADDBRUSHPANEL_H

#include <string>
#include <vector>

#include "editor/CIPanel.h"
#include "editor/CITabView.h"

class ShowBrushView;
namespace stage2d {
class CCSprite;
}

// The catalogue's tabs: a tab change is reported to the picker that holds them.
class CMyITabView : public CITabView {
public:
    static CMyITabView* create(int count);  // autoreleased
    explicit CMyITabView(int count) : CITabView(count) {}
    void onTabChanged(CITabView* view, int oldTab, int newTab) override;
};

struct BRUSH_BUTTON_ITEM {
    std::string strName;
    stage2d::extension::CCControlButton* pButton = nullptr;  // owned by the scene graph
};

class AddBrushPanel : public CIPanel {
public:
    static AddBrushPanel* create();  // autoreleased
    AddBrushPanel();
    ~AddBrushPanel() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchMoved(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchEnded(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    // A lost release (grab broken, focus gone): the drag is undone, the row is as it was before it.
    void ccTouchCancelled(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void enable(bool on) override;

    void readBrushNameFromFile(const char* path, std::vector<std::string>& names);
    void updateTabView(int tab);
    void notifyTabChanged(CITabView* view, int oldTab, int newTab);
    void selectBrush(stage2d::CCObject* sender, unsigned int event);
    void beginDragInsertBrush(stage2d::CCObject* sender, unsigned int event);
    void selectFavoriateBrush(stage2d::CCObject* sender, unsigned int event);
    void beginDragMoveBrush(stage2d::CCObject* sender, unsigned int event);
    void moveingDragBrush(stage2d::CCTouch* touch, stage2d::CCEvent* event, bool unused);
    void endDragMoveBrush(stage2d::CCTouch* touch, stage2d::CCEvent* event);
    void endDragInsertBrush(stage2d::CCTouch* touch, stage2d::CCEvent* event);
    const char* getSelectedBrush() const;
    void onDone(stage2d::CCObject* sender, unsigned int event);

    // The number of catalogue columns for a page width (at least one).
    static int columnsFor(float width);
    CMyITabView* getTabView() const { return m_pTabView; }
    const std::vector<BRUSH_BUTTON_ITEM>& getFavourites() const { return m_vectorFavoriateBrush; }
    const std::vector<stage2d::CCPoint>& getSlots() const { return m_vectorSlotPosition; }
    int getDropIndex() const { return m_nDropIndex; }
    const std::vector<std::string>& getCategory(int c) const;

private:
    std::vector<std::string>* category(int c);
    void moveTo(stage2d::CCNode* node, const stage2d::CCPoint& target);
    void clearDrag();
    // Favourites pushed out of the row come back, and those from `first` on slide back to their slots.
    void restoreRowFrom(size_t first);

    CMyITabView* m_pTabView = nullptr;  // retained, a child
    stage2d::extension::CCControlButton* m_pTouchedControl = nullptr;
    stage2d::CCSprite* m_pArrow = nullptr;
    ShowBrushView* m_pShowBrushView = nullptr;  // retained, a child
    stage2d::extension::CCControlButton* m_pButtonDone = nullptr;
    int m_nSelectedTag = 2147483647;
    std::vector<std::string> m_vectorBrush, m_vectorPen, m_vectorBlur, m_vectorDecoration, m_vectorOther;
    std::vector<BRUSH_BUTTON_ITEM> m_vectorFavoriateBrush;
    std::vector<stage2d::CCPoint> m_vectorSlotPosition;
    BRUSH_BUTTON_ITEM m_dragItem;
    int m_nDropIndex = -1;
    int m_nDragFrom = -1;  // the row index a favourite was dragged from
    bool m_bInsertDrag = false;
    std::vector<stage2d::extension::CCControlButton*> m_pushedOut;  // retained while out of the row
    bool built_ = false;
};

// Runs one move of the node to target in duration, replacing the node's earlier such move.
void SetPositionAnimatiaon(stage2d::CCNode* node, float duration, const stage2d::CCPoint& target);

#endif
