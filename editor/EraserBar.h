// The property bar of the eraser tool: one button per eraser listed in the bundle's "eraser.txt" and the
// brush property sliders; an eraser is a brush of the package chosen through the BrushDelegate.
#ifndef QUELLANE_EDITOR_ERASERBAR_H
#define QUELLANE_EDITOR_ERASERBAR_H

#include <string>
#include <vector>

#include "editor/BrushSliders.h"
#include "editor/CIBar.h"

class BrushDelegate;
namespace stage2d {
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace stage2d

class EraserBar : public CIBar {
public:
    static EraserBar* create();  // autoreleased; reads "eraser.txt"
    EraserBar();
    ~EraserBar() override;
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    void initUI(float width, float height);
    void readEraserNameFromFile(const char* path);
    void setBrushDelegate(BrushDelegate* delegate) { m_pBrushDelegate = delegate; }
    BrushDelegate* getBrushDelegate() const { return m_pBrushDelegate; }
    void setCurrentEraser();
    void setSliderValueFromRecord();
    void selectEraser(stage2d::CCObject* sender, unsigned int event);
    void sliderValueChanged(stage2d::CCObject* sender, unsigned int event);

    const std::vector<std::string>& getEraserNames() const { return m_vectorEraserName; }
    const std::vector<stage2d::extension::CCControlButton*>& getEraserButtons() const { return m_vectorEraserButton; }
    int getCurrentEraser() const { return m_nCurrentEraser; }
    stage2d::extension::CCControlSlider* getSlider(int setting) const { return sliders_.slider(setting); }

private:
    const std::string* currentName() const;

    bool ready_ = false;
    std::vector<stage2d::extension::CCControlButton*> m_vectorEraserButton;  // children
    std::vector<std::string> m_vectorEraserName;
    BrushDelegate* m_pBrushDelegate = nullptr;
    int m_nCurrentEraser = 0;
    BrushSliders sliders_;
    stage2d::CCSprite* icon_ = nullptr;  // children
    stage2d::CCSprite* separator_ = nullptr;
};

#endif
