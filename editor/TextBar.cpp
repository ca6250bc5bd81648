/*
 * Builds one row of text controls and turns what the user does with them into changes to the
 * drawing view's text format. init() only arms the bar; the first setContentSize() after it
 * creates the controls, and later ones re-place them for the new height. Edits of the format go
 * through write(). In the other direction, setDrawingFormat() loads a format into the controls
 * with m_bCanBePostNotification down, so the alignment, style and spacing handlers refresh the bar
 * without writing until a timer raises the flag again. Without a view from SetView(), edits change
 * the controls and nothing else.
 */
#include "editor/TextBar.h"

#include <cstdio>

#include "engine/foundation/CreateInitialised.h"
#include "document/TextFormat.h"
#include "editor/CCMyControlSlider.h"
#include "editor/ColorPanelMac.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "editor/FontPanelMac.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCString.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCEditBox.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// kLeft, kCentre and kRight must stay consecutive and in this order: setTextAlignment() compares t
// - kLeft with the alignment 0, 1 or 2, and setDrawingFormat() finds the button as kLeft + align.
// The two colour tags are also passed to the colour panel.
enum { kEditBox = 201, kSpacingLabel = 202, kSpacingSlider = 206, kRelief = 207, kPlain = 208, kLeft = 300,
       kCentre = 301, kRight = 302, kFontColour = 551, kEdgeColour = 552 };
}

TextBar* TextBar::create() { return createInitialised<TextBar>([](TextBar* o) { return o->init(); }); }

// The panels are held by raw pointer and are not children of the bar, so they need their own
// delete; deleting a null one is harmless. The children go here too, since the controls hold this
// bar as their target or delegate.
TextBar::~TextBar() {
    delete m_pFontPanel;
    delete m_pColorPanel;
    removeAllChildrenWithCleanup(true);
}

bool TextBar::init() {
    if (!CIBar::init()) return false;
    ready_ = true;
    return true;
}

// A size set before init() has succeeded reaches the base class only, because ready_ is still
// false. init() does no layout itself, so the bar stays empty until a size arrives after it.
void TextBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    if (ready_) initUI(size.width, size.height);
}

// Null when no child has the tag or the child is not a button, for instance when its image could
// not be loaded. Callers that use the result directly test it first.
CCControlButton* TextBar::button(int tag) const { return dynamic_cast<CCControlButton*>(getChildByTag(tag)); }

