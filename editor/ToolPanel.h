// The editor's vertical tool strip: nine tool buttons and Playback in three groups. Pressing a tool
// highlights it alone and announces the tool's bar and state on the engine notification bus.
#ifndef QUELLANE_EDITOR_TOOLPANEL_H
#define QUELLANE_EDITOR_TOOLPANEL_H

#include "editor/CIPanel.h"

namespace stage2d {
class CCSprite;
}

class ToolPanel : public CIPanel {
public:
    static ToolPanel* create();  // autoreleased
    ToolPanel();
    ~ToolPanel() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);

    void onSelection(stage2d::CCObject* sender, unsigned int event);
    void onLayerPos(stage2d::CCObject* sender, unsigned int event);
    void onTransform(stage2d::CCObject* sender, unsigned int event);
    void onBrush(stage2d::CCObject* sender, unsigned int event);
    void onEraser(stage2d::CCObject* sender, unsigned int event);
    void onPickColor(stage2d::CCObject* sender, unsigned int event);
    void onText(stage2d::CCObject* sender, unsigned int event);
    void onImage(stage2d::CCObject* sender, unsigned int event);
    void onCanvasZoom(stage2d::CCObject* sender, unsigned int event);
    void onPlay(stage2d::CCObject* sender, unsigned int event);
    void onLayerZoom(stage2d::CCObject* sender, unsigned int event);
    void recoveryButtonStateNormal();

    void toolSelection();
    void toolBrush();
    void toolEraser();
    void toolText();
    void toolImage();
    void toolPickColor();
    void toolCanvasZoom();
    void toolPlay();

    // Top to bottom: selection, move layer, transform, brush, eraser, pick colour, text, image, canvas zoom,
    // playback.
    stage2d::extension::CCControlButton* getButton(int index) const;
    stage2d::CCSprite* getSeparator(int which) const { return which == 1 ? m_pSeparator1 : m_pSeparator2; }

private:
    void press(stage2d::CCObject* sender, std::initializer_list<const char*> notifications);

    stage2d::extension::CCControlButton* m_pButtonSelection = nullptr;  // children
    stage2d::extension::CCControlButton* m_pButtonLayerPos = nullptr;
    stage2d::extension::CCControlButton* m_pButtonTransform = nullptr;
    stage2d::extension::CCControlButton* m_pButtonBrush = nullptr;
    stage2d::extension::CCControlButton* m_pButtonEraser = nullptr;
    stage2d::extension::CCControlButton* m_pButtonPickColor = nullptr;
    stage2d::extension::CCControlButton* m_pButtonText = nullptr;
    stage2d::extension::CCControlButton* m_pButtonImage = nullptr;
    stage2d::extension::CCControlButton* m_pButtonCanvasZoom = nullptr;
    stage2d::extension::CCControlButton* m_pButtonPlay = nullptr;
    stage2d::CCSprite* m_pSeparator1 = nullptr;
    stage2d::CCSprite* m_pSeparator2 = nullptr;
};

#endif
