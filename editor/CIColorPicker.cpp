/*
 * Edits a colour held as hue, saturation and brightness. A touch on the wheel sets hue and
 * saturation from its angle and distance to the centre, the slider sets brightness, and
 * setRGBColor sets all three and moves the handle and slider to match. These paths end in report,
 * which converts to RGB for the delegate. The child sprites and the slider are made by the first
 * setContentSize, so there is nothing to pick from before it.
 */
#include "editor/CIColorPicker.h"

#include <cmath>

#include "editor/CIControlSlider.h"
#include "engine/gui/CCControlUtils.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Truncates instead of rounding: 0.5 gives 127, and only exactly 1.0 reaches 255.
uint8_t byte(double unit) { return static_cast<uint8_t>(static_cast<int>(unit * 255)); }

}  // namespace

CIColorPicker* CIColorPicker::create() {
    CIColorPicker* picker = new CIColorPicker();
    if (!picker->init()) {
        delete picker;
        return nullptr;
    }
    return picker;
}

bool CIColorPicker::init() {
    if (!CCLayer::init()) return false;
    hue_ = saturation_ = brightness_ = 0;
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-5);
    setTouchEnabled(true);
    return true;
}

void CIColorPicker::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width, h = size.height;
    if (!wheel_) {
        wheel_ = CCSprite::create("colour.png");
        if (wheel_) addChild(wheel_, 1);
    }
    // A strip 35 wide on the right is left for the slider. At 235 by 180 the wheel may use 200 by
    // 180, so d is 180 and the wheel is drawn 160 wide, centred at x 100.
    const float d = (w - 35 < h) ? w - 35 : h;
    if (wheel_) {
        const float imageWidth = wheel_->getContentSize().width;
        if (imageWidth > 0) wheel_->setScale((d - 20) / imageWidth);
        wheel_->setPosition(CCPoint((w - 35) / 2, h / 2));
    }
    if (!slider_) {
        slider_ = CIControlSlider::create("slider.png", "slider.png", "hdt-1.png");
        if (slider_) {
            slider_->setAnchorPoint(CCPoint(0.5f, 0.5f));
            // The range is set before the target is added because each of these calls sends a
            // value-changed event. If valueChanged were already connected, it would copy the
            // slider's initial 0 over a brightness set before the first layout.
            slider_->setMinimumValue(0);
            slider_->setMaximumValue(1);
            addChild(slider_, 1);
            slider_->addTargetWithActionForControlEvents(this, cccontrol_selector(CIColorPicker::valueChanged),
                                                         CCControlEventValueChanged);
            slider_->setTouchPriority(-10);
        }
    }
    if (slider_) slider_->setPosition(CCPoint(w - 17, h / 2));
    // The frame behind the slider is made once and placed on every layout.
    if (!sliderFrame_) {
        sliderFrame_ = CCSprite::create("cicolorpicker_sliderbg.png");
        if (sliderFrame_) addChild(sliderFrame_);
    }
    if (sliderFrame_ && slider_ && slider_->getBackgroundSprite()) {
        const CCSize image = sliderFrame_->getContentSize();
        const CCSize track = slider_->getBackgroundSprite()->getContentSize();
        if (image.width > 0 && image.height > 0) {
            // One unit of frame shows on each side of the track.
            sliderFrame_->setScaleX((track.width + 2) / image.width);
            sliderFrame_->setScaleY((track.height + 2) / image.height);
        }
        sliderFrame_->setPosition(CCPoint(w - 17, h / 2));
    }
    if (!handle_) {
        handle_ = CCSprite::create("dian.png");
        if (handle_) addChild(handle_, 1);
    }
    if (handle_) handle_->setPosition(CCPoint((w - 35) / 2, h / 2));
    // This sends a value-changed event even for an unchanged value, so each layout also shades the
    // wheel and reports the colour to the delegate.
    if (slider_) slider_->setValue(static_cast<float>(brightness_));
}

float CIColorPicker::radius() const { return wheel_ ? wheel_->boundingBox().size.width / 2 : 0; }

bool CIColorPicker::ccTouchBegan(CCTouch* touch, CCEvent*) {
    return checkSliderPosition(convertTouchToNodeSpace(touch));
}

void CIColorPicker::ccTouchMoved(CCTouch* touch, CCEvent*) { checkSliderPosition(convertTouchToNodeSpace(touch)); }

