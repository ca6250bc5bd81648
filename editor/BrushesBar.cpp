/*
 * Keeps a row of favourite brushes in step with a list of names read from a file. A button's tag
 * is its index in that list, while its x position tells the slot it occupies; after a reorder the
 * two differ until DelayProcess renumbers the tags, the list and the current index and writes the
 * file. Touches on the row come to the bar, which hands them to the button under the finger; the
 * button's events return through selectBrush, which either chooses the brush or starts a drag.
 * Choosing informs the delegate first and then loads the sliders.
 */
#include "editor/BrushesBar.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/CreateInitialised.h"
#include "editor/BrushDelegate.h"
#include "editor/EditorWidgets.h"
#include "editor/ManageFile.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// At most this many names get a button; later names stay in the list and are written back behind
// the row.
const int kSlots = 8;
std::string previewImage(const std::string& name) { return name + "_prev.png"; }
}  // namespace

BrushesBar* BrushesBar::create() { return createInitialised<BrushesBar>([](BrushesBar* o) { return o->init(); }); }

// The names are loaded here because the first layout makes its buttons from them.
BrushesBar::BrushesBar() {
    m_strFavouriteFile = ManageFile::configFavouriteBrushFile();
    readBrushNameFromFile(m_strFavouriteFile.c_str());
}

BrushesBar::~BrushesBar() {
    removeAllChildrenWithCleanup(true);
    m_pBrushDelegate = nullptr;
}

bool BrushesBar::init() {
    if (!CIBar::init()) return false;
    setTouchMode(kCCTouchesOneByOne);
    // Between the replace button and sliders at -12, which are asked before the bar, and the brush
    // buttons at -10, which the bar serves itself from ccTouchBegan.
    setTouchPriority(-11);
    setTouchEnabled(true);
    // Until this is set, setContentSize just passes the size to the base class, so a size set
    // during the base init builds nothing.
    ready_ = true;
    return true;
}

void BrushesBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    if (ready_) initUI(size.width, size.height);
}

// Null when the list is empty or the index lies outside it. The pointer goes into the vector, so
// it must not be kept past a change of the list.
const std::string* BrushesBar::currentName() const {
    if (m_nCurrentBrush < 0 || m_nCurrentBrush >= static_cast<int>(m_vectorBrushName.size())) return nullptr;
    return &m_vectorBrushName[static_cast<size_t>(m_nCurrentBrush)];
}

// The button reports both a release and a drag inside it to selectBrush. The tag must be the
// name's index in m_vectorBrushName, as choose looks the name up by it.
CCControlButton* BrushesBar::makeBrushButton(const std::string& name, float side, int tag) {
    CCControlButton* button = editorwidgets::brushButton(name, this, cccontrol_selector(BrushesBar::selectBrush),
                                                         CCControlEventTouchUpInside | CCControlEventTouchDragInside,
                                                         -10);
    if (!button) return nullptr;
    button->setPreferredSize(CCSize(side, side));
    button->setTag(tag);
    return button;
}

