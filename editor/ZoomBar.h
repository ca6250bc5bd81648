// The property bar of the canvas-zoom tool: zoom-out and zoom-in buttons stepping through a table of ratios,
// a slider for any ratio from 20 % to 400 %, and the ratio as a percentage. Every change posts
// "notificationZoomValue" with the ratio in percent.
#ifndef QUELLANE_EDITOR_ZOOMBAR_H
#define QUELLANE_EDITOR_ZOOMBAR_H

#include "editor/CIBar.h"

namespace stage2d {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
class CCControlSlider;
}  // namespace extension
}  // namespace stage2d

class ZoomBar : public CIBar {
public:
    static ZoomBar* create();  // autoreleased
    ~ZoomBar() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);

    void onZoomOut(stage2d::CCObject* sender, unsigned int event);
    void onZoomIn(stage2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(stage2d::CCObject* sender, unsigned int event);
    // Up: the first step above ratio, else 400; down: the last step below it, else 20.
    static int getNextRatio(int ratio, bool up);
    // Ratio 1 is 100 %; the slider clamps to 0.2 ... 4.
    void setZoomRatio(float ratio);
    float getZoomRatio() const;
    // Back to 100 % (observer of "notificationSetZoomBar").
    void setUIValue(stage2d::CCObject* object = nullptr);

    int getRatioPercent() const { return m_nZoomRatio; }
    stage2d::CCLabelTTF* getRatioLabel() const { return m_pRatioLabel; }
    stage2d::extension::CCControlSlider* getSlider() const { return m_pZoomSlider; }

private:
    void step(bool up);
    void show(int ratio);

    bool ready_ = false;
    stage2d::CCSprite* icon_ = nullptr;  // children
    stage2d::CCSprite* separator_ = nullptr;
    stage2d::extension::CCControlButton* m_pZoomInButton = nullptr;
    stage2d::extension::CCControlButton* m_pZoomOutButton = nullptr;
    stage2d::CCLabelTTF* m_pRatioLabel = nullptr;
    int m_nZoomRatio = 100;
    stage2d::extension::CCControlSlider* m_pZoomSlider = nullptr;
};

#endif
