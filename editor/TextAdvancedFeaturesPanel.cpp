/*
 * Shows two alternative sets of text controls, one for edges and one for wrapping, and keeps them
 * in step with the active text layer. A control event reaches its handler, which updates the
 * caption and passes a small change to apply, where the layer's format is read, altered and
 * written back. setAdvancedDrawingFormat goes the other way, from a dictionary into the controls,
 * with m_bCanBePostNotification lowered so that the controls do not write the same values back.
 * Controls are found again by tag, so one that could not be made is simply passed over.
 */
#include "editor/TextAdvancedFeaturesPanel.h"

#include <cstdio>

#include "engine/foundation/CreateInitialised.h"
#include "document/TextFormat.h"
#include "editor/CCMyControlSlider.h"
#include "editor/DrawViewInterface.h"
#include "editor/EditorWidgets.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCControlSwitch.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// Handlers look up controls and captions by these tags, so the values must stay distinct from one
// another.
enum {
    kEdgeLabel = 201, kFilledLabel = 202, kScaleLabel = 203, kLineLabel = 204, kScaleSlider = 207,
    kLineSlider = 208, kWidthSlider = 209, kSpacingSlider = 210, kWidthLabel = 211, kSpacingLabel = 212,
    kEdgeSwitch = 215, kFilledSwitch = 216, kLineMode = 217, kWrapMode = 218,
};
// Shown in line mode and hidden in wrap mode; kWrapControls is the reverse. A new control of
// either mode belongs in its list, or it stays on screen in both. The two mode buttons and their
// captions are in neither list for that reason.
const int kLineControls[] = {kLineLabel, kLineSlider, kScaleLabel, kScaleSlider, kEdgeLabel, kFilledLabel,
                             kEdgeSwitch, kFilledSwitch};
const int kWrapControls[] = {kSpacingLabel, kSpacingSlider, kWidthLabel, kWidthSlider};
}  // namespace

TextAdvancedFeaturesPanel* TextAdvancedFeaturesPanel::create() {
    return createInitialised<TextAdvancedFeaturesPanel>([](TextAdvancedFeaturesPanel* o) { return o->init(); });
}

TextAdvancedFeaturesPanel::TextAdvancedFeaturesPanel() { setClassName("TextAdvancedFeaturesPanel"); }

TextAdvancedFeaturesPanel::~TextAdvancedFeaturesPanel() { removeAllChildrenWithCleanup(true); }

void TextAdvancedFeaturesPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // Nothing is laid out until there is a panel bar, whose height initUI subtracts.
    if (!getPanelBar()) return;
    removeButtonDone();
    initUI(size.width, size.height);
}