// With h = 70, x0 = 40 and eight names, the buttons are 50 square and the slots run from x = 100
// to 520 in steps of 60 at y = 36; the replace button follows at 580 and the separator at 640,
// from where the sliders are laid out.
void BrushesBar::initUI(float, float h) {
    // The slots and buttons are made once; every layout fits them to the height (buttons h - 20 square on the
    // centre line h x 0.5 + 1, slots that far apart plus 10) and moves what follows them.
    if (!built_) {
        built_ = true;
        m_vectorBrushButton.clear();
        if ((icon_ = CCSprite::create("tool_brush.png"))) addChild(icon_);
        for (int i = 0; i < kSlots && i < static_cast<int>(m_vectorBrushName.size()); ++i) {
            // The slot is added even if its button cannot be made, so that index i keeps meaning
            // slot i.
            m_vectorButtonPos.push_back(CCPointZero);
            CCControlButton* button = makeBrushButton(m_vectorBrushName[static_cast<size_t>(i)], h - 20, i);
            if (!button) continue;
            // New slots still have x = 0, so a button left at 0 would be taken for slot 0 whatever
            // its tag. At -1 getButtonIndex finds no slot, and the placing below falls back on the
            // tag.
            button->setPosition(CCPoint(-1, 0));  // in no slot until placed below
            // m_nCurrentBrush starts at 0, so the first button shows as the chosen one.
            if (i == 0) editorwidgets::tint(button, ccGRAY);
            addChild(button);
            m_vectorBrushButton.push_back(button);
        }
        if ((replace_ = editorwidgets::imageButton("property_brush_replace.png", this,
                                                   cccontrol_selector(BrushesBar::replaceBrush),
                                                   CCControlEventTouchUpInside, -12)))
            addChild(replace_);
        if ((separator_ = CCSprite::create("property_separator.png"))) addChild(separator_);
        sliders_.build(this, this, cccontrol_selector(BrushesBar::sliderValueChanged), -12);
    }
    const float y = h * 0.5f + 1, x0 = getFirstSeparatorPositionX();
    side_ = h - 20;
    const float step = side_ + 10;
    if (icon_) icon_->setPosition(CCPoint(x0 * 0.5f, y));
    // A button keeps the slot it shows (a reorder may not have renumbered it yet); one between slots goes by
    // its tag.
    std::vector<std::pair<CCControlButton*, int>> slots;
    // The slots must be read before the next loop moves them, since getButtonIndex compares with
    // the old positions.
    for (CCControlButton* b : m_vectorBrushButton) {
        const int slot = getButtonIndex(b);
        slots.push_back({b, slot >= 0 ? slot : b->getTag()});
    }
    float x = x0;
    for (CCPoint& position : m_vectorButtonPos) {
        x += step;
        position = CCPoint(x, y);
    }
    for (const auto& [button, slot] : slots) {
        button->setPreferredSize(CCSize(side_, side_));
        if (slot >= 0 && slot < static_cast<int>(m_vectorButtonPos.size()))
            button->setPosition(m_vectorButtonPos[static_cast<size_t>(slot)]);
    }
    x += step;
    if (replace_) {
        replace_->setPreferredSize(CCSize(side_, side_));
        replace_->setPosition(CCPoint(x, y));
    }
    x += step;
    if (separator_) {
        // A separator without height is left unscaled, which avoids dividing by zero.
        if (separator_->getContentSize().height > 0)
            separator_->setScaleY((h - 5) / separator_->getContentSize().height);
        separator_->setPosition(CCPoint(x, y));
    }
    sliders_.layout(x, y);
}

void BrushesBar::setCurrentBrush() {
    const std::string* name = currentName();
    if (!name) return;
    // The delegate must have the brush before the sliders are set, because the sliders then report
    // their values to it as settings of its current brush.
    if (m_pBrushDelegate) m_pBrushDelegate->setBrush(name->c_str());
    setSliderValueFromRecord();
}

void BrushesBar::setSliderValueFromRecord() { sliders_.setFromRecord(currentName()); }

void BrushesBar::readBrushNameFromFile(const char* path) { m_vectorBrushName = editorwidgets::readNameList(path); }

int BrushesBar::isBrushInVector(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_vectorBrushName.size(); ++i)
        if (m_vectorBrushName[i] == name) return static_cast<int>(i);
    return -1;
}

void BrushesBar::writeFavourites() const { editorwidgets::writeNameList(m_strFavouriteFile, m_vectorBrushName); }

