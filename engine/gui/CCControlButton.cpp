/*
 * Drives a push button from per-state tables of titles, colours, label nodes and backgrounds, out
 * of which one layout pass picks what is on screen. The per-state setters write a table entry and
 * swap child nodes; needsLayout then looks up m_eState, falls back to the normal entry, shows the
 * chosen label and background and sizes the button around them. Touches change m_isPushed and the
 * highlight, which leads to a new state, a new layout and a control event. An init method has to
 * run first: the per-state setters need the tables it makes, and needsLayout does nothing until
 * m_bParentInited is set.
 */
#include "engine/gui/CCControlButton.h"

#include "engine/actions/CCActionProperty.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/foundation/ccMacros.h"
#include "engine/gui/CCControlUtils.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/gui/RetainedSlot.h"
#include "engine/render/CCLabelBMFont.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCProtocols.h"

namespace stage2d {
namespace extension {

namespace {

// The unsigned tag is larger than a 32-bit int can hold, so it becomes negative here. Setting and
// looking up the tag both go through this constant, so they agree.
const int kZoomTag = static_cast<int>(CCControlButton::kZoomActionTag);

// Every background of the table.
template <typename Apply>
void forEachBackground(CCDictionary* table, Apply apply) {
    // setOpacity and setPreferredSize can be called before init has made the tables, so a null
    // table counts as empty.
    if (!table) return;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(table, element) { apply(static_cast<CCScale9Sprite*>(element->getObject())); }
}

// Swaps the node held for a state in a table: the old one leaves the button, the new one joins it hidden
// and centred on its anchor. The new node is held meanwhile, since it may be the old one.
void replaceStateNode(CCControlButton* button, CCDictionary* table, CCNode* node, CCControlState state, int z) {
    if (node) node->retain();
    if (auto* previous = static_cast<CCNode*>(table->objectForKey(state))) {
        button->removeChild(previous, true);
        table->removeObjectForKey(state);
    }
    // A null node just clears the entry, after which lookups for the state fall back to normal's.
    // A new node stays hidden until needsLayout picks it, so registering one for a state that is
    // not current shows nothing yet.
    if (node) {
        table->setObject(node, state);
        node->setVisible(false);
        node->setAnchorPoint(CCPoint(0.5f, 0.5f));
        button->addChild(node, z);
        node->release();
    }
}

}  // namespace

CCControlButton* CCControlButton::create() {
    return createInitialised<CCControlButton>([](CCControlButton* b) { return b->init(); });
}

CCControlButton* CCControlButton::create(CCNode* label, CCScale9Sprite* backgroundSprite) {
    return createInitialised<CCControlButton>(
        [&](CCControlButton* b) { return b->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

CCControlButton* CCControlButton::create(std::string title, const char* fontName, float fontSize) {
    return createInitialised<CCControlButton>(
        [&](CCControlButton* b) { return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize); });
}

CCControlButton* CCControlButton::create(CCScale9Sprite* sprite) {
    return createInitialised<CCControlButton>([&](CCControlButton* b) { return b->initWithBackgroundSprite(sprite); });
}

CCControlButton::CCControlButton() = default;

CCControlButton::~CCControlButton() {
    // These drop the button's own references, which are separate from those its children and
    // tables hold. The null checks matter because init can fail before the tables exist.
    CC_SAFE_RELEASE(m_currentTitle);
    CC_SAFE_RELEASE(m_titleLabel);
    CC_SAFE_RELEASE(m_backgroundSprite);
    CC_SAFE_RELEASE(m_titleDispatchTable);
    CC_SAFE_RELEASE(m_titleColorDispatchTable);
    CC_SAFE_RELEASE(m_titleLabelDispatchTable);
    CC_SAFE_RELEASE(m_backgroundSpriteDispatchTable);
}

bool CCControlButton::init() {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Helvetica", 12), CCScale9Sprite::create());
}

bool CCControlButton::initWithLabelAndBackgroundSprite(CCNode* node, CCScale9Sprite* backgroundSprite) {
    // The title's text and colour are read from the node: it must be a label with colour.
    auto* label = dynamic_cast<CCLabelProtocol*>(node);
    auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
    // Rejecting bad input comes before the base init and the tables, so a refused button has
    // nothing half built.
    if (!label || !rgba || !backgroundSprite) return false;
    if (!CCControl::init()) return false;
    // From here on needsLayout does its work; calls made earlier, such as from the base init,
    // return at once. The tables are still empty during the first layouts, which therefore have to
    // cope with null titles, labels and backgrounds.
    m_bParentInited = true;
    setTitleDispatchTable(CCDictionary::create());
    setTitleColorDispatchTable(CCDictionary::create());
    setTitleLabelDispatchTable(CCDictionary::create());
    setBackgroundSpriteDispatchTable(CCDictionary::create());
    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    CC_SAFE_RELEASE_NULL(m_currentTitle);
    setAdjustBackgroundImage(true);
    setPreferredSize(CCSizeZero);
    m_zoomOnTouchDown = true;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);
    setColor(ccc3(255, 255, 255));
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The order matters, since each of these setters lays out when normal is the current state.
    // The node's colour must be read before the node enters the label table: a layout with a label
    // but no colour entry paints it ccWHITE, and getColor would then return that instead of the
    // label's own colour.
    setTitleForState(CCString::create(label->getString() ? label->getString() : ""), CCControlStateNormal);
    setTitleColorForState(rgba->getColor(), CCControlStateNormal);
    setTitleLabelForState(node, CCControlStateNormal);
    setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);
    setLabelAnchorPoint(CCPoint(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool CCControlButton::initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize) {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create(title.c_str(), fontName, fontSize),
                                            CCScale9Sprite::create());
}

bool CCControlButton::initWithBackgroundSprite(CCScale9Sprite* sprite) {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Arial", 30), sprite);
}

void CCControlButton::setTitleLabel(CCNode* label) { assignRetained(m_titleLabel, label); }
void CCControlButton::setBackgroundSprite(CCScale9Sprite* sprite) { assignRetained(m_backgroundSprite, sprite); }
void CCControlButton::setTitleDispatchTable(CCDictionary* table) { assignRetained(m_titleDispatchTable, table); }
void CCControlButton::setTitleColorDispatchTable(CCDictionary* table) {
    assignRetained(m_titleColorDispatchTable, table);
}
// Swapping a label or background table this way neither adds its nodes as children nor lays out;
// setTitleLabelForState and setBackgroundSpriteForState do both jobs for single entries.
void CCControlButton::setTitleLabelDispatchTable(CCDictionary* table) {
    assignRetained(m_titleLabelDispatchTable, table);
}
void CCControlButton::setBackgroundSpriteDispatchTable(CCDictionary* table) {
    assignRetained(m_backgroundSpriteDispatchTable, table);
}

void CCControlButton::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    // The layout follows the base call so that it works from the state the base leaves behind.
    needsLayout();
}

void CCControlButton::setSelected(bool selected) {
    CCControl::setSelected(selected);
    needsLayout();
}

void CCControlButton::setHighlighted(bool highlighted) {
    // The state is set before the layout below, which uses it to choose title, colour, label and
    // background.
    m_eState = highlighted ? CCControlStateHighlighted : CCControlStateNormal;
    CCControl::setHighlighted(highlighted);
    // A zoom still running from the last change is stopped first, or two scale actions would pull
    // the button in different directions during a quick press and release.
    if (CCAction* zoom = getActionByTag(kZoomTag)) stopAction(zoom);
    needsLayout();
    if (m_zoomOnTouchDown) {
        // The button grows only when highlighted, enabled and not selected; every other
        // combination scales back to 1.0, so a release undoes the press.
        const float scale = isHighlighted() && isEnabled() && !isSelected() ? 1.1f : 1.0f;
        CCAction* zoom = CCScaleTo::create(0.05f, scale);
        zoom->setTag(kZoomTag);
        runAction(zoom);
    }
}

void CCControlButton::setAdjustBackgroundImage(bool adjust) {
    m_doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void CCControlButton::setPreferredSize(CCSize size) {
    // One non-zero side is enough to leave hugging mode: (120, 0) turns adjusting off and is
    // passed to the backgrounds, and needsLayout takes a side the sprite reports as 0 from the
    // title.
    if (size.width == 0 && size.height == 0) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        forEachBackground(m_backgroundSpriteDispatchTable, [&size](CCScale9Sprite* s) { s->setPreferredSize(size); });
    }
    m_preferredSize = size;
    needsLayout();
}

void CCControlButton::setLabelAnchorPoint(CCPoint anchor) {
    // The anchor is stored as well as applied, because needsLayout applies it again on each pass.
    m_labelAnchorPoint = anchor;
    if (m_titleLabel) m_titleLabel->setAnchorPoint(anchor);
}

void CCControlButton::setMargins(int marginH, int marginV) {
    // Margins count per side and only while the background hugs the title; with a fixed preferred
    // size they have no effect on the layout.
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

GLubyte CCControlButton::getOpacity() { return CCControl::getOpacity(); }

void CCControlButton::setOpacity(GLubyte opacity) {
    CCControl::setOpacity(opacity);
    // Hidden backgrounds get the opacity too, so a later state change does not bring up a sprite
    // with the old one.
    forEachBackground(m_backgroundSpriteDispatchTable, [opacity](CCScale9Sprite* s) { s->setOpacity(opacity); });
}

CCString* CCControlButton::getTitleForState(CCControlState state) {
    if (!m_titleDispatchTable) return CCString::create("");
    // A missing entry falls back to normal's, and the result is null when normal has none either,
    // so callers check for it.
    if (auto* title = static_cast<CCString*>(m_titleDispatchTable->objectForKey(state))) return title;
    return static_cast<CCString*>(m_titleDispatchTable->objectForKey(CCControlStateNormal));
}

void CCControlButton::setTitleForState(CCString* title, CCControlState state) {
    // The title may be the very object stored under this state, so it is held while the old entry
    // is removed. A null title leaves the state without an entry.
    if (title) title->retain();
    m_titleDispatchTable->removeObjectForKey(state);
    if (title) {
        m_titleDispatchTable->setObject(title, state);
        title->release();
    }
    // A change to the current state shows at once; entries for other states wait until a layout
    // looks them up.
    if (getState() == state) needsLayout();
}

const ccColor3B CCControlButton::getTitleColorForState(CCControlState state) {
    if (!m_titleColorDispatchTable) return ccWHITE;
    auto* colour = static_cast<CCColor3bObject*>(m_titleColorDispatchTable->objectForKey(state));
    if (!colour) colour = static_cast<CCColor3bObject*>(m_titleColorDispatchTable->objectForKey(CCControlStateNormal));
    return colour ? colour->value : ccWHITE;
}

void CCControlButton::setTitleColorForState(ccColor3B color, CCControlState state) {
    auto* colour = new CCColor3bObject(color);
    // The pool takes over the reference from new, leaving the table to keep the colour alive.
    colour->autorelease();
    m_titleColorDispatchTable->removeObjectForKey(state);
    m_titleColorDispatchTable->setObject(colour, state);
    if (getState() == state) needsLayout();
}

CCNode* CCControlButton::getTitleLabelForState(CCControlState state) {
    if (!m_titleLabelDispatchTable) return nullptr;
    if (auto* label = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(state))) return label;
    return static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(CCControlStateNormal));
}

void CCControlButton::setTitleLabelForState(CCNode* label, CCControlState state) {
    // Labels sit at z 1 and backgrounds at 0, so the title is drawn over its background.
    replaceStateNode(this, m_titleLabelDispatchTable, label, state, 1);
    if (getState() == state) needsLayout();
}

void CCControlButton::setTitleTTFForState(const char* fntFile, CCControlState state) {
    CCString* title = getTitleForState(state);
    // The new label starts at size 12 whatever the old one had, so setTitleTTFSizeForState has to
    // be called after this, not before. Its text comes from the state's title or, failing that,
    // normal's.
    setTitleLabelForState(CCLabelTTF::create(title ? title->getCString() : "", fntFile, 12), state);
}

const char* CCControlButton::getTitleTTFForState(CCControlState state) {
    auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label && label->getFontName() ? label->getFontName() : "";
}

void CCControlButton::setTitleTTFSizeForState(float size, CCControlState state) {
    // The lookup falls back, so for a state without its own label this resizes normal's label,
    // which other states may share. Labels of another kind are left alone.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) label->setFontSize(size);
}

float CCControlButton::getTitleTTFSizeForState(CCControlState state) {
    auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontSize() : 0.0f;
}

void CCControlButton::setTitleBMFontForState(const char* fntFile, CCControlState state) {
    CCString* title = getTitleForState(state);
    // A font file that cannot be read gives no label; the state keeps the one it has.
    if (CCLabelBMFont* label = CCLabelBMFont::create(title ? title->getCString() : "", fntFile)) {
        setTitleLabelForState(label, state);
    }
}

const char* CCControlButton::getTitleBMFontForState(CCControlState state) {
    auto* label = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state));
    return label ? label->getFntFile() : "";
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state) {
    if (!m_backgroundSpriteDispatchTable) return nullptr;
    if (auto* sprite = static_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(state))) {
        return sprite;
    }
    return static_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(CCControlStateNormal));
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    replaceStateNode(this, m_backgroundSpriteDispatchTable, sprite, state, 0);
    // Backgrounds registered after setPreferredSize pick up the stored size here. With (0, 0) the
    // sprite's own preferred size stays as it is.
    if (sprite && (m_preferredSize.width != 0 || m_preferredSize.height != 0)) {
        // One point more first, so the sprite sees a change even when it already has the size.
        sprite->setPreferredSize(CCSize(m_preferredSize.width + 1, m_preferredSize.height + 1));
        sprite->setPreferredSize(m_preferredSize);
    }
    if (getState() == state) needsLayout();
}