void TextAdvancedFeaturesPanel::initUI(float, float h) {
    struct Line {
        float x, factor, offset = 0;
    };
    // The controls are made once; every layout puts them on their lines for the height.
    const float q = (h - getPanelBarHeight()) / 4;
    // q is a quarter of the height left after the bar: 240 with a bar of 40 gives 50. Later calls
    // only move the existing controls, so their values, the chosen mode and the visibility survive
    // a resize.
    if (built_) {
        lines_.place(q);
        return;
    }
    built_ = true;
    const auto addLabel = [&](const char* text, float anchorX, Line at, int tag, bool visible) {
        CCLabelTTF* l = editorwidgets::label(text, "Arial-BoldMT", 12, anchorX);
        if (!l) return;
        lines_.add(l, at.x, at.factor, at.offset);
        // Tag 0 marks a fixed caption that no handler looks up.
        if (tag) l->setTag(tag);
        l->setVisible(visible);
        addChild(l, 1);
    };
    const auto addSwitch = [&](int tag, Line at, SEL_CCControlHandler action) {
        CCSprite* mask = CCSprite::create("text_switch_mask.png");
        CCSprite* on = CCSprite::create("text_switch_left.png");
        CCSprite* off = CCSprite::create("text_switch_right.png");
        CCSprite* thumb = CCSprite::create("text_switch_thumb.png");
        // A switch needs all four images; if one is missing the switch is left out, and later
        // lookups of its tag skip it.
        if (!mask || !on || !off || !thumb) return;
        CCControlSwitch* s = CCControlSwitch::create(mask, on, off, thumb);
        if (!s) return;
        s->setOn(false, false);
        s->setEnabled(true);
        s->setTouchPriority(-10);
        lines_.add(s, at.x, at.factor, at.offset);
        s->setTag(tag);
        // The action is attached after the initial state is set, so building the panel does not
        // call the handler.
        s->addTargetWithActionForControlEvents(this, action, CCControlEventValueChanged);
        addChild(s, 1);
    };
    const auto addSlider = [&](int tag, Line at, float minimum, float maximum, float value,
                               SEL_CCControlHandler action, bool visible) {
        CCMyControlSlider* s = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                                         "property_sliderThumb.png");
        if (!s) return;
        // The range goes in before the value, so that the value is set against this slider's own
        // limits.
        s->setMinimumValue(minimum);
        s->setMaximumValue(maximum);
        s->setValue(value);
        s->setTouchPriority(-10);
        lines_.add(s, at.x, at.factor, at.offset);
        s->setTag(tag);
        s->setVisible(visible);
        // Moves and both kinds of release are wanted: apply previews the former and records the
        // latter. Attaching the action last keeps the starting value from reaching the handler.
        s->addTargetWithActionForControlEvents(
            this, action, CCControlEventTouchUpInside | CCControlEventTouchUpOutside | CCControlEventValueChanged);
        addChild(s, 1);
    };
    // Both mode buttons share setTextMode, which tells them apart by tag.
    const auto addMode = [&](int tag, Line at, bool highlighted) {
        CCControlButton* b = editorwidgets::imageButton(
            "text_combox.png", this, cccontrol_selector(TextAdvancedFeaturesPanel::setTextMode),
            CCControlEventTouchUpInside, -10);
        if (!b) return;
        editorwidgets::setHighlightedImage(b, "text_combox1.png");
        b->setAdjustBackgroundImage(false);
        b->setPreferredSize(b->getBackgroundSprite()->getOriginalSize());
        lines_.add(b, at.x, at.factor, at.offset);
        b->setTag(tag);
        b->setHighlighted(highlighted);
        addChild(b, 1);
    };

    addLabel("Edge", 0.5f, {35, 2.5f}, kEdgeLabel, true);
    addSwitch(kEdgeSwitch, {80, 2.5f}, cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeEnable));
    addLabel("Filled", 0.5f, {148, 2.5f}, kFilledLabel, true);
    addSwitch(kFilledSwitch, {198, 2.5f}, cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeFilled));
    addLabel("Edge Scale: 1.0", 0, {20, 1.5f}, kScaleLabel, true);
    addSlider(kScaleSlider, {175, 1.5f}, 0, 10, 1.0f,
              cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeScale), true);
    addLabel("Edge Line: 2.0", 0, {20, 0.5f}, kLineLabel, true);
    addSlider(kLineSlider, {175, 0.5f}, 0, 3, 2.0f,
              cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeLineWidth), true);
    addMode(kLineMode, {90, 3.5f, -4}, true);
    addMode(kWrapMode, {185, 3.5f, -4}, false);
    // The wrap controls start hidden to agree with the highlighted line button; setTextMode
    // reveals them.
    addLabel("lIWidth: 80", 0, {20, 2}, kWidthLabel, false);
    addSlider(kWidthSlider, {175, 2}, 0, 1000, 400,
              cccontrol_selector(TextAdvancedFeaturesPanel::setTextWrapStyle), false);
    addLabel("LISpacing: 1", 0, {20, 1, 4}, kSpacingLabel, false);
    addSlider(kSpacingSlider, {175, 1, 4}, 0, 2, 1.0f,
              cccontrol_selector(TextAdvancedFeaturesPanel::setTextWrapStyle), false);
    addLabel("Line", 0.5f, {50, 3.5f, -4}, 0, true);
    addLabel("Wrap", 0.5f, {140, 3.5f, -4}, 0, true);
    if (CCSprite* divider = CCSprite::create("text_hspacing.png")) {
        divider->setAnchorPoint(CCPointZero);
        lines_.add(divider, 0, 3, -2);
        addChild(divider);
    }
    // Until now the controls were only registered with their lines; this gives them their first
    // positions.
    lines_.place(q);
}

