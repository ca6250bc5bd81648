// The property bar of the layer-move tool: a check button for automatic layer selection and a slider for
// the active layer's alpha; dragging previews the alpha, releasing records one change.
#ifndef QUELLANE_EDITOR_LAYERPOSBAR_H
#define QUELLANE_EDITOR_LAYERPOSBAR_H

#include "editor/CIBar.h"

class CCMyControlSlider;
class DrawViewInterface;
namespace stage2d {
class CCDictionary;
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace stage2d

class LayerPosBar : public CIBar {
public:
    static LayerPosBar* create();  // autoreleased
    ~LayerPosBar() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void SetView(DrawViewInterface* view) { m_pDrawView = view; }

    void checkAutoSelectLayer(stage2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(stage2d::CCObject* sender, unsigned int event);
    // Observer of "notificationLayerPosSetLayerAlpha": shows the active layer's alpha (the object is not read).
    void refreshLayerAlpha(stage2d::CCObject* info);

    CCMyControlSlider* getAlphaSlider() const { return m_pAlphaSlider; }
    stage2d::extension::CCControlButton* getAutoSelectButton() const { return m_pAutoSelectButton; }
    bool isAutoSelectLayer() const { return m_bAutoSelectLayer; }

private:
    bool ready_ = false;
    DrawViewInterface* m_pDrawView = nullptr;
    CCMyControlSlider* m_pAlphaSlider = nullptr;
    stage2d::extension::CCControlButton* m_pAutoSelectButton = nullptr;
    bool m_bAutoSelectLayer = false;
    stage2d::CCSprite* icon_ = nullptr;  // children
    stage2d::CCLabelTTF* autoLabel_ = nullptr;
    stage2d::CCLabelTTF* alphaLabel_ = nullptr;
};

#endif