// Puts name in the current brush's place in the list, the file and the row. Null, a name already
// in the list, or no current brush changes nothing.
void BrushesBar::addBrush(const char* name) {
    if (!name || isBrushInVector(name) >= 0 || !currentName()) return;
    const int current = m_nCurrentBrush;
    m_vectorBrushName[static_cast<size_t>(current)] = name;
    writeFavourites();
    // Looked up by tag: a button that could not be made leaves the vector shorter, so positions in
    // it need not equal list indices.
    const auto old = std::find_if(m_vectorBrushButton.begin(), m_vectorBrushButton.end(),
                                  [&](CCControlButton* b) { return b->getTag() == current; });
    CCPoint position = current < static_cast<int>(m_vectorButtonPos.size())
                           ? m_vectorButtonPos[static_cast<size_t>(current)]
                           : CCPointZero;
    CCSize size(side_, side_);
    if (old != m_vectorBrushButton.end()) {
        // If the old button is sliding, the new one goes straight to where the slide would end.
        position = restingPosition(*old);
        size = (*old)->getContentSize();
        // The slide map and the drag record refer to the button by pointer, so both let go of it
        // before it is removed; ccTouchCancelled skips a nulled entry.
        m_mapSlideTo.erase(*old);
        for (auto& home : m_dragHome)
            if (home.first == *old) home.first = nullptr;
        removeChild(*old, true);
    }
    CCControlButton* button = makeBrushButton(name, size.width, current);
    if (button) {
        button->setPreferredSize(size);
        button->setPosition(position);
        editorwidgets::tint(button, ccGRAY);
        addChild(button);
    }
    // Replacing in place keeps the vector's order. With no new button the entry must go, as it
    // still points to the removed one.
    if (old != m_vectorBrushButton.end()) {
        if (button)
            *old = button;
        else
            m_vectorBrushButton.erase(old);
    } else if (button) {
        m_vectorBrushButton.push_back(button);
    }
    if (m_pBrushDelegate) m_pBrushDelegate->setBrush(name);
    setSliderValueFromRecord();
}

// Rebuilds the row from the favourite file, dropping the old buttons together with the slides and
// drag positions that point to them. Slots are added when there are more names than before, but
// none are taken away.
void BrushesBar::refreshBrushes() {
    for (CCControlButton* b : m_vectorBrushButton) b->removeFromParentAndCleanup(true);
    m_vectorBrushButton.clear();
    forgetSlides();
    m_dragHome.clear();
    readBrushNameFromFile(m_strFavouriteFile.c_str());
    for (int i = 0; i < kSlots && i < static_cast<int>(m_vectorBrushName.size()); ++i) {
        if (i >= static_cast<int>(m_vectorButtonPos.size())) {
            // The bar was built with fewer names: a new slot follows the last one.
            const float step = side_ + 10;
            // With the last slot at x = 220 and a side of 50, the new one lies at 280. Without
            // slots, counting starts from the first separator, as in initUI.
            const CCPoint last = m_vectorButtonPos.empty()
                                     ? CCPoint(getFirstSeparatorPositionX(), getContentSize().height * 0.5f + 1)
                                     : m_vectorButtonPos.back();
            m_vectorButtonPos.push_back(CCPoint(last.x + step, last.y));
        }
        CCControlButton* button = makeBrushButton(m_vectorBrushName[static_cast<size_t>(i)], side_, i);
        if (!button) continue;
        button->setPosition(m_vectorButtonPos[static_cast<size_t>(i)]);
        addChild(button);
        m_vectorBrushButton.push_back(button);
    }
    if (m_vectorBrushButton.empty()) {
        m_nCurrentBrush = 0;
        return;
    }
    // A full row chooses its eighth button, the place replaceBrush also works on; a shorter row
    // chooses its first.
    choose(m_vectorBrushButton.size() >= kSlots ? m_vectorBrushButton[kSlots - 1] : m_vectorBrushButton[0]);
}