// Shared by the start of a touch and its moves. A point beyond the rim changes nothing, so during
// a drag the handle stays at the last point accepted inside the wheel.
bool CIColorPicker::checkSliderPosition(CCPoint p) {
    const float r = radius();
    // A wheel scaled to nothing has no points to pick.
    if (!wheel_ || !(r > 0)) return false;
    const CCPoint c = wheel_->getPosition();
    if (std::hypot(p.x - c.x, p.y - c.y) > r) return false;
    if (handle_) handle_->setPosition(p);
    updateSliderPosition(p);
    return true;
}

// Needs a wheel with a positive radius, which checkSliderPosition has checked before calling.
void CIColorPicker::updateSliderPosition(CCPoint p) {
    const CCPoint c = wheel_->getPosition();
    const double dx = p.x - c.x, dy = p.y - c.y;
    double angle = std::atan2(dy, dx);
    // atan2 gives -pi to pi, and this shifts the lower half up. With radius 100, a point 50
    // straight below the centre gives -pi/2, then 3pi/2, so hue 270 and saturation 0.5.
    if (angle < 0) angle += 2 * M_PI;
    double hue = angle / (2 * M_PI) * 360.0;
    // A tiny negative angle plus 2 pi can round to a full turn, and hue has to stay below 360.
    if (hue >= 360.0) hue = 0;
    hue_ = hue;
    saturation_ = std::fmin(1.0, std::hypot(dx, dy) / radius());
    tintSlider();
    report();
}

void CIColorPicker::tintSlider() {
    if (!slider_) return;
    // Brightness is fixed at 1 here so the track shows the full colour being dimmed, even while
    // the chosen brightness is 0.
    const RGBA full = CCControlUtils::RGBfromHSV({hue_, saturation_, 1.0});
    const ccColor3B tint = ccc3(byte(full.r), byte(full.g), byte(full.b));
    if (slider_->getBackgroundSprite()) slider_->getBackgroundSprite()->setColor(tint);
    if (slider_->getProgressSprite()) slider_->getProgressSprite()->setColor(tint);
}

void CIColorPicker::report() {
    if (!delegate_) return;
    const RGBA rgb = CCControlUtils::RGBfromHSV({hue_, saturation_, brightness_});
    delegate_->colorPickerValueChanged(static_cast<int>(rgb.r * 255), static_cast<int>(rgb.g * 255),
                                       static_cast<int>(rgb.b * 255));
}

void CIColorPicker::setRGBColor(float red, float green, float blue) {
    const HSV hsv = CCControlUtils::HSVfromRGB({red / 255.0, green / 255.0, blue / 255.0, 1.0});
    hue_ = hsv.h;
    saturation_ = hsv.s;
    brightness_ = hsv.v;
    updateControlPicker();
}

void CIColorPicker::updateControlPicker() {
    if (wheel_ && handle_) {
        // A NaN hue, meaning no hue, is taken as angle 0. With saturation 0 the handle lands on
        // the centre whatever the angle.
        const double a = std::isnan(hue_) ? 0.0 : hue_ * M_PI / 180.0;
        const CCPoint c = wheel_->getPosition();
        const double reach = radius() * saturation_;
        handle_->setPosition(CCPoint(static_cast<float>(c.x + std::cos(a) * reach),
                                     static_cast<float>(c.y + std::sin(a) * reach)));
    }
    // Hue, saturation and brightness must already be set, because this call runs valueChanged and
    // so reports at once. The report below then sends the colour again, so a delegate has to
    // accept the same colour twice.
    if (slider_) slider_->setValue(static_cast<float>(brightness_));
    tintSlider();
    report();
}

void CIColorPicker::getRGBColor(float* red, float* green, float* blue) const {
    const RGBA rgb = CCControlUtils::RGBfromHSV({hue_, saturation_, brightness_});
    if (red) *red = static_cast<float>(rgb.r * 255);
    if (green) *green = static_cast<float>(rgb.g * 255);
    if (blue) *blue = static_cast<float>(rgb.b * 255);
}

void CIColorPicker::brightnessChanged(float value) {
    // Tinting with a grey dims the whole wheel evenly: a value of 0.5 multiplies its colours by
    // 127 / 255.
    if (wheel_) wheel_->setColor(ccc3(byte(value), byte(value), byte(value)));
}

void CIColorPicker::valueChanged(CCObject*, unsigned int) {
    if (!slider_) return;
    // The slider holds a float: when it only echoes the brightness just set, the exact value stays.
    const float value = slider_->getValue();
    if (value != static_cast<float>(brightness_)) brightness_ = value;
    brightnessChanged(static_cast<float>(brightness_));
    report();
}