void CCControlButton::setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state) {
    if (CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(spriteFrame)) {
        setBackgroundSpriteForState(sprite, state);
    }
}

void CCControlButton::needsLayout() {
    if (!m_bParentInited) return;
    // The pair shown so far is hidden first, since the lookups below may choose other nodes and
    // nothing later would hide the old ones.
    if (m_titleLabel) m_titleLabel->setVisible(false);
    if (m_backgroundSprite) m_backgroundSprite->setVisible(false);
    setLabelAnchorPoint(m_labelAnchorPoint);

    CCString* title = getTitleForState(m_eState);
    // The new title is often the same object as the current one, so it is retained before the old
    // reference is released.
    CC_SAFE_RETAIN(title);
    CC_SAFE_RELEASE(m_currentTitle);
    m_currentTitle = title;
    m_currentTitleColor = getTitleColorForState(m_eState);

    setTitleLabel(getTitleLabelForState(m_eState));
    // One label can serve several states through the fallback, so text and colour are written
    // again on each layout. With a single label and a red title colour for highlighted, a press
    // turns that label red and the release gives it normal's colour back.
    if (auto* label = dynamic_cast<CCLabelProtocol*>(m_titleLabel); label && m_currentTitle) {
        label->setString(m_currentTitle->getCString());
    }
    if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(m_titleLabel)) rgba->setColor(m_currentTitleColor);
    // Both nodes are put on one common point before measuring. The old centre will do, because
    // only the size of their union is used.
    const CCPoint centre(getContentSize().width / 2, getContentSize().height / 2);
    if (m_titleLabel) m_titleLabel->setPosition(centre);

    setBackgroundSprite(getBackgroundSpriteForState(m_eState));
    if (m_backgroundSprite) m_backgroundSprite->setPosition(centre);

    // The title is measured after its new text is set. A 60 x 20 title with the default margins 8
    // and 2 gives a background of 60 + 16 by 20 + 4, that is 76 x 24.
    const CCSize titleSize = m_titleLabel ? m_titleLabel->boundingBox().size : CCSizeZero;
    if (m_backgroundSprite) {
        if (m_doesAdjustBackgroundImage) {
            m_backgroundSprite->setContentSize(
                CCSize(titleSize.width + m_marginH * 2, titleSize.height + m_marginV * 2));
        } else {
            // Each side is filled in on its own and without margins: a sprite preferring 120 x 0
            // around a 60 x 20 title becomes 120 x 20.
            CCSize preferred = m_backgroundSprite->getPreferredSize();
            if (preferred.width <= 0) preferred.width = titleSize.width;
            if (preferred.height <= 0) preferred.height = titleSize.height;
            m_backgroundSprite->setContentSize(preferred);
        }
    }

    const CCRect titleRect = m_titleLabel ? m_titleLabel->boundingBox() : CCRectZero;
    const CCRect backgroundRect = m_backgroundSprite ? m_backgroundSprite->boundingBox() : CCRectZero;
    setContentSize(CCControlUtils::CCRectUnion(titleRect, backgroundRect).size);

    // The content size has just changed, so the centre is worked out again; for 76 x 24 it is (38,
    // 12).
    const CCPoint newCentre(getContentSize().width / 2, getContentSize().height / 2);
    if (m_titleLabel) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

bool CCControlButton::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // Returning false declines the touch, so a hidden or disabled button, or one under a hidden
    // parent, does not start a press.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_isPushed = true;
    // The highlight goes on before the event, so listeners find the button already in its pressed
    // look.
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // A button that is disabled or selected in mid-drag loses its highlight and sends no drag
    // events.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    // The highlight doubles as a record of whether the last position was inside. Sliding out sends
    // drag exit once, further moves outside send drag outside, and coming back sends drag enter.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(CCControlEventTouchDragEnter);
    } else if (inside && isHighlighted()) {
        sendActionsForControlEvents(CCControlEventTouchDragInside);
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(CCControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* touch, CCEvent*) {
    // The push and the highlight are cleared before the event, so listeners see a released button.
    // The inside test also runs after that, against the layout for the normal state.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside : CCControlEventTouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch*, CCEvent*) {
    // A cancelled touch resets the button like a release but sends neither of the touch-up events.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

}  // namespace extension
}  // namespace stage2d
