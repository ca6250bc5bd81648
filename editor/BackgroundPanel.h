// Lets the user choose the canvas background: a scrolling grid of the images "backgroundConfig.txt" names
// (the first clears the background), a button that imports an image file, and the background's zoom.
#ifndef QUELLANE_EDITOR_BACKGROUNDPANEL_H
#define QUELLANE_EDITOR_BACKGROUNDPANEL_H

#include <string>
#include <vector>

#include "editor/CIPanel.h"
#include "engine/gui/CCScrollView.h"

class CCMyControlSlider;
class CIScrollView;
class DrawViewInterface;
namespace stage2d {
class CCLabelTTF;
}

class BackgroundPanel : public CIPanel, public stage2d::extension::CCScrollViewDelegate {
public:
    static BackgroundPanel* create();  // autoreleased
    BackgroundPanel();
    ~BackgroundPanel() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void setView(DrawViewInterface* view) { m_pDrawView = view; }
    char* getCurrentBackgroundImageName() { return m_szBackgroundName; }
    void readBackgroundImageNameFromFile(const char* path);

    void onBackgroundBtn(stage2d::CCObject* sender, unsigned int event);
    void onImportImage(stage2d::CCObject* sender, unsigned int event);
    void onClearBg(stage2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(stage2d::CCObject* sender, unsigned int event);
    // A negative ratio is the document's own.
    void setZoomRatio(float ratio);
    void scrollWheel(float deltaX, float deltaY);
    void scrollViewDidScroll(stage2d::extension::CCScrollView* view) override;
    void scrollViewDidZoom(stage2d::extension::CCScrollView*) override {}

    CIScrollView* getScrollView() const;
    stage2d::CCLabelTTF* getZoomLabel() const { return m_pLabelZoom; }
    CCMyControlSlider* getZoomSlider() const { return m_pSliderZoom; }
    const std::vector<std::string>& getNames() const { return m_vectorBackgroundName; }

private:
    char m_szBackgroundName[512] = {0};
    std::vector<std::string> m_vectorBackgroundName;
    DrawViewInterface* m_pDrawView = nullptr;
    stage2d::CCLabelTTF* m_pLabelZoom = nullptr;
    CCMyControlSlider* m_pSliderZoom = nullptr;
    stage2d::extension::CCControlButton* m_pBottom = nullptr;  // the bottom strip, a child
    stage2d::extension::CCControlButton* m_pImport = nullptr;  // on the strip
};

#endif
