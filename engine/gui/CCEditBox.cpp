/*
 * Keeps a button in the scene and a platform text field in step. Most setters store the value in
 * the box and pass it on when a field exists, while the text is read back from the field. Geometry
 * and scene calls go to the button first and then to the field. A release inside the box opens the
 * keyboard, and the keyboard notifications tell the field how far to move so that the box is not
 * covered. The field can be null at any time, so each use is checked.
 */
#include "engine/gui/CCEditBox.h"

#include "engine/foundation/CCAffineTransform.h"
#include "engine/foundation/CreateInitialised.h"

namespace stage2d {
namespace extension {

// Only the normal background is needed to build the button; the other two are added per state
// afterwards, and a null one is skipped.
CCEditBox* CCEditBox::create(const CCSize& size, CCScale9Sprite* normal9SpriteBg, CCScale9Sprite* pressed9SpriteBg,
                             CCScale9Sprite* disabled9SpriteBg) {
    CCEditBox* box = createInitialised<CCEditBox>(
        [&](CCEditBox* b) { return b->initWithSizeAndBackgroundSprite(size, normal9SpriteBg); });
    if (!box) return nullptr;
    if (pressed9SpriteBg) box->setBackgroundSpriteForState(pressed9SpriteBg, CCControlStateHighlighted);
    if (disabled9SpriteBg) box->setBackgroundSpriteForState(disabled9SpriteBg, CCControlStateDisabled);
    return box;
}

CCEditBox::CCEditBox() = default;

// The box is the field's sole owner. The delegate is a plain pointer and is not deleted here.
CCEditBox::~CCEditBox() { delete m_pEditBoxImpl; }

bool CCEditBox::initWithSizeAndBackgroundSprite(const CCSize& size, CCScale9Sprite* normal9SpriteBg) {
    if (!CCControlButton::initWithBackgroundSprite(normal9SpriteBg)) return false;
    // Made before the size and position are set below, so that the overrides pass these on to the
    // field. While the base init runs the pointer is still null, and the overrides skip it.
    m_pEditBoxImpl = __createSystemEditBox(this);
    if (m_pEditBoxImpl && !m_pEditBoxImpl->initWithSize(size)) {
        // No view to lay a text field over: the box keeps its settings without one.
        delete m_pEditBoxImpl;
        m_pEditBoxImpl = nullptr;
    }
    // The zoom would scale the button alone, since no scale is passed to the field.
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    setPosition(CCPoint(0, 0));
    // Bound to the release inside, so a touch that slides off the box before lifting does not open
    // the keyboard.
    addTargetWithActionForControlEvents(this, cccontrol_selector(CCEditBox::touchDownAction),
                                        CCControlEventTouchUpInside);
    return true;
}

void CCEditBox::touchDownAction(CCObject*, unsigned int) {
    if (m_pEditBoxImpl) m_pEditBoxImpl->openKeyboard();
}

// Stored in both places: getDelegate answers from the box, while the field reports through its own
// copy. Null clears both.
void CCEditBox::setDelegate(CCEditBoxDelegate* delegate) {
    m_pDelegate = delegate;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setDelegate(delegate);
}

// m_strText holds the last text set by code; what the user types does not reach it.
void CCEditBox::setText(const char* text) {
    if (!text) return;
    m_strText = text;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setText(text);
}

// Asks the field, so typed text is included. The pointer belongs to the field and lasts only until
// the next call, so copy the text to keep it. The result is never null.
const char* CCEditBox::getText() {
    if (m_pEditBoxImpl) {
        if (const char* text = m_pEditBoxImpl->getText()) return text;
    }
    return "";
}

void CCEditBox::setFont(const char* fontName, int fontSize) {
    // Without a name the size still applies, with the font already set.
    if (!fontName) {
        setFontSize(fontSize);
        return;
    }
    m_strFontName = fontName;
    m_nFontSize = fontSize;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setFont(fontName, fontSize);
}

// The field takes name and size only together, and a size of -1 means none was set yet.
// setFontName("Arial") followed by setFontSize(24) stores the name first, then passes ("Arial",
// 24) in the second call.
void CCEditBox::setFontName(const char* fontName) {
    if (!fontName) return;
    m_strFontName = fontName;
    if (m_pEditBoxImpl && m_nFontSize != -1) m_pEditBoxImpl->setFont(fontName, m_nFontSize);
}

void CCEditBox::setFontSize(int fontSize) {
    m_nFontSize = fontSize;
    // The counterpart of the check in setFontName: an empty name means none was set, so the size
    // waits in m_nFontSize.
    if (m_pEditBoxImpl && !m_strFontName.empty()) m_pEditBoxImpl->setFont(m_strFontName.c_str(), fontSize);
}

// Not stored in the box, so without a field the colour is lost.
void CCEditBox::setFontColor(const ccColor3B& color) {
    if (m_pEditBoxImpl) m_pEditBoxImpl->setFontColor(color);
}

// The placeholder has its own name and size, independent of the text font; setting one does not
// change the other.
void CCEditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    if (!fontName) {
        setPlaceholderFontSize(fontSize);
        return;
    }
    m_strPlaceholderFontName = fontName;
    m_nPlaceholderFontSize = fontSize;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void CCEditBox::setPlaceholderFontName(const char* fontName) {
    if (!fontName) return;
    m_strPlaceholderFontName = fontName;
    // Waits for a size in the same way as setFontName, but looks at the placeholder's own.
    if (m_pEditBoxImpl && m_nPlaceholderFontSize != -1) m_pEditBoxImpl->setPlaceholderFont(fontName, m_nPlaceholderFontSize);
}

void CCEditBox::setPlaceholderFontSize(int fontSize) {
    m_nPlaceholderFontSize = fontSize;
    if (m_pEditBoxImpl && !m_strPlaceholderFontName.empty()) {
        m_pEditBoxImpl->setPlaceholderFont(m_strPlaceholderFontName.c_str(), fontSize);
    }
}

// Passed straight on and not stored, like the text colour.
void CCEditBox::setPlaceholderFontColor(const ccColor3B& color) {
    if (m_pEditBoxImpl) m_pEditBoxImpl->setPlaceholderFontColor(color);
}

void CCEditBox::setPlaceHolder(const char* text) {
    if (!text) return;
    m_strPlaceHolder = text;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setPlaceHolder(text);
}

// Answers from the box's copy, so unlike getText it works without a field. The pointer lasts until
// the placeholder is set again.
const char* CCEditBox::getPlaceHolder() { return m_strPlaceHolder.c_str(); }

// init does not pass the stored default on, so the field hears of a mode only through this call.
void CCEditBox::setInputMode(EditBoxInputMode inputMode) {
    m_eEditBoxInputMode = inputMode;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setInputMode(inputMode);
}

void CCEditBox::setMaxLength(int maxLength) {
    // Stored as given, with no range check; text already set is not shortened here.
    m_nMaxLength = maxLength;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setMaxLength(maxLength);
}

// The box's own value, 0 until set, not the one the field reports.
int CCEditBox::getMaxLength() { return m_nMaxLength; }

void CCEditBox::setInputFlag(EditBoxInputFlag inputFlag) {
    m_eEditBoxInputFlag = inputFlag;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setInputFlag(inputFlag);
}

void CCEditBox::setReturnType(KeyboardReturnType returnType) {
    m_eKeyboardReturnType = returnType;
    if (m_pEditBoxImpl) m_pEditBoxImpl->setReturnType(returnType);
}

// The field gets the same position as the button, in the parent's coordinates and not converted to
// the screen.
void CCEditBox::setPosition(const CCPoint& pos) {
    CCControlButton::setPosition(pos);
    if (m_pEditBoxImpl) m_pEditBoxImpl->setPosition(pos);
}

// Passes on this node's own flag; hiding a parent does not come through here.
void CCEditBox::setVisible(bool visible) {
    CCControlButton::setVisible(visible);
    if (m_pEditBoxImpl) m_pEditBoxImpl->setVisible(visible);
}

void CCEditBox::setContentSize(const CCSize& size) {
    CCControlButton::setContentSize(size);
    if (m_pEditBoxImpl) m_pEditBoxImpl->setContentSize(size);
}

void CCEditBox::setAnchorPoint(const CCPoint& anchorPoint) {
    CCControlButton::setAnchorPoint(anchorPoint);
    if (m_pEditBoxImpl) m_pEditBoxImpl->setAnchorPoint(anchorPoint);
}

// Forwarded on each visit, which lets the field notice changes that bypass the setters, such as a
// parent that moved.
void CCEditBox::visit() {
    CCControlButton::visit();
    if (m_pEditBoxImpl) m_pEditBoxImpl->visit();
}

void CCEditBox::onEnter() {
    CCControlButton::onEnter();
    if (m_pEditBoxImpl) m_pEditBoxImpl->onEnter();
}

// Closes the keyboard because the field lies outside the scene and would otherwise keep the focus
// after the box has left.
void CCEditBox::onExit() {
    CCControlButton::onExit();
    if (m_pEditBoxImpl) m_pEditBoxImpl->closeKeyboard();
}

namespace {
// The box in world space.
CCRect worldRect(CCNode* node) {
    // Node space starts at the box's lower left corner whatever the anchor, hence the origin (0,
    // 0). For a rotated box the result is the upright rectangle around it.
    const CCSize size = node->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
}
}  // namespace

void CCEditBox::keyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    CCRect tracked = worldRect(this);
    // A little space between the box and the keyboard.
    tracked.origin.y -= 4;
    // Both rectangles must be in the same coordinates. A box clear of the keyboard needs no move,
    // and m_fAdjustHeight then keeps its earlier value.
    if (!tracked.intersectsRect(info.end)) return;
    // The distance that lifts the box's lower edge, with its margin, to the keyboard's top. For a
    // keyboard reaching y 300 and a box at y 100 this is 300 - 96 = 204.
    m_fAdjustHeight = info.end.getMaxY() - tracked.getMinY();
    if (m_pEditBoxImpl) m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, m_fAdjustHeight);
}

void CCEditBox::keyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    // The last stored distance with its sign turned, so a move of 204 is answered by -204; it is 0
    // when no move was needed so far.
    if (m_pEditBoxImpl) m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, -m_fAdjustHeight);
}

}  // namespace extension
}  // namespace stage2d
