/*
 * Lets the user change the canvas zoom by buttons or slider and tells the rest of the editor
 * through the notification center. The slider works in ratios (1.0) while m_nZoomRatio, the label
 * and the notification use whole percents (100). Setting the slider from code raises its change
 * event, so sliderValueChanged also runs inside step, setZoomRatio and setUIValue. Layout begins
 * with the first setContentSize after init and reuses the controls it made.
 */
#include "editor/ZoomBar.h"

#include <string>

#include "engine/foundation/CreateInitialised.h"
#include "editor/EditorWidgets.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// Percents in ascending order; getNextRatio relies on that order and on the last index being 7.
const int kSteps[] = {20, 50, 80, 100, 150, 200, 300, 400};
}

ZoomBar* ZoomBar::create() { return createInitialised<ZoomBar>([](ZoomBar* o) { return o->init(); }); }

ZoomBar::~ZoomBar() { removeAllChildrenWithCleanup(true); }

bool ZoomBar::init() {
    if (!CIBar::init()) return false;
    // Until this is set, setContentSize stores the size without building any controls.
    ready_ = true;
    return true;
}

void ZoomBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    if (ready_) initUI(size.width, size.height);
}

void ZoomBar::initUI(float, float height) {
    const float y = height * 0.5f + 1, x0 = getFirstSeparatorPositionX();
    if (!icon_ && (icon_ = CCSprite::create("tool_canvaszoom.png"))) addChild(icon_);
    if (icon_) icon_->setPosition(CCPoint(x0 * 0.5f, y));
    if (!separator_ && (separator_ = CCSprite::create("property_separator.png"))) addChild(separator_);
    // The slider stands for the whole group: once it exists, the buttons and label are not made
    // again.
    if (!m_pZoomSlider) {
        m_pZoomOutButton = editorwidgets::imageButton("property_zoomout.png", this,
                                                      cccontrol_selector(ZoomBar::onZoomOut),
                                                      CCControlEventTouchUpInside, -10);
        if (m_pZoomOutButton) addChild(m_pZoomOutButton, 1);
        m_pZoomInButton = editorwidgets::imageButton("property_zoomin.png", this,
                                                     cccontrol_selector(ZoomBar::onZoomIn),
                                                     CCControlEventTouchUpInside, -10);
        if (m_pZoomInButton) addChild(m_pZoomInButton, 1);
        m_pZoomSlider = editorwidgets::propertySlider();
        if (m_pZoomSlider) {
            // The bounds match the ends of kSteps, 20 and 400 percent, so each step is a value the
            // slider can take.
            m_pZoomSlider->setMinimumValue(0.2f);
            m_pZoomSlider->setMaximumValue(4.0f);
            // Set before the target is added, so building the bar posts no notification.
            m_pZoomSlider->setValue(1.0f);
            m_pZoomSlider->addTargetWithActionForControlEvents(
                this, cccontrol_selector(ZoomBar::sliderValueChanged), CCControlEventValueChanged);
            m_pZoomSlider->setTouchPriority(-10);
            addChild(m_pZoomSlider, 1);
        }
        m_pRatioLabel = editorwidgets::label("100%", "Arial", 14, 0);
        if (m_pRatioLabel) addChild(m_pRatioLabel, 1);
    }
    // x runs from left to right and each control moves it on. With x0 = 50 and both buttons 20
    // wide, zoom-out is placed at 80, zoom-in at 100 and the separator at 130.
    float x = x0 + 10, w = 0, h = 0;
    if (m_pZoomOutButton) {
        const CCSize image = m_pZoomOutButton->getBackgroundSprite()->getOriginalSize();
        w = image.width;
        h = image.height;
        m_pZoomOutButton->setPreferredSize(image);
        x = x0 + 10 + w;
        m_pZoomOutButton->setPosition(CCPoint(x, y));
    }
    if (m_pZoomInButton) {
        const CCSize image = m_pZoomInButton->getBackgroundSprite()->getOriginalSize();
        // Zoom-in takes zoom-out's height and keeps its own proportions: a 30 by 30 image next to
        // a height of 20 becomes 20 by 20.
        const float wIn = image.height > 0 ? image.width * h / image.height : image.width;
        m_pZoomInButton->setPreferredSize(CCSize(wIn, h));
        x += wIn;
        m_pZoomInButton->setPosition(CCPoint(x, y));
        x += wIn + 10;
    }
    if (separator_) {
        if (separator_->getContentSize().height > 0)
            separator_->setScaleY((height - 5) / separator_->getContentSize().height);
        separator_->setPosition(CCPoint(x, y));
    }
    if (m_pZoomSlider) {
        // The slider is placed by its middle, hence half the track: from x = 130 a track of 200 is
        // centred at 240, and the label follows at 350.
        const float track = m_pZoomSlider->getContentSize().width;
        m_pZoomSlider->setPosition(CCPoint(x + 10 + track / 2, y));
        x += 10 + track;
    }
    if (m_pRatioLabel) m_pRatioLabel->setPosition(CCPoint(x + 10, y));
}

// The ratio need not be in the table, since the slider can leave any value: 120 goes up to 150 and
// down to 100.
int ZoomBar::getNextRatio(int ratio, bool up) {
    if (up) {
        for (int s : kSteps)
            if (s > ratio) return s;
        return 400;
    }
    for (int i = 7; i >= 0; --i)
        if (kSteps[i] < ratio) return kSteps[i];
    return 20;
}

void ZoomBar::show(int ratio) {
    if (m_pRatioLabel) m_pRatioLabel->setString((std::to_string(ratio) + "%").c_str());
}

void ZoomBar::step(bool up) {
    // At either end nothing changes and nothing is posted.
    if (up ? m_nZoomRatio >= 400 : m_nZoomRatio <= 20) return;
    const int ratio = getNextRatio(m_nZoomRatio, up);
    m_nZoomRatio = ratio;
    // This runs sliderValueChanged, which overwrites m_nZoomRatio with the slider's truncated
    // reading; that is why the ratio is assigned again below.
    if (m_pZoomSlider) m_pZoomSlider->setValue(ratio / 100.0f);
    // The slider's own event has posted its reading; the step's ratio goes last.
    m_nZoomRatio = ratio;
    show(ratio);
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationZoomValue",
                                                                       CCInteger::create(ratio));
}

void ZoomBar::onZoomOut(CCObject*, unsigned int) { step(false); }
void ZoomBar::onZoomIn(CCObject*, unsigned int) { step(true); }

void ZoomBar::sliderValueChanged(CCObject* sender, unsigned int) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider) return;
    // The cast drops the fraction: a reading of 1.239 becomes 123 percent.
    m_nZoomRatio = static_cast<int>(slider->getValue() * 100);
    show(m_nZoomRatio);
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationZoomValue",
                                                                       CCInteger::create(m_nZoomRatio));
}

// The percent, label and notification all follow from the slider's event, so without a slider this
// does nothing.
void ZoomBar::setZoomRatio(float ratio) {
    if (m_pZoomSlider) m_pZoomSlider->setValue(ratio);
}

float ZoomBar::getZoomRatio() const { return m_pZoomSlider ? m_pZoomSlider->getValue() : m_nZoomRatio / 100.0f; }

// Posts nothing itself; listeners hear of the reset through the slider's event.
void ZoomBar::setUIValue(CCObject*) {
    m_nZoomRatio = 100;
    if (m_pZoomSlider) m_pZoomSlider->setValue(1.0f);
    m_nZoomRatio = 100;
    show(100);
}