void BrushesBar::choose(CCControlButton* button) {
    if (!button) return;
    const int tag = button->getTag();
    if (tag < 0 || tag >= static_cast<int>(m_vectorBrushName.size())) return;
    // The old choice is whitened before the new one is greyed, so choosing the current brush again
    // leaves it grey.
    for (CCControlButton* b : m_vectorBrushButton)
        if (b->getTag() == m_nCurrentBrush) editorwidgets::tint(b, ccWHITE);
    m_nCurrentBrush = tag;
    editorwidgets::tint(button, ccGRAY);
    if (m_pBrushDelegate) m_pBrushDelegate->setBrush(m_vectorBrushName[static_cast<size_t>(tag)].c_str());
    setSliderValueFromRecord();
}

void BrushesBar::selectBrush(CCObject* sender, unsigned int event) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (!button) return;
    // Drag events can repeat during one touch, and the existing drag sprite stops a second start.
    // A button between slots cannot start a drag either, as there is no slot to count from.
    if (event == CCControlEventTouchDragInside) {
        // Dragging the current brush starts a reorder.
        if (m_pDragSprite || getButtonIndex(button) == -1 || button->getTag() != m_nCurrentBrush) return;
        const std::string* name = currentName();
        if (!name) return;
        m_pDragSprite = CCScale9Sprite::create(previewImage(*name).c_str());
        // Without a sprite from the preview the panel image stands in; if neither gives one, no
        // drag starts.
        if (!m_pDragSprite) m_pDragSprite = CCScale9Sprite::create("cipanel_content.png");
        if (!m_pDragSprite) return;
        m_pDragSprite->setScale(0.45f);
        m_pDragSprite->setOpacity(128);
        m_pDragSprite->setPosition(button->getPosition());
        addChild(m_pDragSprite, 2);
        // While hidden, the button is passed over by getButtonFromPos, so its slot counts as the
        // gap the others move into.
        button->setVisible(false);
        m_nDragCurPos = m_nDragStartPos = getButtonIndex(button);
        m_dragHome.clear();
        // Slides from an earlier drop may still be running, so the row is recorded where it will
        // rest, not where it stands.
        for (CCControlButton* b : m_vectorBrushButton) m_dragHome.push_back({b, restingPosition(b)});
        return;
    }
    if (event == CCControlEventTouchUpInside) choose(button);
}

// Makes the eighth slot's button current before the notification goes out, so that a following
// addBrush overwrites that favourite. With no button found in that slot, nothing is posted.
void BrushesBar::replaceBrush(CCObject*, unsigned int) {
    CCControlButton* button = getButtonFromPos(kSlots - 1, 0);
    if (!button) return;
    button->setHighlighted(true);
    choose(button);
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationActiveAddBrushPanel");
}

void BrushesBar::sliderValueChanged(CCObject* sender, unsigned int) {
    sliders_.valueChanged(sender, m_pBrushDelegate, currentName());
}

// Compares x alone, within 0.1; a button sliding between slots gives -1.
int BrushesBar::getButtonIndex(CCControlButton* button) const {
    if (!button) return -1;
    for (size_t i = 0; i < m_vectorButtonPos.size(); ++i)
        if (std::fabs(m_vectorButtonPos[i].x - button->getPositionX()) < 0.1f) return static_cast<int>(i);
    return -1;
}

// nth counts from 0 among the visible buttons in the slot: 0 asks for its occupant, 1 for a second
// button sharing it.
CCControlButton* BrushesBar::getButtonFromPos(int slot, int nth) const {
    if (slot < 0 || slot >= static_cast<int>(m_vectorButtonPos.size()) || m_vectorBrushButton.empty()) return nullptr;
    const float x = std::trunc(m_vectorButtonPos[static_cast<size_t>(slot)].x);
    int seen = 0;
    for (CCControlButton* b : m_vectorBrushButton) {
        if (!b->isVisible() || std::fabs(b->getPositionX() - x) >= 0.1f) continue;
        if (seen++ == nth) return b;
    }
    return nullptr;
}

bool BrushesBar::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!containsTouchLocation(touch)) return false;
    m_pTouchedButton = nullptr;
    // Only the brush buttons are asked: the sliders and the replace button take their own touches first.
    for (CCControlButton* b : m_vectorBrushButton) {
        if (b->ccTouchBegan(touch, event)) {
            m_pTouchedButton = b;
            break;
        }
    }
    // A touch between the buttons is claimed too, with no button to pass it on to.
    return true;
}

