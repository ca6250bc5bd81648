// The property bar of the image tool: the active layer's filter name in a combo box whose button opens the
// filter list, and one control per parameter of that filter (a slider for a number, a colour button for a
// colour), built from the description the drawing view posts.
#ifndef QUELLANE_EDITOR_IMAGEFILTERSBAR_H
#define QUELLANE_EDITOR_IMAGEFILTERSBAR_H

#include "editor/CIBar.h"

class DrawViewInterface;
class MyColorPanelMac;
namespace stage2d {
class CCDictionary;
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
class CCScale9Sprite;
}  // namespace extension
}  // namespace stage2d

class ImageFiltersBar : public CIBar {
public:
    static ImageFiltersBar* create();  // autoreleased
    ~ImageFiltersBar() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void SetView(DrawViewInterface* view) { m_pDrawView = view; }

    // The combo button: posts "notificationOpenImageFiltersPanel".
    void openImageFilters(stage2d::CCObject* sender = nullptr, unsigned int event = 0);
    void removeSetFiltersUI();
    // Observer of "notificationSetImageFilterBar".
    void setImageFiltersBar(stage2d::CCObject* description);
    void sliderChanged(stage2d::CCObject* sender, unsigned int event);
    void openColorPanel(stage2d::CCObject* sender, unsigned int event);
    // Observer of "notificationSetImageFilterBarColorBtn".
    void setImageFiltersBarColorBtn(stage2d::CCObject* colour);

    stage2d::CCLabelTTF* getNameLabel() const { return name_; }
    stage2d::CCSprite* getContainer() const { return container_; }

private:
    bool ready_ = false;
    MyColorPanelMac* m_pColorPanel = nullptr;  // owned
    DrawViewInterface* m_pDrawView = nullptr;
    stage2d::CCSprite* icon_ = nullptr;  // children
    stage2d::extension::CCScale9Sprite* comboBackground_ = nullptr;
    stage2d::CCLabelTTF* name_ = nullptr;
    stage2d::extension::CCControlButton* combo_ = nullptr;
    stage2d::CCSprite* container_ = nullptr;
};

#endif
