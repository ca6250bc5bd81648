/*
 * Lays out a vertical column of ten tool buttons and two separators, and turns clicks into
 * notifications that other parts of the editor can observe. setContentSize() drives initUI(),
 * which creates what does not exist yet and re-places the rest. Most button handlers go through
 * press(), which moves the highlight to the clicked button and then posts that tool's
 * notifications in order; onPlay() and onLayerZoom() post on their own and leave the highlight
 * alone. The tool...() methods at the end run the same handlers from code, passing the stored
 * button as sender.
 */
#include "editor/ToolPanel.h"

#include "engine/foundation/CreateInitialised.h"
#include "editor/Bridges.h"
#include "editor/EditorWidgets.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

ToolPanel* ToolPanel::create() { return createInitialised<ToolPanel>([](ToolPanel* o) { return o->init(); }); }

ToolPanel::ToolPanel() { setClassName("ToolPanel"); }

ToolPanel::~ToolPanel() { removeAllChildrenWithCleanup(true); }

void ToolPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // The layer's own set-up sizes it before the title bar exists; the real layout comes later.
    if (!getPanelBar()) return;
    removeButtonDone();
    initUI(size.width, size.height);
}

// Indices follow the column from top to bottom, 0 for selection to 9 for play. Null comes back for
// an index outside that range and for a button not created yet. A new tool needs an entry here, a
// larger bound here and in recoveryButtonStateNormal(), and a new slot in the initUI() arithmetic.
CCControlButton* ToolPanel::getButton(int index) const {
    CCControlButton* const buttons[] = {m_pButtonSelection, m_pButtonLayerPos, m_pButtonTransform, m_pButtonBrush,
                                        m_pButtonEraser,    m_pButtonPickColor, m_pButtonText,     m_pButtonImage,
                                        m_pButtonCanvasZoom, m_pButtonPlay};
    return index >= 0 && index < 10 ? buttons[index] : nullptr;
}

void ToolPanel::initUI(float w, float h) {
    struct Tool {
        CCControlButton** slot;
        const char* normal;
        const char* highlighted;
        const char* tip;
        SEL_CCControlHandler action;
        int k;  // slot from the bottom
    };
    const Tool tools[] = {
        {&m_pButtonSelection, "tool_selection.png", "tool_selection_selected.png", "Selection",
         cccontrol_selector(ToolPanel::onSelection), 12},
        {&m_pButtonLayerPos, "tool_move.png", "tool_move_selected.png", "Move layer",
         cccontrol_selector(ToolPanel::onLayerPos), 11},
        {&m_pButtonTransform, "tool_transform.png", "tool_transform_selected.png", "Transform layer",
         cccontrol_selector(ToolPanel::onTransform), 10},
        {&m_pButtonBrush, "tool_brush.png", "tool_brush_selected.png", "Brush Painting",
         cccontrol_selector(ToolPanel::onBrush), 9},
        {&m_pButtonEraser, "tool_eraser.png", "tool_eraser_selected.png", "Eraser",
         cccontrol_selector(ToolPanel::onEraser), 8},
        {&m_pButtonPickColor, "tool_pickcolor.png", "tool_pickcolor_selected.png", "Pick Color",
         cccontrol_selector(ToolPanel::onPickColor), 7},
        {&m_pButtonText, "tool_text.png", "tool_text_selected.png", "Text", cccontrol_selector(ToolPanel::onText), 5},
        {&m_pButtonImage, "tool_image.png", "tool_image_selected.png", "Effect", cccontrol_selector(ToolPanel::onImage),
         4},
        {&m_pButtonCanvasZoom, "tool_canvaszoom.png", "tool_canvaszoom_selected.png", "Zoom & Pan",
         cccontrol_selector(ToolPanel::onCanvasZoom), 3},
        {&m_pButtonPlay, "tool_play.png", nullptr, "Playback", cccontrol_selector(ToolPanel::onPlay), 1},
    };
    // Ten square buttons of side s, two separators 2 high (the 4) and the title bar b are taken
    // from the height, and the rest is split into 13 equal gaps around the 12 slots. For w = 50, h
    // = 554 and b = 20: s = 40, g = (554 - 400 - 4 - 20) / 13 = 10 and x = 25. The gap turns
    // negative, and buttons overlap, once h is below 10s + 4 + b.
    const float s = w - 10, b = getPanelBarHeight(), g = (h - 10 * s - 4 - b) / 13, x = s / 2 + 5;
    // Gives the centre of slot k, counted from the bottom; slots 2 and 6 are the separators, and
    // each one passed adds its height of 2. With s = 40 and g = 10, slot 1 is at 30, slot 2 at 61,
    // slot 3 at 60 + 30 + 2 = 92 and slot 12 at 380 + 120 + 4 = 504. The top button then ends at
    // 524, one gap below the title bar that starts at 534.
    const auto centreY = [&](int k) -> float {
        if (k == 1) return s / 2 + g;
        if (k == 2) return s + 2 * g + 1;
        if (k <= 5) return (k - 1.5f) * s + k * g + 2;
        if (k == 6) return 4 * s + 6 * g + 3;
        return (k - 2.5f) * s + k * g + 4;
    };
    for (const Tool& t : tools) {
        // Creation happens once per button, so later layouts add no second child or tooltip and
        // only resize and move it.
        if (!*t.slot) {
            CCControlButton* button =
                editorwidgets::imageButton(t.normal, this, t.action, CCControlEventTouchUpInside, -10);
            // A failed button leaves its slot null and its place in the column empty, since
            // positions depend on k alone. The next layout tries again.
            if (!button) continue;
            if (t.highlighted) editorwidgets::setHighlightedImage(button, t.highlighted);
            addChild(button, 1);
            addToolTip(button, t.tip);
            *t.slot = button;
        }
        (*t.slot)->setPreferredSize(CCSize(s, s));
        (*t.slot)->setPosition(CCPoint(x, centreY(t.k)));
    }
    const std::pair<CCSprite**, int> separators[] = {{&m_pSeparator1, 2}, {&m_pSeparator2, 6}};
    for (const auto& [slot, k] : separators) {
        // The assignment inside the condition creates the sprite on the first layout and adds it
        // only if that worked.
        if (!*slot && (*slot = CCSprite::create("tool_separator.png"))) addChild(*slot, 1);
        if (!*slot) continue;
        const CCSize image = (*slot)->getContentSize();
        // Guards the divisions against an image without size. An image of 20 x 4 with s = 40 gets
        // scales 2 and 0.5, so it is drawn 40 x 2, the height the gap formula reserves.
        if (image.width > 0 && image.height > 0) {
            (*slot)->setScaleX(s / image.width);
            (*slot)->setScaleY(2 / image.height);
        }
        (*slot)->setPosition(CCPoint(x, centreY(k)));
    }
}