void TextAdvancedFeaturesPanel::label(int tag, const char* text) {
    // A missing caption is skipped, so the handlers can call this without checking.
    if (auto* l = dynamic_cast<CCLabelTTF*>(getChildByTag(tag))) l->setString(text);
}

// Writes one changed field of the active layer's format: recorded on release (32, 64), unrecorded while a
// thumb moves (256), nothing for other events or while a shown format is being set.
template <typename Change>
void TextAdvancedFeaturesPanel::apply(unsigned int event, Change change) {
    if (!m_pDrawView || !m_bCanBePostNotification) return;
    const bool record = event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside;
    if (!record && event != CCControlEventValueChanged) return;
    DRAWING_TEXT_FORMAT f{};
    // The whole format is read afresh before the change, so every field the change does not touch
    // goes back as the layer had it.
    f = m_pDrawView->getLayerTextDrawingFormat(-1);
    change(f);
    m_pDrawView->setLayerTextDrawingFormat(&f, record);
}

// The switch reports only a value change, which apply would write unrecorded. Passing a release
// event instead makes each flip a recorded edit.
void TextAdvancedFeaturesPanel::setTextEdgeEnable(CCObject* sender, unsigned int) {
    auto* s = dynamic_cast<CCControlSwitch*>(sender);
    if (!s) return;
    const int on = s->isOn() ? 1 : 0;
    apply(CCControlEventTouchUpInside, [&](DRAWING_TEXT_FORMAT& f) { f.bEdge = on; });
}

// Records each flip in the same way as setTextEdgeEnable, and leaves bEdge alone.
void TextAdvancedFeaturesPanel::setTextEdgeFilled(CCObject* sender, unsigned int) {
    auto* s = dynamic_cast<CCControlSwitch*>(sender);
    if (!s) return;
    const int on = s->isOn() ? 1 : 0;
    apply(CCControlEventTouchUpInside, [&](DRAWING_TEXT_FORMAT& f) { f.bEFilled = on; });
}

// The caption is rewritten before apply decides anything, so it follows the slider even when the
// format is not written. Dragging to 2.5 shows "EdgeScale: 2.50" and writes it unrecorded; letting
// go writes it once more, recorded.
void TextAdvancedFeaturesPanel::setTextEdgeScale(CCObject* sender, unsigned int event) {
    auto* s = dynamic_cast<CCControlSlider*>(sender);
    if (!s) return;
    const float v = s->getValue();
    char text[48];
    std::snprintf(text, sizeof text, "EdgeScale: %0.2f", v);
    label(kScaleLabel, text);
    apply(event, [&](DRAWING_TEXT_FORMAT& f) { f.EScale = v; });
}

// Works like setTextEdgeScale for EWidth, with the slider limited to 0 to 3.
void TextAdvancedFeaturesPanel::setTextEdgeLineWidth(CCObject* sender, unsigned int event) {
    auto* s = dynamic_cast<CCControlSlider*>(sender);
    if (!s) return;
    const float v = s->getValue();
    char text[48];
    std::snprintf(text, sizeof text, "EdgeWidth: %0.2f", v);
    label(kLineLabel, text);
    apply(event, [&](DRAWING_TEXT_FORMAT& f) { f.EWidth = v; });
}

