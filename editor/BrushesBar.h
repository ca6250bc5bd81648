// The property bar of the draw tool: up to eight favourite-brush buttons, a button that replaces the last
// favourite through the brush picker, and sliders for the current brush's radius, opacity, pressure and
// hardness. Choices go to a BrushDelegate. Dragging the current brush along the row reorders the favourites
// and writes the new order to the favourite-brush file.
#ifndef QUELLANE_EDITOR_BRUSHESBAR_H
#define QUELLANE_EDITOR_BRUSHESBAR_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/BrushSliders.h"
#include "editor/CIBar.h"

class BrushDelegate;
namespace stage2d {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
class CCControlSlider;
class CCScale9Sprite;
}  // namespace extension
}  // namespace stage2d

class BrushesBar : public CIBar {
public:
    static BrushesBar* create();  // autoreleased; reads the favourite-brush file
    BrushesBar();
    ~BrushesBar() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void setBrushDelegate(BrushDelegate* delegate) { m_pBrushDelegate = delegate; }
    BrushDelegate* getBrushDelegate() const { return m_pBrushDelegate; }

    void setCurrentBrush();
    void setSliderValueFromRecord();
    void readBrushNameFromFile(const char* path);
    int isBrushInVector(const char* name) const;
    void addBrush(const char* name);
    void refreshBrushes();

    void selectBrush(stage2d::CCObject* sender, unsigned int event);
    void replaceBrush(stage2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(stage2d::CCObject* sender, unsigned int event);
    int getButtonIndex(stage2d::extension::CCControlButton* button) const;
    stage2d::extension::CCControlButton* getButtonFromPos(int slot, int nth) const;

    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchMoved(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchEnded(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    // A lost release (grab broken, focus gone): the drag is undone, nothing is chosen or written.
    void ccTouchCancelled(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void MoveBrushButtonsWhileDrag(stage2d::CCPoint location);
    void DelayProcess();

    const std::vector<std::string>& getBrushNames() const { return m_vectorBrushName; }
    const std::vector<stage2d::extension::CCControlButton*>& getBrushButtons() const { return m_vectorBrushButton; }
    const std::vector<stage2d::CCPoint>& getButtonPositions() const { return m_vectorButtonPos; }
    int getCurrentBrush() const { return m_nCurrentBrush; }
    const std::string& getFavouriteFile() const { return m_strFavouriteFile; }
    stage2d::CCLabelTTF* getLabel(int setting) const { return sliders_.label(setting); }
    stage2d::extension::CCControlSlider* getSlider(int setting) const { return sliders_.slider(setting); }

private:
    stage2d::extension::CCControlButton* makeBrushButton(const std::string& name, float side, int tag);
    void choose(stage2d::extension::CCControlButton* button);
    const std::string* currentName() const;
    void writeFavourites() const;
    // Where a button rests: the slot it slides to, or where it stands.
    stage2d::CCPoint restingPosition(stage2d::extension::CCControlButton* button) const;
    void scheduleWrite();
    // The touch is over, released or lost: no button held or dragged; a pending write is scheduled.
    void endDrag();
    void forgetSlides() { m_mapSlideTo.clear(); }

    bool ready_ = false;
    int m_nCurrentBrush = 0;
    int m_nDragStartPos = -1;
    BrushDelegate* m_pBrushDelegate = nullptr;
    std::vector<std::string> m_vectorBrushName;
    std::vector<stage2d::extension::CCControlButton*> m_vectorBrushButton;  // children
    std::vector<stage2d::CCPoint> m_vectorButtonPos;
    BrushSliders sliders_;  // radius, opacity, pressure and hardness with their labels
    stage2d::extension::CCScale9Sprite* m_pDragSprite = nullptr;
    stage2d::extension::CCControlButton* m_pTouchedButton = nullptr;
    int m_nDragCurPos = -1;
    // The row as it rested when the drag began (a cancel puts it back), the targets of the slides under way,
    // and a reorder whose write came due while a drag ran (written once the row is let go).
    std::vector<std::pair<stage2d::extension::CCControlButton*, stage2d::CCPoint>> m_dragHome;
    std::map<stage2d::extension::CCControlButton*, stage2d::CCPoint> m_mapSlideTo;
    bool m_bWritePending = false;
    std::string m_strFavouriteFile;
    float side_ = 0;
    bool built_ = false;
    stage2d::CCSprite* icon_ = nullptr;  // children
    stage2d::extension::CCControlButton* replace_ = nullptr;
    stage2d::CCSprite* separator_ = nullptr;
};

#endif