void BrushesBar::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // The button goes first: its drag event can create the sprite through selectBrush, and the
    // sprite then follows this same move.
    if (m_pTouchedButton) m_pTouchedButton->ccTouchMoved(touch, event);
    if (m_pDragSprite) {
        const CCPoint p = convertTouchToNodeSpace(touch);
        m_pDragSprite->setPosition(p);
        MoveBrushButtonsWhileDrag(p);
    }
}

void BrushesBar::MoveBrushButtonsWhileDrag(CCPoint p) {
    const int n = static_cast<int>(m_vectorButtonPos.size());
    if (n == 0) return;
    // With slots at 100, 160 and 220, p.x = 170 gives 1, 230 gives 2, and 90 stays at 0.
    int target = 0;
    for (int i = 0; i < n - 1; ++i)
        if (m_vectorButtonPos[static_cast<size_t>(i)].x < p.x && m_vectorButtonPos[static_cast<size_t>(i + 1)].x > p.x)
            target = i;
    if (p.x > m_vectorButtonPos[static_cast<size_t>(n - 1)].x) target = n - 1;
    if (target == m_nDragCurPos) return;
    const auto moveTo = [&](CCControlButton* b, int slot) {
        if (!b) return;
        b->stopAllActions();
        b->runAction(CCMoveTo::create(0.2f, m_vectorButtonPos[static_cast<size_t>(slot)]));
        // Remembered so that restingPosition can tell where the slide ends while it is still
        // running.
        m_mapSlideTo[b] = m_vectorButtonPos[static_cast<size_t>(slot)];
    };
    // The gap travels from m_nDragCurPos to target, and the buttons it passes move one slot the
    // other way: from 4 to 2, slot 3's button goes to 4 and slot 2's to 3. A button caught between
    // slots is not found and keeps its present target.
    if (target < m_nDragCurPos) {
        for (int j = m_nDragCurPos - 1; j >= target; --j) moveTo(getButtonFromPos(j, 0), j + 1);
    } else {
        for (int j = m_nDragCurPos + 1; j <= target; ++j) moveTo(getButtonFromPos(j, 0), j - 1);
    }
    m_nDragCurPos = target;
}

void BrushesBar::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (m_pTouchedButton) {
        m_pTouchedButton->setVisible(true);
        // A drop in the starting slot needs no move and no write, as the hidden button stayed
        // there.
        if (m_nDragCurPos >= 0 && m_nDragCurPos != m_nDragStartPos) {
            m_pTouchedButton->stopAllActions();
            m_mapSlideTo.erase(m_pTouchedButton);
            m_pTouchedButton->setPosition(m_vectorButtonPos[static_cast<size_t>(m_nDragCurPos)]);
            m_bWritePending = true;
        }
        m_pTouchedButton->ccTouchEnded(touch, event);
    }
    endDrag();
}

void BrushesBar::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (m_nDragStartPos >= 0) {
        // Every button back where it rested before the drag: the dragged one in its slot, the ones that made
        // room for it in theirs.
        for (const auto& [b, position] : m_dragHome) {
            if (!b) continue;
            b->stopAllActions();
            m_mapSlideTo.erase(b);
            b->setPosition(position);
        }
    }
    if (m_pTouchedButton) {
        m_pTouchedButton->setVisible(true);
        m_pTouchedButton->ccTouchCancelled(touch, event);
    }
    endDrag();
}

void BrushesBar::endDrag() {
    m_pTouchedButton = nullptr;
    // These values and a null sprite tell DelayProcess that the row is free, so they are reset
    // before a write is scheduled.
    m_nDragCurPos = m_nDragStartPos = -1;
    m_dragHome.clear();
    if (m_pDragSprite) {
        m_pDragSprite->removeFromParentAndCleanup(true);
        m_pDragSprite = nullptr;
    }
    // The new order, or one dropped before this touch began, is written.
    if (m_bWritePending) scheduleWrite();
}