void TextBar::initUI(float, float h) {
    // Everything sits on the centre line, at y = h x 0.5 + 1; the controls are made once and every layout
    // moves them to the line of the height.
    if (built_) {
        // The edit box is the one control whose size follows the bar: a height of 50 gives a box
        // 30 high. Its width stays 230, and the horizontal positions of the first layout are kept.
        if (editBox_) editBox_->setPreferredSize(CCSize(230, h * 3 / 5));
        line_.place(h);
        return;
    }
    built_ = true;
    const float x0 = getFirstSeparatorPositionX();
    // Offsets are counted from the first separator and cut to whole units: with x0 = 40.5 an
    // offset of 11 gives x = 51.
    const auto onLine = [&](CCNode* node, float offset) { line_.add(node, static_cast<int>(x0 + offset), 0.5f, 1); };
    const auto sprite = [&](const char* image, float offset) {
        if (CCSprite* s = CCSprite::create(image)) {
            onLine(s, offset);
            addChild(s);
        }
    };
    // A null highlighted image leaves the button's highlighted look as it was made, and tag 0
    // means no tag, so such a button cannot be found through button(). Null is returned when the
    // button cannot be made.
    const auto add = [&](const char* image, const char* highlighted, float offset, int tag,
                         SEL_CCControlHandler action) -> CCControlButton* {
        CCControlButton* b =
            editorwidgets::plainImageButton(image, this, action, CCControlEventTouchUpInside, -10);
        if (!b) return nullptr;
        if (highlighted) editorwidgets::setHighlightedImage(b, highlighted);
        onLine(b, offset);
        if (tag) b->setTag(tag);
        addChild(b, 1);
        return b;
    };

    if (CCSprite* icon = CCSprite::create("tool_text.png")) {
        // Half of x0 puts the icon midway between the bar's left edge and the first separator.
        line_.add(icon, x0 * 0.5f, 0.5f, 1);
        addChild(icon);
    }
    if (CCScale9Sprite* bg = CCScale9Sprite::create("text_editbox.png"))
        editBox_ = CCEditBox::create(CCSize(230, h * 3 / 5), bg);
    if (editBox_) {
        // Anchored at its left edge, the box covers offsets 11 to 241, which leaves 13 before the
        // spacing image centred at 254. A wider box would need the controls after it moved.
        editBox_->setAnchorPoint(CCPoint(0, 0.5f));
        onLine(editBox_, 11);
        editBox_->setFontSize(13);
        editBox_->setFontColor(ccBLACK);
        editBox_->setInputMode(kEditBoxInputModeAny);
        editBox_->setReturnType(kKeyboardReturnTypeDefault);
        editBox_->setTag(kEditBox);
        editBox_->setDelegate(this);
        editBox_->setTouchPriority(-10);
        addChild(editBox_);
    }
    sprite("text_spacing.png", 254);
    add("text_font.png", nullptr, 294, 0, cccontrol_selector(TextBar::openFontPanel));
    sprite("text_spacing.png", 335);
    if (CCControlButton* b = add("text_left.png", "text_left1.png", 366, kLeft,
                                 cccontrol_selector(TextBar::setTextAlignment))) {
        // Left starts highlighted, which matches alignment 0, until a format or a click says
        // otherwise.
        b->setSelected(true);
        b->setHighlighted(true);
    }
    if (CCControlButton* b = add("text_center.png", "text_center1.png", 399, kCentre,
                                 cccontrol_selector(TextBar::setTextAlignment)))
        b->setSelected(true);
    if (CCControlButton* b = add("text_right.png", "text_right1.png", 432, kRight,
                                 cccontrol_selector(TextBar::setTextAlignment)))
        b->setSelected(true);
    sprite("text_spacing.png", 462);
    add("text_fontColor.png", nullptr, 490, kFontColour, cccontrol_selector(TextBar::openColorPanel));
    // This image and the edge colour button share offset 530. The button is added at z-order 1, so
    // it is drawn above the image, and only the button is tinted.
    sprite("text_fontColor.png", 530);
    add("text_edgeColor.png", nullptr, 530, kEdgeColour, cccontrol_selector(TextBar::openColorPanel));
    sprite("text_spacing.png", 559);
    add("text_edge.png", nullptr, 595, 0, cccontrol_selector(TextBar::openAdvancedFeaturesPanel));
    add("text_bPath.png", nullptr, 632, 0, cccontrol_selector(TextBar::setTextPointBezirPath));
    sprite("text_spacing.png", 665);
    if (CCLabelTTF* l = editorwidgets::label("Relief effect", "Arial-BoldMT", 12, 0)) {
        onLine(l, 680);
        addChild(l);
    }
    // Both buttons occupy the same place and one is shown at a time. The visible one offers the
    // style a click would switch to, so kRelief showing means the text is plain now.
    for (int tag : {kRelief, kPlain}) {
        CCControlButton* b = add(tag == kRelief ? "text_relief1.png" : "text_relief2.png", nullptr, 750, tag,
                                 cccontrol_selector(TextBar::setTextStyle));
        if (!b) continue;
        b->setAnchorPoint(CCPoint(0, 0.5f));
        b->setSelected(true);
        b->setVisible(tag == kRelief);
    }
    if (CCLabelTTF* l = editorwidgets::label("Spacing:1.0", "Arial-BoldMT", 12, 0)) {
        onLine(l, 790);
        l->setTag(kSpacingLabel);
        addChild(l);
    }
    if (CCMyControlSlider* s = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                                         "property_sliderThumb.png")) {
        s->setMinimumValue(-0.5f);
        s->setMaximumValue(2);
        // The value is set before the action is registered, so this first value does not run
        // setTextSpacing(). It agrees with the label's starting text.
        s->setValue(1);
        s->setTag(kSpacingSlider);
        s->setTouchPriority(-10);
        onLine(s, 910);
        s->addTargetWithActionForControlEvents(
            this, cccontrol_selector(TextBar::setTextSpacing),
            CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        addChild(s);
    }
    // The controls above were only registered with line_; this call gives them their position for
    // the first height.
    line_.place(h);
}

