/*
 * Builds the controls for rotating the active layer and turns their events into calls on the draw
 * view set with SetView. Dragging the slider and typing in the box both end in Transform_Rotate; a
 * slider change also rewrites the box, except while typing_ marks it as caused by typed text.
 * Handlers that need the view check for it first, so the bar also works without one. Layout starts
 * from setContentSize once init has succeeded, and the controls made there are reused at later
 * sizes.
 */
#include "editor/TransformBar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/foundation/CreateInitialised.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

TransformBar* TransformBar::create() {
    return createInitialised<TransformBar>([](TransformBar* o) { return o->init(); });
}

// The children go first, while this object, which is their event target and the box's delegate, is
// still whole.
TransformBar::~TransformBar() { removeAllChildrenWithCleanup(true); }

// ready_ is set only after the base init succeeds, so a size set before that point cannot start
// building the controls.
bool TransformBar::init() {
    if (!CIBar::init()) return false;
    ready_ = true;
    return true;
}

void TransformBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    if (ready_) initUI(size.width, size.height);
}

// The box exists only after initUI has run and its background image has loaded, hence the check.
void TransformBar::setVisible(bool visible) {
    CCNode::setVisible(visible);
    if (m_pAngleEditBox) m_pAngleEditBox->setVisible(visible);
}

void TransformBar::initUI(float, float height) {
    // Everything shares one line just above the middle: a height of 40 gives y = 21.
    const float y = height * 0.5f + 1, x0 = getFirstSeparatorPositionX();
    // Once icon_ is set, later layouts skip this block and only move and resize what it made.
    if (!icon_) {
        if ((icon_ = CCSprite::create("tool_transform.png"))) addChild(icon_);
        if ((label_ = editorwidgets::label("Rotation angle", "Arial", 12, 0))) addChild(label_);
        // Without the background image there is no box, and the slider then works alone; the same
        // holds for each control here, so all later uses test for null.
        if (CCScale9Sprite* bg = CCScale9Sprite::create("text_editbox.png"))
            m_pAngleEditBox = CCEditBox::create(CCSize(115, height * 3 / 5), bg);
        if (m_pAngleEditBox) {
            m_pAngleEditBox->setAnchorPoint(CCPoint(0, 0.5f));
            m_pAngleEditBox->setFontSize(8);
            m_pAngleEditBox->setFontColor(ccBLACK);
            m_pAngleEditBox->setInputMode(kEditBoxInputModeDecimal);
            m_pAngleEditBox->setReturnType(kKeyboardReturnTypeDefault);
            m_pAngleEditBox->setDelegate(this);
            m_pAngleEditBox->setTouchPriority(-10);
            m_pAngleEditBox->setText("0.0");
            addChild(m_pAngleEditBox);
        }
        CCSprite* thumb = CCSprite::create("property_sliderThumb.png");
        // Track and progress need a sprite each, and the slider is made only when both and the
        // thumb are there.
        CCSprite* track = editorwidgets::longTrack();
        CCSprite* progress = editorwidgets::longTrack();
        if (thumb && track && progress) m_pAngleSlider = CCControlSlider::create(track, progress, thumb);
        if (m_pAngleSlider) {
            m_pAngleSlider->setAnchorPoint(CCPoint(0, 0.5f));
            // These bounds are degrees for one full turn, and a typed angle outside them is
            // clamped by the slider.
            m_pAngleSlider->setMinimumValue(0);
            m_pAngleSlider->setMaximumValue(360);
            m_pAngleSlider->addTargetWithActionForControlEvents(
                this, cccontrol_selector(TransformBar::sliderValueChanged), CCControlEventValueChanged);
            m_pAngleSlider->setTouchPriority(-12);
            addChild(m_pAngleSlider, 1);
        }
        apply_ = editorwidgets::imageButton("transform_apply.png", this,
                                            cccontrol_selector(TransformBar::applyTransform),
                                            CCControlEventTouchUpInside, -10);
        if (apply_) {
            // The preferred size is the image's own size, so the button is drawn unstretched.
            apply_->setPreferredSize(apply_->getBackgroundSprite()->getOriginalSize());
            addChild(apply_);
        }
        cancel_ = editorwidgets::imageButton("transform_cancel.png", this,
                                             cccontrol_selector(TransformBar::cancelTransform),
                                             CCControlEventTouchUpInside, -10);
        if (cancel_) {
            cancel_->setPreferredSize(cancel_->getBackgroundSprite()->getOriginalSize());
            addChild(cancel_);
        }
    }
    // Offsets count from the first separator and x is cut to a whole number: x0 = 50.6 with offset
    // 11 gives 61, not 61.6.
    const auto at = [&](float offset) { return CCPoint(static_cast<int>(x0 + offset), y); };
    if (icon_) icon_->setPosition(CCPoint(x0 * 0.5f, y));
    if (label_) label_->setPosition(at(11));
    if (m_pAngleEditBox) {
        // The box's height follows the bar's, so it is set on each layout: a bar height of 40
        // gives a box height of 24.
        m_pAngleEditBox->setPreferredSize(CCSize(115, height * 3 / 5));
        m_pAngleEditBox->setPosition(at(100));
    }
    if (m_pAngleSlider) m_pAngleSlider->setPosition(at(240));
    if (apply_) apply_->setPosition(at(700));
    if (cancel_) cancel_->setPosition(at(740));
}