CCPoint BrushesBar::restingPosition(CCControlButton* button) const {
    const auto found = m_mapSlideTo.find(button);
    return found != m_mapSlideTo.end() ? found->second : button->getPosition();
}

void BrushesBar::scheduleWrite() {
    // The wait outlasts the 0.2 second slides. A sequence already waiting is not stopped; if
    // nothing moves in between, the later run just writes the same list again.
    runAction(CCSequence::create(CCDelayTime::create(0.9f),
                                 CCCallFunc::create(this, callfunc_selector(BrushesBar::DelayProcess)), nullptr));
}

void BrushesBar::DelayProcess() {
    // While the row is held the buttons are on their way (and the dragged one is hidden): the new order is
    // written once it is let go.
    if (m_nDragStartPos >= 0 || m_pDragSprite) {
        m_bWritePending = true;
        return;
    }
    m_bWritePending = false;
    // Slides still running end where they were going.
    for (CCControlButton* b : m_vectorBrushButton) {
        // The target has to be read before forgetSlides empties the map.
        const CCPoint rest = restingPosition(b);
        b->stopAllActions();
        b->setPosition(rest);
    }
    forgetSlides();
    const int slots = static_cast<int>(std::min(m_vectorButtonPos.size(), m_vectorBrushButton.size()));
    // A slot holding two buttons gives one to a free slot.
    for (int i = 0; i < slots; ++i) {
        // If slot 3 holds two buttons and slot 5 is the first empty one, the second button of slot
        // 3 goes to 5.
        CCControlButton* second = getButtonFromPos(i, 1);
        if (!second) continue;
        for (int j = 0; j < slots; ++j) {
            if (getButtonFromPos(j, 0)) continue;
            second->setPosition(m_vectorButtonPos[static_cast<size_t>(j)]);
            break;
        }
    }
    // The new order is the buttons' from left to right, then the names beyond the row as they were: every
    // name is written once. The list, the tags and the current brush follow it, so later writes keep it.
    std::vector<CCControlButton*> row, others;
    // A tag outside the list has no name to write, so such a button is kept apart and put back
    // behind the row.
    for (CCControlButton* b : m_vectorBrushButton)
        (b->getTag() >= 0 && b->getTag() < static_cast<int>(m_vectorBrushName.size()) ? row : others).push_back(b);
    std::stable_sort(row.begin(), row.end(),
                     [](CCControlButton* a, CCControlButton* b) { return a->getPositionX() < b->getPositionX(); });
    std::vector<std::string> names;
    std::vector<bool> placed(m_vectorBrushName.size(), false);
    int current = m_nCurrentBrush;
    // Take names A, B, C with A current and dropped in the third slot: the row reads tags 1, 2, 0,
    // the list becomes B, C, A, the tags become 0, 1, 2 and current becomes 2. The old tag is read
    // before it is overwritten because it still indexes the old list.
    for (size_t i = 0; i < row.size(); ++i) {
        const int tag = row[i]->getTag();
        names.push_back(m_vectorBrushName[static_cast<size_t>(tag)]);
        placed[static_cast<size_t>(tag)] = true;
        if (tag == m_nCurrentBrush) current = static_cast<int>(i);
        row[i]->setTag(static_cast<int>(i));
    }
    for (size_t i = 0; i < m_vectorBrushName.size(); ++i)
        if (!placed[i]) names.push_back(m_vectorBrushName[i]);
    m_vectorBrushButton = row;
    m_vectorBrushButton.insert(m_vectorBrushButton.end(), others.begin(), others.end());
    m_vectorBrushName = names;
    // Stored after the loop, which compares the old tags with the old index.
    m_nCurrentBrush = current;
    writeFavourites();
}