void TextBar::setTextBarVisible(bool visible) {
    setVisible(visible);
    if (editBox_) editBox_->setVisible(visible);
}

// Changing a freshly read format keeps the fields that change() does not touch. The spacing slider
// passes record as false while it is dragged and true on release; the other callers pass true.
template <typename Change>
void TextBar::write(bool record, Change change) {
    if (!m_pDrawView) return;
    DRAWING_TEXT_FORMAT format{};
    format = m_pDrawView->getLayerTextDrawingFormat(-1);
    change(format);
    m_pDrawView->setLayerTextDrawingFormat(&format, record);
}

void TextBar::openFontPanel(CCObject*, unsigned int) {
    delete m_pFontPanel;
    // Cleared before the new panel is made, so a constructor that throws does not leave a deleted
    // pointer for the destructor to delete again.
    m_pFontPanel = nullptr;
    m_pFontPanel = new MyFontPanelMac();
}

void TextBar::openColorPanel(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    if (!node) return;
    delete m_pColorPanel;
    m_pColorPanel = nullptr;
    // The sender's tag, 551 or 552, tells the panel which colour it was opened for. A sender that
    // is not a node has already returned above, leaving an open panel in place.
    m_pColorPanel = new MyColorPanelMac(node->getTag());
}

// Maps the sender's tag to an alignment and highlights the matching button alone: tag 301 gives 1,
// and 301 - 300 == 1 lights kCentre. Any other tag, or no sender, counts as right.
// setDrawingFormat() calls this too, so the highlight changes even when nothing is written.
void TextBar::setTextAlignment(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    const int tag = node ? node->getTag() : kRight;
    const int align = tag == kLeft ? 0 : tag == kCentre ? 1 : 2;
    for (int t : {kLeft, kCentre, kRight})
        if (CCControlButton* b = button(t)) b->setHighlighted(t - kLeft == align);
    if (m_bCanBePostNotification) write(true, [&](DRAWING_TEXT_FORMAT& f) { f.Align = align; });
}

// The clicked button hides itself and reveals its partner, then the style it stood for is written:
// 11 from kRelief, 0 from kPlain.
void TextBar::setTextStyle(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    if (!node) return;
    node->setVisible(false);
    const bool relief = node->getTag() == kRelief;
    if (CCControlButton* other = button(relief ? kPlain : kRelief)) other->setVisible(true);
    if (m_bCanBePostNotification) write(true, [&](DRAWING_TEXT_FORMAT& f) { f.TextStyleIndex = relief ? 11 : 0; });
}

void TextBar::setTextSpacing(CCObject* sender, unsigned int event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider) return;
    const float value = slider->getValue();
    char text[48];
    std::snprintf(text, sizeof text, "Spacing:%0.2f", value);
    // The label follows the slider even while the flag is down, so a format being shown can update
    // the text without a write.
    if (auto* l = dynamic_cast<CCLabelTTF*>(getChildByTag(kSpacingLabel))) l->setString(text);
    if (!m_bCanBePostNotification) return;
    // Release writes with record set, while the value changes during a drag write without it.
    if (event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside)
        write(true, [&](DRAWING_TEXT_FORMAT& f) { f.Spacing = value; });
    else if (event == CCControlEventValueChanged)
        write(false, [&](DRAWING_TEXT_FORMAT& f) { f.Spacing = value; });
}

void TextBar::openAdvancedFeaturesPanel(CCObject*, unsigned int) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTextOpenAdvancedFeaturesPanel");
}

void TextBar::setTextPointBezirPath(CCObject*, unsigned int) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTextOpenPointBezierPathPanel");
}