void TransformBar::showAngle() {
    if (!m_pAngleSlider) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", m_pAngleSlider->getValue());
    shown_ = text;
    if (m_pAngleEditBox) m_pAngleEditBox->setText(text);
}

// Runs for drags and also when other methods here call setValue, which is how those changes reach
// the box and the view.
void TransformBar::sliderValueChanged(CCObject* sender, unsigned int) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider) return;
    // Rewriting the box under the user's keys would eat what they type next.
    if (!typing_) showAngle();
    if (m_pDrawView) m_pDrawView->Transform_Rotate(slider->getValue(), false);
}

void TransformBar::applyTransform(CCObject*, unsigned int) {
    if (!m_pDrawView) return;
    m_pDrawView->Transform_Apply();
    m_bShowController = false;
    m_pDrawView->Transform_EnableShowController(true);
}

// Goes through the controller switch, off and then on, so the controller ends up enabled;
// m_bShowController is not changed.
void TransformBar::cancelTransform(CCObject*, unsigned int) {
    if (!m_pDrawView) return;
    m_pDrawView->Transform_EnableShowController(false);
    m_pDrawView->Transform_EnableShowController(true);
}

// The flag flips on each call, even when the sender is no button or no view is set; highlight and
// controller then follow the new state.
void TransformBar::showTransfromController(CCObject* sender, unsigned int) {
    m_bShowController = !m_bShowController;
    if (auto* button = dynamic_cast<CCControlButton*>(sender)) button->setHighlighted(m_bShowController);
    if (m_pDrawView) m_pDrawView->Transform_EnableShowController(m_bShowController);
}

// Only the slider is set: its change event writes "0.0" into the box and rotates the view to 0.
void TransformBar::setUIValue(CCObject*) {
    if (m_pAngleSlider) m_pAngleSlider->setValue(0);
}

void TransformBar::editBoxEditingDidBegin(CCEditBox* box) { CCLog("editBox %p DidBegin !", static_cast<void*>(box)); }

// The typed angle is done: the box shows the slider's (clamped) value.
void TransformBar::editBoxEditingDidEnd(CCEditBox*) { showAngle(); }

// atof reads a leading number and gives 0 when there is none: "45abc" is 45 and "abc" is 0. The
// limit lies just below the largest float, so the cast stays in range; "1e39" is finite as a
// double but yields 0.
float TransformBar::angleFromText(const std::string& text) {
    const double angle = std::atof(text.c_str());
    return std::isfinite(angle) && std::fabs(angle) <= 3.4e38 ? static_cast<float>(angle) : 0.0f;
}

// typing_ must enclose setValue, because the slider's event arrives during that call and would
// otherwise replace "4" with "4.0" before the user can type the 5 of "45".
void TransformBar::editBoxTextChanged(CCEditBox*, const std::string& text) {
    const float angle = angleFromText(text);
    typing_ = true;
    if (m_pAngleSlider) m_pAngleSlider->setValue(angle);
    typing_ = false;
    // Comes after the slider's event, so the last angle the view receives is the one parsed from
    // the text.
    if (m_pDrawView) m_pDrawView->Transform_Rotate(angle, false);
}

// Return only logs; the text has already been applied by editBoxTextChanged as it was typed.
void TransformBar::editBoxReturn(CCEditBox* box) { CCLog("editBox %p was returned !", static_cast<void*>(box)); }
