// A fixed number of pages under a strip of equally wide tab buttons; touching a tab shows its page and
// reports the change through onTabChanged, which subclasses override.
#ifndef QUELLANE_EDITOR_CITABVIEW_H
#define QUELLANE_EDITOR_CITABVIEW_H

#include <vector>

#include "engine/scene/CCLayer.h"

namespace stage2d {
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace stage2d

// One page. It claims touches inside itself only when a user of it enables touches.
class CITabLayer : public stage2d::CCLayer {
public:
    static CITabLayer* create();  // autoreleased
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
};

class CITabView : public stage2d::CCLayer {
public:
    static CITabView* create(int count);  // autoreleased
    explicit CITabView(int count);
    ~CITabView() override;

    // A count of 0 or less has no tab strip and no pages.
    void setContentSize(const stage2d::CCSize& size) override;
    virtual void onTabChanged(CITabView* view, int oldTab, int newTab);

    void onSelectTab(stage2d::CCObject* sender, unsigned int event);
    CITabLayer* getTab(int index) const;
    void setTabImage(int index, const char* file);
    int getCurrentTab() const { return current_; }
    stage2d::extension::CCControlButton* getTabButton(int index) const;

private:
    int count_;
    int current_ = -1;
    std::vector<stage2d::extension::CCControlButton*> buttons_;  // children
    std::vector<CITabLayer*> pages_;                             // retained
    stage2d::CCSprite* background_ = nullptr;                    // child
};

#endif
