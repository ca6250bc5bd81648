/*
 * Puts an auto-select toggle and an alpha slider on a bar and turns their events into calls on the
 * drawing view. Once init() has succeeded, each setContentSize() runs initUI(), which makes the
 * children while there is no icon yet and then positions whatever exists. The slider works from 0
 * to 1 and the drawing view from 0 to 255, so sliderValueChanged() and refreshLayerAlpha() convert
 * in opposite directions. SetView() has to come before the controls can reach a document.
 */
#include "editor/LayerPosBar.h"

#include "engine/foundation/CreateInitialised.h"
#include "editor/CCMyControlSlider.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

LayerPosBar* LayerPosBar::create() { return createInitialised<LayerPosBar>([](LayerPosBar* o) { return o->init(); }); }

LayerPosBar::~LayerPosBar() { removeAllChildrenWithCleanup(true); }

bool LayerPosBar::init() {
    if (!CIBar::init()) return false;
    // Set only after the base set-up, so a size arriving earlier is passed to CIBar but builds no
    // children.
    ready_ = true;
    return true;
}

void LayerPosBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    if (ready_) initUI(size.width, size.height);
}

void LayerPosBar::initUI(float, float height) {
    const float y = height * 0.5f + 1, x0 = getFirstSeparatorPositionX();
    if (!icon_) {
        if ((icon_ = CCSprite::create("tool_move.png"))) addChild(icon_);
        if ((autoLabel_ = editorwidgets::label("Auto Selection", "Arial-BoldMT", 12, 0))) addChild(autoLabel_);
        m_pAutoSelectButton = editorwidgets::imageButton("text_relief1.png", this,
                                                         cccontrol_selector(LayerPosBar::checkAutoSelectLayer),
                                                         CCControlEventTouchUpInside, -10);
        if (m_pAutoSelectButton) {
            // The image's own size is kept instead of one fitted to the button's title.
            m_pAutoSelectButton->setAdjustBackgroundImage(false);
            m_pAutoSelectButton->setPreferredSize(m_pAutoSelectButton->getBackgroundSprite()->getOriginalSize());
            editorwidgets::setHighlightedImage(m_pAutoSelectButton, "text_relief2.png");
            m_pAutoSelectButton->setAnchorPoint(CCPoint(0, 0.5f));
            addChild(m_pAutoSelectButton, 1);
        }
        if ((alphaLabel_ = editorwidgets::label("Layer Alpha", "Arial", 12, 0.5f))) addChild(alphaLabel_);
        CCSprite* thumb = CCSprite::create("property_sliderThumb.png");
        CCSprite* track = editorwidgets::longTrack();
        CCSprite* progress = editorwidgets::longTrack();
        // All three images are needed; without one of them there is no slider, and the later uses
        // test for that.
        if (thumb && track && progress) m_pAlphaSlider = CCMyControlSlider::create(track, progress, thumb);
        if (m_pAlphaSlider) {
            m_pAlphaSlider->setMinimumValue(0);
            m_pAlphaSlider->setMaximumValue(1);
            m_pAlphaSlider->setValue(0);
            // Both releases are listened to, since a drag that ends beside the slider must be
            // recorded too.
            m_pAlphaSlider->addTargetWithActionForControlEvents(
                this, cccontrol_selector(LayerPosBar::sliderValueChanged),
                CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
            m_pAlphaSlider->setAnchorPoint(CCPoint(0, 0.5f));
            m_pAlphaSlider->setTouchPriority(-12);
            addChild(m_pAlphaSlider, 1);
        }
    }
    // Offsets count from the first separator, and x is cut to a whole number: 60.5 + 11 gives 71.
    const auto at = [&](float offset) { return CCPoint(static_cast<int>(x0 + offset), y); };
    if (icon_) icon_->setPosition(CCPoint(x0 * 0.5f, y));
    if (autoLabel_) autoLabel_->setPosition(at(11));
    if (m_pAutoSelectButton) m_pAutoSelectButton->setPosition(at(100));
    if (alphaLabel_) alphaLabel_->setPosition(at(250));
    if (m_pAlphaSlider) m_pAlphaSlider->setPosition(at(420));
}

void LayerPosBar::checkAutoSelectLayer(CCObject* sender, unsigned int) {
    m_bAutoSelectLayer = !m_bAutoSelectLayer;
    // The highlighted look serves as the check mark, so it follows the flag.
    if (auto* button = dynamic_cast<CCControlButton*>(sender)) button->setHighlighted(m_bAutoSelectLayer);
    if (m_pDrawView) m_pDrawView->LayerPos_EnableAutoSlectLayer(m_bAutoSelectLayer);
}

void LayerPosBar::sliderValueChanged(CCObject* sender, unsigned int event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider || !m_pDrawView) return;
    // The fraction is dropped: 0.5 * 255 = 127.5 becomes 127.
    const int alpha = static_cast<int>(slider->getValue() * 255);
    if (event == CCControlEventValueChanged)
        m_pDrawView->LayerPos_SetAlpha(alpha, false);
    else if (event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside)
        m_pDrawView->LayerPos_SetAlpha(alpha, true);
}

void LayerPosBar::refreshLayerAlpha(CCObject*) {
    if (!m_pDrawView || !m_pAlphaSlider) return;
    const int alpha = m_pDrawView->LayerPos_GetAlpha();
    // A negative answer leaves the slider where it is; 51 shows as 0.2.
    if (alpha >= 0) m_pAlphaSlider->setValue(alpha / 255.0f);
}
