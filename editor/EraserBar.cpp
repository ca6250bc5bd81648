/*
 * Shows one button for each listed eraser, with a separator and sliders after them, and passes the
 * choice to the brush delegate. The names are read in the constructor, and the widgets are laid
 * out by each setContentSize after init has succeeded. The selected index ties the parts together:
 * it decides which button is grey, which name the delegate gets and whose recorded values the
 * sliders show.
 */
#include "editor/EraserBar.h"

#include "engine/foundation/CreateInitialised.h"
#include "editor/BrushDelegate.h"
#include "editor/EditorWidgets.h"
#include "engine/gui/CCControlButton.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

EraserBar* EraserBar::create() { return createInitialised<EraserBar>([](EraserBar* o) { return o->init(); }); }

EraserBar::EraserBar() {
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename("eraser.txt");
    readEraserNameFromFile(path.c_str());
}

EraserBar::~EraserBar() { removeAllChildrenWithCleanup(true); }

bool EraserBar::init() {
    if (!CIBar::init()) return false;
    // Until this is set, setContentSize reaches the base class alone, so a resize during the base
    // init builds no widgets.
    ready_ = true;
    return true;
}

void EraserBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    if (ready_) initUI(size.width, size.height);
}

void EraserBar::readEraserNameFromFile(const char* path) { m_vectorEraserName = editorwidgets::readNameList(path); }

// Null when the index lies outside the list, as with an empty one. The pointer goes into the
// vector, so it must not be kept across another read of the names.
const std::string* EraserBar::currentName() const {
    if (m_nCurrentEraser < 0 || m_nCurrentEraser >= static_cast<int>(m_vectorEraserName.size())) return nullptr;
    return &m_vectorEraserName[static_cast<size_t>(m_nCurrentEraser)];
}

void EraserBar::initUI(float, float h) {
    // For h = 60 the buttons are 40 points square, 50 apart, and centred at y = 31.
    const float y = h * 0.5f + 1, x0 = getFirstSeparatorPositionX(), s = h - 20, step = s + 10;
    // Buttons are made anew on each layout, so the old ones leave the bar before the list is
    // cleared; the icon and separator are kept and only moved.
    for (CCControlButton* b : m_vectorEraserButton) removeChild(b, true);
    m_vectorEraserButton.clear();
    if (!icon_ && (icon_ = CCSprite::create("tool_eraser.png"))) addChild(icon_);
    if (icon_) icon_->setPosition(CCPoint(x0 * 0.5f, y));
    float x = x0;
    for (size_t i = 0; i < m_vectorEraserName.size(); ++i) {
        // Moves on before the button is made, so one that fails leaves a gap and the later ones
        // keep their places.
        x += step;
        CCControlButton* b = editorwidgets::brushButton(m_vectorEraserName[i], this,
                                                        cccontrol_selector(EraserBar::selectEraser),
                                                        CCControlEventTouchUpInside, -10);
        if (!b) continue;
        b->setPreferredSize(CCSize(s, s));
        // The tag is the index in the name list, which can differ from the place in
        // m_vectorEraserButton when a button was skipped.
        b->setTag(static_cast<int>(i));
        b->setPosition(CCPoint(x, y));
        // The new buttons start untinted, so the selection has to be marked again.
        if (static_cast<int>(i) == m_nCurrentEraser) editorwidgets::tint(b, ccGRAY);
        addChild(b, 1);
        m_vectorEraserButton.push_back(b);
    }
    x += step;
    if (!separator_ && (separator_ = CCSprite::create("property_separator.png"))) addChild(separator_);
    if (separator_) {
        if (separator_->getContentSize().height > 0)
            separator_->setScaleY((h - 5) / separator_->getContentSize().height);
        separator_->setPosition(CCPoint(x, y));
    }
    sliders_.build(this, this, cccontrol_selector(EraserBar::sliderValueChanged), -10);
    sliders_.layout(x, y);
}

void EraserBar::setCurrentEraser() {
    const std::string* name = currentName();
    if (!name) return;
    if (m_pBrushDelegate) m_pBrushDelegate->setBrush(name->c_str());
    setSliderValueFromRecord();
}

void EraserBar::setSliderValueFromRecord() { sliders_.setFromRecord(currentName()); }

void EraserBar::selectEraser(CCObject* sender, unsigned int) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (!button) return;
    const int tag = button->getTag();
    // Clicking the selected eraser again does nothing, so the delegate and the sliders are not
    // reset.
    if (tag == m_nCurrentEraser || tag < 0 || tag >= static_cast<int>(m_vectorEraserName.size())) return;
    // Finds the old button by its tag, since its place in the list need not equal its index.
    for (CCControlButton* b : m_vectorEraserButton)
        if (b->getTag() == m_nCurrentEraser) editorwidgets::tint(b, ccWHITE);
    // Must change before setSliderValueFromRecord, which looks up the name through this index.
    m_nCurrentEraser = tag;
    editorwidgets::tint(button, ccGRAY);
    if (m_pBrushDelegate) m_pBrushDelegate->setBrush(m_vectorEraserName[static_cast<size_t>(tag)].c_str());
    setSliderValueFromRecord();
}

void EraserBar::sliderValueChanged(CCObject* sender, unsigned int) {
    // The name tells the sliders which eraser the change belongs to; it is null when none is
    // selected.
    sliders_.valueChanged(sender, m_pBrushDelegate, currentName());
}