// Serves both wrap sliders and picks the field by the sender's tag; a slider with another tag
// changes nothing.
void TextAdvancedFeaturesPanel::setTextWrapStyle(CCObject* sender, unsigned int event) {
    auto* s = dynamic_cast<CCControlSlider*>(sender);
    if (!s) return;
    const float v = s->getValue();
    char text[48];
    if (s->getTag() == kWidthSlider) {
        // The width is cut to a whole number once, so caption and format agree: 399.9 becomes 399
        // in both. The spacing below keeps its fraction.
        const int width = static_cast<int>(v);
        std::snprintf(text, sizeof text, "LIWidth: %d", width);
        label(kWidthLabel, text);
        apply(event, [&](DRAWING_TEXT_FORMAT& f) { f.LineW = width; });
    } else if (s->getTag() == kSpacingSlider) {
        std::snprintf(text, sizeof text, "LISpacing: %0.2f", v);
        label(kSpacingLabel, text);
        apply(event, [&](DRAWING_TEXT_FORMAT& f) { f.LineS = v; });
    }
}

// Any sender other than the line button, a null one included, selects wrap mode. Both buttons are
// set on each call, so that exactly one is highlighted, whichever was pressed.
void TextAdvancedFeaturesPanel::setTextMode(CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<CCNode*>(sender);
    const bool line = node && node->getTag() == kLineMode;
    if (auto* b = dynamic_cast<CCControlButton*>(getChildByTag(kLineMode))) b->setHighlighted(line);
    if (auto* b = dynamic_cast<CCControlButton*>(getChildByTag(kWrapMode))) b->setHighlighted(!line);
    for (int tag : kLineControls)
        if (CCNode* n = getChildByTag(tag)) n->setVisible(line);
    for (int tag : kWrapControls)
        if (CCNode* n = getChildByTag(tag)) n->setVisible(!line);
    // 0 stands for line and 1 for wrap, in keeping with the "textMode" value that
    // setAdvancedDrawingFormat reads. The change is recorded as a release.
    apply(CCControlEventTouchUpInside, [&](DRAWING_TEXT_FORMAT& f) { f.TxtMode = line ? 0 : 1; });
}

void TextAdvancedFeaturesPanel::setAdvancedDrawingFormat(CCObject* object) {
    auto* format = dynamic_cast<CCDictionary*>(object);
    if (!format) return;
    // Lowered before any control is touched: a handler set off by the new values may refresh its
    // caption, but apply then writes nothing to the layer.
    m_bCanBePostNotification = false;
    // A key the dictionary lacks leaves its control as it is.
    const auto slider = [&](int tag, const char* key) {
        float v = 0;
        if (!editorwidgets::dictFloat(format, key, &v)) return;
        if (auto* s = dynamic_cast<CCControlSlider*>(getChildByTag(tag))) s->setValue(v);
    };
    const auto toggle = [&](int tag, const char* key) {
        int on = 0;
        if (!editorwidgets::dictInt(format, key, &on)) return;
        // The second argument asks for the new state without animation.
        if (auto* s = dynamic_cast<CCControlSwitch*>(getChildByTag(tag))) s->setOn(on != 0, false);
    };
    slider(kScaleSlider, "edgeScale");
    slider(kLineSlider, "edgeLineWidth");
    toggle(kEdgeSwitch, "edgeEnabled");
    toggle(kFilledSwitch, "edgeFilled");
    slider(kSpacingSlider, "lineSpacing");
    slider(kWidthSlider, "lineWidth");
    int mode = 0;
    // Reusing the button handler sets highlights and visibility together. Its recorded write is
    // held back here, because the flag is still down.
    if (editorwidgets::dictInt(format, "textMode", &mode))
        setTextMode(getChildByTag(mode != 0 ? kWrapMode : kLineMode), CCControlEventTouchUpInside);
    // Dropping a pending timer restarts the wait. With formats shown at 0 s and 0.3 s, writing
    // resumes at about 0.8 s; the first timer would otherwise end it at 0.5 s, too early for the
    // second format. The repeat count 0 makes the new timer fire once.
    unschedule(schedule_selector(TextAdvancedFeaturesPanel::setCanBePostNotification));
    schedule(schedule_selector(TextAdvancedFeaturesPanel::setCanBePostNotification), 0.5f, 0, 0.5f);
}

// Ends the quiet period. Until this runs, apply also drops changes the user makes by hand, though
// captions still follow.
void TextAdvancedFeaturesPanel::setCanBePostNotification(float) { m_bCanBePostNotification = true; }
