// The base of the editor's floating panels: a layer with a title bar to drag it by, close and done buttons,
// a nine-slice shadow and content background, its tooltips and a mouse tracking area in the AppKit view.
#ifndef QUELLANE_EDITOR_CIPANEL_H
#define QUELLANE_EDITOR_CIPANEL_H

#include <string>

#include "engine/scene/CCLayer.h"

namespace stage2d {
class CCLabelTTF;
namespace extension {
class CCControlButton;
class CCScale9Sprite;
}  // namespace extension
}  // namespace stage2d
class CIToolTip;
class CIPanel;

typedef enum { kPanelStyleNormal = 0, kPanelStyleSlim = 1 } tagPanelStyle;

class CIPanelDelegate {
public:
    virtual void closePanel(stage2d::CCNode* panel) = 0;
    virtual void minimizePanel(stage2d::CCNode* panel) = 0;
    virtual void resizePanel(stage2d::CCNode* panel) = 0;
    virtual void donePanel(stage2d::CCNode* panel) = 0;

protected:
    ~CIPanelDelegate() = default;
};

// The title bar: drags its panel within the visible area.
class CIPanelBar : public stage2d::CCLayer {
public:
    static CIPanelBar* create();  // autoreleased
    bool init() override;
    ~CIPanelBar() override;

    void setContentSize(const stage2d::CCSize& size) override;
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchMoved(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchEnded(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;

    void setContainer(CIPanel* panel) { container_ = panel; }
    void setStyle(tagPanelStyle style) { style_ = style; }
    void setTitle(const char* text);
    void setActive(bool active);
    void removeButtonDone();
    void onClosePanel(stage2d::CCObject* sender, unsigned int event);
    void onDonePanel(stage2d::CCObject* sender, unsigned int event);
    void onMinimizePanel(stage2d::CCObject* sender, unsigned int event);
    void onResizePanel(stage2d::CCObject* sender, unsigned int event);
    stage2d::CCRect rect() const;
    bool containsTouchLocation(stage2d::CCTouch* touch);
    stage2d::extension::CCControlButton* getCloseButton() const { return close_; }
    stage2d::extension::CCControlButton* getDoneButton() const { return done_; }
    stage2d::CCLabelTTF* getTitleLabel() const { return title_; }
    stage2d::extension::CCScale9Sprite* getBackground() const { return background_; }

private:
    int state_ = 1;  // 1 ready, 0 dragging
    stage2d::CCPoint current_, previous_;
    stage2d::extension::CCControlButton* close_ = nullptr;  // children
    stage2d::extension::CCControlButton* done_ = nullptr;
    CIPanel* container_ = nullptr;
    stage2d::CCLabelTTF* title_ = nullptr;
    stage2d::extension::CCScale9Sprite* background_ = nullptr;
    tagPanelStyle style_ = kPanelStyleNormal;
};

class CIPanel : public stage2d::CCLayer {
public:
    CIPanel();
    ~CIPanel() override;
    // The layer's set-up, the title bar, touches one by one at priority 0, the tooltip list.
    bool init() override;

    void setPosition(const stage2d::CCPoint& position) override;
    void setPosition(float x, float y) override;
    void setPositionX(float x) override;
    void setPositionY(float y) override;
    // Lays out the bar and the backgrounds, replacing those of an earlier layout.
    void setContentSize(const stage2d::CCSize& size) override;
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void registerWithTouchDispatcher() override;
    virtual void setParentLayer(stage2d::CCLayer* layer);
    virtual void enable(bool on);
    virtual void addToolTip(stage2d::CCLayer* control, std::string text);

    float getPanelBarHeight() const;
    void setStyle(tagPanelStyle style);
    void setTitle(const char* text);
    void setActive(bool active);
    void removeButtonDone();
    void setBackground(int red, int green, int blue);
    void setClassName(const char* name) { className_ = name ? name : ""; }
    void setPanelDelegate(CIPanelDelegate* delegate) { delegate_ = delegate; }
    CIPanelDelegate* getPanelDelegate() const { return delegate_; }
    void closePanel();
    void minimizePanel();
    void resizePanel();
    void donePanel();
    void addMouseTrackingArea();
    void removeMouseTrackingArea();
    stage2d::CCRect rect() const;
    bool containsTouchLocation(stage2d::CCTouch* touch);
    CIPanelBar* getPanelBar() const { return bar_; }
    CIToolTip* getToolTips() const { return toolTips_; }

private:
    stage2d::CCLayer* parentLayer_ = nullptr;  // not retained
    CIPanelBar* bar_ = nullptr;                // child, and retained
    CIPanelDelegate* delegate_ = nullptr;
    tagPanelStyle style_ = kPanelStyleNormal;
    stage2d::extension::CCScale9Sprite* background_ = nullptr;  // children
    stage2d::extension::CCScale9Sprite* shadow_ = nullptr;
    std::string className_;
    CIToolTip* toolTips_ = nullptr;
};

#endif