void ToolPanel::recoveryButtonStateNormal() {
    for (int i = 0; i < 10; ++i)
        if (CCControlButton* b = getButton(i)) b->setHighlighted(false);
}

// Clearing all highlights first keeps at most one tool lit. A null sender, as when a tool is
// chosen before the first layout, lights nothing, but the notifications are still posted, in the
// order listed.
void ToolPanel::press(CCObject* sender, std::initializer_list<const char*> notifications) {
    recoveryButtonStateNormal();
    if (auto* button = dynamic_cast<CCControlButton*>(sender)) button->setHighlighted(true);
    for (const char* name : notifications) CCNotificationCenter::sharedNotificationCenter()->postNotification(name);
}

// Selection and colour picking post a state notification only; the other tools that use press()
// also announce a bar, before their state.
void ToolPanel::onSelection(CCObject* sender, unsigned int) { press(sender, {"notificationStateSelection"}); }
void ToolPanel::onLayerPos(CCObject* sender, unsigned int) {
    press(sender, {"notificationBarLayerPosAppear", "notificationStateLayerPos"});
}
void ToolPanel::onTransform(CCObject* sender, unsigned int) {
    press(sender, {"notificationBarTransformAppear", "notificationStateTransformLayer"});
}
void ToolPanel::onBrush(CCObject* sender, unsigned int) {
    press(sender, {"notificationBarBrushAppear", "notificationStateDraw"});
}
void ToolPanel::onEraser(CCObject* sender, unsigned int) {
    press(sender, {"notificationBarEraserAppear", "notificationStateEraser"});
}
void ToolPanel::onPickColor(CCObject* sender, unsigned int) { press(sender, {"notificationStatePickColor"}); }
void ToolPanel::onText(CCObject* sender, unsigned int) {
    press(sender, {"notificationBarTextAppear", "notificationStateText"});
}
void ToolPanel::onImage(CCObject* sender, unsigned int) {
    // The bar notification is posted on both sides of the state one, so its observers are called
    // twice per click.
    press(sender, {"notificationBarImageAppear", "notificationStateImage", "notificationBarImageAppear"});
}
void ToolPanel::onCanvasZoom(CCObject* sender, unsigned int) {
    press(sender, {"notificationBarZoomAppear", "notificationStateCanvasZoom"});
}

// Does not go through press(), so the last chosen tool stays highlighted during playback. The two
// notifications go out before the bridge is told of the play state.
void ToolPanel::onPlay(CCObject*, unsigned int) {
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    centre->postNotification("notificationPlay");
    centre->postNotification("notificationBarPlayAppear");
    bridge::setDauberyState("kDauberyStatePlay");
}

// No button in the initUI() table uses this handler, and it leaves the highlight where it was.
void ToolPanel::onLayerZoom(CCObject*, unsigned int) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationStateLayerZoom");
}

// Passing the stored button makes the highlight follow a tool chosen from code just as it follows
// a click. toolPlay() is the exception, because onPlay() ignores its sender.
void ToolPanel::toolSelection() { onSelection(m_pButtonSelection, CCControlEventTouchUpInside); }
void ToolPanel::toolBrush() { onBrush(m_pButtonBrush, CCControlEventTouchUpInside); }
void ToolPanel::toolEraser() { onEraser(m_pButtonEraser, CCControlEventTouchUpInside); }
void ToolPanel::toolText() { onText(m_pButtonText, CCControlEventTouchUpInside); }
void ToolPanel::toolImage() { onImage(m_pButtonImage, CCControlEventTouchUpInside); }
void ToolPanel::toolPickColor() { onPickColor(m_pButtonPickColor, CCControlEventTouchUpInside); }
void ToolPanel::toolCanvasZoom() { onCanvasZoom(m_pButtonCanvasZoom, CCControlEventTouchUpInside); }
void ToolPanel::toolPlay() { onPlay(m_pButtonPlay, CCControlEventTouchUpInside); }
