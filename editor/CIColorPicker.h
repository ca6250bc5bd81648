// A hue/saturation wheel with a draggable handle and a vertical brightness slider. It keeps the colour as
// hue, saturation and brightness and reports every change as red, green and blue (0-255) to its delegate.
#ifndef QUELLANE_EDITOR_CICOLORPICKER_H
#define QUELLANE_EDITOR_CICOLORPICKER_H

#include "engine/scene/CCLayer.h"

namespace stage2d {
class CCSprite;
}
class CIControlSlider;

class CIColorPickerDelegate {
public:
    virtual void colorPickerValueChanged(int red, int green, int blue) = 0;

protected:
    ~CIColorPickerDelegate() = default;
};

class CIColorPicker : public stage2d::CCLayer {
public:
    // Not autoreleased: the caller holds the one reference.
    static CIColorPicker* create();
    bool init() override;

    void setColorPickerDelegate(CIColorPickerDelegate* delegate) { delegate_ = delegate; }
    CIColorPickerDelegate* getColorPickerDelegate() const { return delegate_; }

    void setContentSize(const stage2d::CCSize& size) override;
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchMoved(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;

    // 0-255 each.
    void setRGBColor(float red, float green, float blue);
    void getRGBColor(float* red, float* green, float* blue) const;
    void brightnessChanged(float value);
    void valueChanged(stage2d::CCObject* sender, unsigned int event);

    double getHue() const { return hue_; }
    double getSaturation() const { return saturation_; }
    double getBrightness() const { return brightness_; }
    CIControlSlider* getSlider() const { return slider_; }
    stage2d::CCSprite* getWheel() const { return wheel_; }
    stage2d::CCSprite* getHandle() const { return handle_; }

private:
    bool checkSliderPosition(stage2d::CCPoint p);
    void updateSliderPosition(stage2d::CCPoint p);
    void updateControlPicker();
    void tintSlider();
    void report();
    float radius() const;

    CIColorPickerDelegate* delegate_ = nullptr;
    double hue_ = 0, saturation_ = 0, brightness_ = 0;
    CIControlSlider* slider_ = nullptr;  // children
    stage2d::CCSprite* wheel_ = nullptr;
    stage2d::CCSprite* handle_ = nullptr;
    stage2d::CCSprite* sliderFrame_ = nullptr;
};

#endif