void TextBar::colour(CCObject* object, int tag, bool font) {
    auto* dict = dynamic_cast<CCDictionary*>(object);
    if (!dict) return;
    // Opaque black is the starting point, and these values remain for any key that dictInt() does
    // not fill in.
    int r = 0, g = 0, b = 0, a = 255;
    editorwidgets::dictInt(dict, "red", &r);
    editorwidgets::dictInt(dict, "green", &g);
    editorwidgets::dictInt(dict, "blue", &b);
    editorwidgets::dictInt(dict, "alpha", &a);
    editorwidgets::tint(button(tag), ccc3(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    // A colour is the user's own choice in the colour panel: it is written even while a format is shown.
    const unsigned int packed = editorwidgets::packColour(r, g, b, a);
    // Both fields are lvalues of one type, so the conditional picks the field itself and the
    // assignment lands in the format. Alpha is kept only here; the button's tint has no alpha.
    write(true, [&](DRAWING_TEXT_FORMAT& f) { (font ? f.FontColor : f.EdgeColor) = packed; });
}

void TextBar::setFontColor(CCObject* colourDict) { colour(colourDict, kFontColour, true); }
void TextBar::setEdgeColor(CCObject* colourDict) { colour(colourDict, kEdgeColour, false); }

void TextBar::setText(CCObject* text) {
    auto* s = dynamic_cast<CCString*>(text);
    if (s && editBox_) editBox_->setText(s->getCString());
}

void TextBar::setDrawingFormat(CCObject* object) {
    auto* format = dynamic_cast<CCDictionary*>(object);
    if (!format) return;
    // Has to come before setTextAlignment() is called below, which would otherwise write the shown
    // alignment back. An object that is not a dictionary returns earlier, so it cannot leave the
    // flag down with no timer to raise it.
    m_bCanBePostNotification = false;
    int align = -1;
    // An alignment outside 0 to 2 names no button: it is left alone.
    if (editorwidgets::dictInt(format, "aglinment", &align) && align >= 0 && align <= 2)
        setTextAlignment(button(kLeft + align), CCControlEventTouchUpInside);
    // All three components are needed; if one is missing the button keeps its present tint.
    // Nothing is written to the view.
    const auto tintFrom = [&](int tag, const char* red, const char* green, const char* blue) {
        int r = 0, g = 0, b = 0;
        if (!editorwidgets::dictInt(format, red, &r) || !editorwidgets::dictInt(format, green, &g) ||
            !editorwidgets::dictInt(format, blue, &b))
            return;
        editorwidgets::tint(button(tag),
                            ccc3(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
    };
    tintFrom(kFontColour, "fontRed", "fontGreen", "fontBlue");
    tintFrom(kEdgeColour, "edgeRed", "edgeGreen", "edgeBlue");
    float spacing = 0;
    if (editorwidgets::dictFloat(format, "spacing", &spacing))
        if (auto* s = dynamic_cast<CCControlSlider*>(getChildByTag(kSpacingSlider))) s->setValue(spacing);
    int style = 0;
    // Sets visibility directly instead of calling setTextStyle(), which toggles from its sender.
    // Style 0 shows kRelief; any other value, such as 11, shows kPlain.
    if (editorwidgets::dictInt(format, "textStyleIndex", &style)) {
        if (CCControlButton* b = button(kRelief)) b->setVisible(style == 0);
        if (CCControlButton* b = button(kPlain)) b->setVisible(style != 0);
    }
    // Dropping a pending timer first makes a second format restart the wait, so the flag is not
    // raised early by the first one. The callback then runs once, half a second later.
    unschedule(schedule_selector(TextBar::setCanBePostNotification));
    schedule(schedule_selector(TextBar::setCanBePostNotification), 0.5f, 0, 0.5f);
}

void TextBar::setCanBePostNotification(float) { m_bCanBePostNotification = true; }

void TextBar::editBoxEditingDidBegin(CCEditBox* box) { CCLog("editBox %p DidBegin !", static_cast<void*>(box)); }

void TextBar::editBoxEditingDidEnd(CCEditBox*) {
    if (m_pDrawView) m_pDrawView->editBoxLostFocus();
}

// Text goes to the view as its own call, outside the format, and does not depend on
// m_bCanBePostNotification.
void TextBar::editBoxTextChanged(CCEditBox*, const std::string& text) {
    if (m_pDrawView) m_pDrawView->setLayerText(CCString::create(text));
}

void TextBar::editBoxReturn(CCEditBox* box) { CCLog("editBox %p was returned !", static_cast<void*>(box)); }
