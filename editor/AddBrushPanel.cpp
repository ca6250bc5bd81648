/*
 * Lets the user choose a brush from five category tabs, see it in a preview strip and arrange up
 * to seven favourites in a row by dragging. The first setContentSize with a panel bar builds the
 * contents from name lists. The panel receives the touches itself and passes them to the button
 * under the finger, whose drag event starts either a copy from a tab or the move of a favourite.
 * That drag lives in m_dragItem, m_nDropIndex and m_bInsertDrag until the touch ends or is
 * cancelled. Only onDone writes the result to the favourites file.
 */
#include "editor/AddBrushPanel.h"

#include <algorithm>
#include <cstdio>

#include "editor/EditorWidgets.h"
#include "editor/ManageFile.h"
#include "editor/ShowBrushView.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCSprite.h"
#include "kits/appkit/Trace.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
// Favourites carry the tags 10000 to 10006. The base is a multiple of 8, which
// selectFavoriateBrush relies on when it masks off the low three bits.
const int kRowTag = 10000;
const int kRowSlots = 7;
// In the order of the category numbers used by category() and getCategory(); a changed order would
// put the wrong picture on a tab.
const char* const kTabImages[5] = {"replacebrush_brush.png", "replacebrush_pen.png", "replacebrush_blur.png",
                                   "replacebrush_decoration.png", "replacebrush_pencil.png"};
}  // namespace

CMyITabView* CMyITabView::create(int count) {
    auto* view = new CMyITabView(count);
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

void CMyITabView::onTabChanged(CITabView* view, int oldTab, int newTab) {
    // The cast gives null when the view has no parent or another kind of parent, and the change is
    // then ignored.
    if (auto* picker = dynamic_cast<AddBrushPanel*>(getParent())) picker->notifyTabChanged(view, oldTab, newTab);
}

// The node's own tag also marks its move action, so a new move replaces the one still running
// instead of competing with it. The tag must therefore be final before the call: changed in
// between, the old move would not be found.
void SetPositionAnimatiaon(CCNode* node, float duration, const CCPoint& target) {
    if (!node) return;
    node->stopActionByTag(node->getTag());
    CCAction* move = CCMoveTo::create(duration, target);
    move->setTag(node->getTag());
    node->runAction(move);
}

AddBrushPanel* AddBrushPanel::create() {
    return createInitialised<AddBrushPanel>([](AddBrushPanel* o) { return o->init(); });
}

AddBrushPanel::AddBrushPanel() { setClassName("AddBrushPanel"); }

AddBrushPanel::~AddBrushPanel() {
    // Favourites pushed out of the row have no parent and live by the retain taken in
    // moveingDragBrush, which is given back here. The two views are released after that for the
    // retains taken in setContentSize.
    for (CCControlButton* b : m_pushedOut) b->release();
    removeAllChildrenWithCleanup(true);
    if (m_pTabView) m_pTabView->release();
    if (m_pShowBrushView) m_pShowBrushView->release();
}

bool AddBrushPanel::init() {
    if (!CIPanel::init()) return false;
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-2);
    setTouchEnabled(true);
    return true;
}

// Returns the address of a member list. Tab buttons keep that address as user data, so the lists
// must stay members that live as long as the buttons.
std::vector<std::string>* AddBrushPanel::category(int c) {
    std::vector<std::string>* const lists[5] = {&m_vectorBrush, &m_vectorPen, &m_vectorBlur, &m_vectorDecoration,
                                                &m_vectorOther};
    return c >= 0 && c < 5 ? lists[c] : nullptr;
}

const std::vector<std::string>& AddBrushPanel::getCategory(int c) const {
    // An empty list that outlives the call, so a category outside 0 to 4 can still be answered by
    // reference.
    static const std::vector<std::string> none;
    const std::vector<std::string>* const lists[5] = {&m_vectorBrush, &m_vectorPen, &m_vectorBlur,
                                                      &m_vectorDecoration, &m_vectorOther};
    return c >= 0 && c < 5 ? *lists[c] : none;
}

void AddBrushPanel::readBrushNameFromFile(const char* path, std::vector<std::string>& names) {
    names = editorwidgets::readNameList(path);
}

// Finds the largest number of 30-wide buttons that leaves gaps of at least 10 between them and at
// both edges. For W = 320 it starts at 10 and passes 9 and 8 (gap 8.9) to reach 7 (gap 13.75). A
// width under 30 still gives 1, which keeps the divisions by the column count valid.
int AddBrushPanel::columnsFor(float W) {
    int n = static_cast<int>(W / 30);
    const auto gap = [&](int k) { return (W - 30 * k) / (k + 1); };
    while (n > 1 && gap(n) < 10) --n;
    return std::max(1, n);
}

void AddBrushPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // Without a panel bar nothing is built and a later call may still do it; once built, a new
    // size no longer changes the layout below.
    if (!getPanelBar() || built_) return;
    built_ = true;
    removeButtonDone();
    setBackground(220, 220, 220);
    const float w = size.width, h = size.height, b = getPanelBarHeight();

    float hb = 0;
    if (CCSprite* bottom = CCSprite::create("replacebrush_bottom.png")) {
        const CCSize image = bottom->getContentSize();
        if (image.width > 0) bottom->setScale(w / image.width);
        // Height after scaling to the panel's width: an image of 640 x 100 in a panel 320 wide
        // gives 50. It stays 0 without the image, and the views above then start at the bottom
        // edge.
        hb = image.height * bottom->getScale();
        bottom->setPosition(CCPoint(w / 2, hb / 2));
        addChild(bottom);
    }
    m_pButtonDone = editorwidgets::imageButton("replacebrush_done.png", this, cccontrol_selector(AddBrushPanel::onDone),
                                               CCControlEventTouchDown, -10);
    if (m_pButtonDone) {
        const CCSize image = m_pButtonDone->getBackgroundSprite()->getOriginalSize();
        m_pButtonDone->setPreferredSize(image);
        m_pButtonDone->setPosition(CCPoint(w - image.width + 10, hb / 2));
        addChild(m_pButtonDone, 1);
    }
    if ((m_pShowBrushView = ShowBrushView::create())) {
        m_pShowBrushView->retain();
        addChild(m_pShowBrushView);
        m_pShowBrushView->setPosition(CCPoint(0, hb));
        m_pShowBrushView->setContentSize(CCSize(w, 120));
    }
    if ((m_pTabView = CMyITabView::create(5))) {
        m_pTabView->retain();
        addChild(m_pTabView, 1);
        m_pTabView->setPosition(CCPoint(0, hb + 120));
        // From the bottom come the image (hb), 120 for the preview, the tabs, 80 for the
        // favourites and the panel bar (b). With h = 568, b = 44 and hb = 50 the tabs get 274 and
        // span 170 to 444, and the slot centres lie at 484, in the middle of the row.
        m_pTabView->setContentSize(CCSize(w, h - b - 120 - hb - 80));
        for (int i = 0; i < 5; ++i) m_pTabView->setTabImage(i, kTabImages[i]);
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    // Pairs each file with its category number; the order of the entries does not matter. This has
    // to follow the tab view's setup, because updateTabView needs the pages and their sizes.
    const std::pair<const char*, int> lists[] = {
        {"blur.txt", 2}, {"brush.txt", 0}, {"decoration.txt", 3}, {"other.txt", 4}, {"pen.txt", 1}};
    for (const auto& [file, tab] : lists) {
        readBrushNameFromFile(files->fullPathForFilename(file).c_str(), *category(tab));
        updateTabView(tab);
    }

    std::vector<std::string> favourites;
    readBrushNameFromFile(ManageFile::configFavouriteBrushFile().c_str(), favourites);
    // The row always has its seven slots, whatever the file holds.
    for (int i = 0; i < kRowSlots; ++i) m_vectorSlotPosition.push_back(CCPoint(30 + 40 * i, h - b - 40));
    // The file can hold more than seven names, since onDone stores the catalogue choice as entry
    // 7; the limit keeps that one out of the row.
    for (int i = 0; i < kRowSlots && i < static_cast<int>(favourites.size()); ++i) {
        CCControlButton* button = editorwidgets::brushButton(favourites[static_cast<size_t>(i)], this,
                                                             cccontrol_selector(AddBrushPanel::selectFavoriateBrush),
                                                             CCControlEventTouchDown, 0);
        if (!button) continue;
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::beginDragMoveBrush),
                                                    CCControlEventTouchDragInside);
        button->setPreferredSize(CCSize(36, 36));
        // The tag identifies the button, not its place: after a drag the order in
        // m_vectorFavoriateBrush changes while the tags stay with their buttons.
        button->setTag(kRowTag + i);
        button->setPosition(m_vectorSlotPosition[static_cast<size_t>(i)]);
        addChild(button);
        m_vectorFavoriateBrush.push_back({favourites[static_cast<size_t>(i)], button});
    }
    if ((m_pArrow = CCSprite::create("arrow.png"))) {
        m_pArrow->setPosition(CCPoint(150, 290));
        addChild(m_pArrow, 2);
        m_pArrow->runAction(CCSequence::create(CCDelayTime::create(3), CCFadeOut::create(1), nullptr));
    }
}

// Only adds buttons, so a second call for the same tab would lay another set over the first.
void AddBrushPanel::updateTabView(int tab) {
    if (!m_pTabView) return;
    CITabLayer* page = m_pTabView->getTab(tab);
    std::vector<std::string>* names = category(tab);
    if (!page || !names) return;
    const float W = page->getContentSize().width, H = page->getContentSize().height;
    const int n = columnsFor(W);
    const float g = (W - 30.0f * n) / (n + 1);
    // The limit of 100 keeps the tags of neighbouring tabs apart: tab 2 uses 200 to 299, and
    // getSelectedBrush divides by 100 to get the tab back.
    for (size_t i = 0; i < names->size() && i < 100; ++i) {
        CCControlButton* button =
            editorwidgets::brushButton((*names)[i], this,
                                       cccontrol_selector(AddBrushPanel::selectBrush), CCControlEventTouchDown, 0);
        if (!button) continue;
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::beginDragInsertBrush),
                                                    CCControlEventTouchDragInside);
        const int r = static_cast<int>(i) / n, k = static_cast<int>(i) % n;
        button->setPreferredSize(CCSize(30, 30));
        button->setTag(tab * 100 + static_cast<int>(i));
        button->setUserData(names);
        // Buttons are placed by their centres, counted from the top left. With 7 columns and a gap
        // of 13.75, entry 8 is in row 1, column 1, at x = 72.5 and 72.5 below the top.
        button->setPosition(CCPoint(k * (30 + g) + g + 15, H - (r * (30 + g) + g + 15)));
        page->addChild(button);
    }
}

void AddBrushPanel::notifyTabChanged(CITabView*, int, int newTab) {
    if (!m_pTabView) return;
    CITabLayer* page = m_pTabView->getTab(newTab);
    if (!page) return;
    // Acts like a tap on the tab's first brush. A tab without one leaves the earlier selection and
    // preview in place.
    if (CCNode* first = page->getChildByTag(newTab * 100)) selectBrush(first, CCControlEventTouchDown);
}

// Tag 305 means entry 5 of category 3. A tag of -1 gives category 0 but index -1, because integer
// division rounds towards zero, and so returns null. The pointer refers to the string in the list
// and is valid only while that list is unchanged.
const char* AddBrushPanel::getSelectedBrush() const {
    const int t = m_nSelectedTag, c = t / 100, i = t - 100 * c;
    if (c < 0 || c > 4 || i < 0) return nullptr;
    const std::vector<std::string>& names = getCategory(c);
    return i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)].c_str() : nullptr;
}

void AddBrushPanel::selectBrush(CCObject* sender, unsigned int event) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (!button) return;
    const int t = button->getTag();
    if (appkit::traceEnabled()) std::printf("button tag = %d, event = %u\n", t, event);
    if (t != m_nSelectedTag) {
        // The old button is looked up on the page of its own tab, which need not be the one now
        // shown.
        CITabLayer* page = m_pTabView ? m_pTabView->getTab(m_nSelectedTag / 100) : nullptr;
        if (page) editorwidgets::tint(dynamic_cast<CCControlButton*>(page->getChildByTag(m_nSelectedTag)), ccWHITE);
        m_nSelectedTag = t;
        editorwidgets::tint(button, ccGRAY);
    }
    if (m_pShowBrushView)
        if (const char* name = getSelectedBrush()) m_pShowBrushView->showBrush(name);
}

// Shows the favourite but leaves m_nSelectedTag alone, so the choice that onDone stores is still
// the one from the tabs.
void AddBrushPanel::selectFavoriateBrush(CCObject* sender, unsigned int) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (!button || (button->getTag() & ~7) != kRowTag) return;
    for (const BRUSH_BUTTON_ITEM& item : m_vectorFavoriateBrush) editorwidgets::tint(item.pButton, ccWHITE);
    editorwidgets::tint(button, ccGRAY);
    for (const BRUSH_BUTTON_ITEM& item : m_vectorFavoriateBrush)
        if (item.pButton && item.pButton->getTag() == button->getTag() && m_pShowBrushView)
            m_pShowBrushView->showBrush(item.strName.c_str());
}

void AddBrushPanel::beginDragInsertBrush(CCObject* sender, unsigned int event) {
    auto* from = dynamic_cast<CCControlButton*>(sender);
    // The drag event repeats while the finger moves; only the first one starts a drag, since
    // m_dragItem.pButton is set from then on.
    if (event != CCControlEventTouchDragInside || m_dragItem.pButton || !from) return;
    auto* names = static_cast<std::vector<std::string>*>(from->getUserData());
    const int t = from->getTag(), i = t - 100 * (t / 100);
    if (!names || i < 0 || i >= static_cast<int>(names->size())) return;
    const std::string name = (*names)[static_cast<size_t>(i)];
    CCControlButton* button =
        editorwidgets::brushButton(name, this,
                                   cccontrol_selector(AddBrushPanel::selectFavoriateBrush), CCControlEventTouchDown, 0);
    if (!button) return;
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::beginDragMoveBrush),
                                                CCControlEventTouchDragInside);
    button->setPreferredSize(CCSize(30, 30));
    // Outside the favourites' tags, so the copy is not taken for a member of the row until
    // endDragInsertBrush gives it a real tag.
    button->setTag(-1);
    // The source button's position is relative to its tab page, so it goes through world
    // coordinates into the panel's, and the copy appears exactly over the original.
    button->setPosition(convertToNodeSpace(from->getParent()->convertToWorldSpace(from->getPosition())));
    addChild(button, 3);
    m_bInsertDrag = true;
    m_dragItem = {name, button};
    button->setOpacity(128);
    button->setScale(1.2f);
    m_nDropIndex = -1;
}

void AddBrushPanel::beginDragMoveBrush(CCObject* sender, unsigned int event) {
    auto* from = dynamic_cast<CCControlButton*>(sender);
    if (event != CCControlEventTouchDragInside || m_dragItem.pButton || !from) return;
    for (size_t u = 0; u < m_vectorFavoriateBrush.size() && u < kRowSlots; ++u) {
        if (!m_vectorFavoriateBrush[u].pButton || m_vectorFavoriateBrush[u].pButton->getTag() != from->getTag())
            continue;
        m_bInsertDrag = false;
        m_dragItem = m_vectorFavoriateBrush[u];
        m_dragItem.pButton->setZOrder(3);
        m_dragItem.pButton->setScale(1.2f);
        m_dragItem.pButton->setOpacity(128);
        // The favourite leaves the list while it is held, so the others are numbered without it.
        // Its old index becomes both the drop index, so that letting go at once puts it back, and
        // m_nDragFrom, which a cancelled touch returns it to.
        m_vectorFavoriateBrush.erase(m_vectorFavoriateBrush.begin() + static_cast<long>(u));
        m_nDropIndex = m_nDragFrom = static_cast<int>(u);
        return;
    }
}

void AddBrushPanel::moveTo(CCNode* node, const CCPoint& target) { SetPositionAnimatiaon(node, 0.3f, target); }

void AddBrushPanel::moveingDragBrush(CCTouch* touch, CCEvent*, bool) {
    if (!m_dragItem.pButton || m_vectorSlotPosition.size() < kRowSlots) return;
    const CCPoint p = convertTouchToNodeSpace(touch);
    m_dragItem.pButton->setPosition(p);
    const std::vector<CCPoint>& S = m_vectorSlotPosition;
    const size_t last = S.size() - 1;
    // Only a band of 30 above and below the slot centres counts as the row.
    if (p.y > S[0].y - 30 && p.y < S[0].y + 30) {
        int t = -1;
        // Between two slots the right one is the target: with slots at 30, 70 and 110, x = 85
        // gives 2. Left of the first slot gives 0, right of the last gives 6.
        for (size_t i = 1; i <= last && t < 0; ++i)
            if (S[i - 1].x < p.x && p.x < S[i].x) t = static_cast<int>(i);
        if (t < 0) t = p.x > S[last].x ? static_cast<int>(last) : p.x < S[0].x ? 0 : -1;
        // The gap is already open at this slot; going on would restart the animations with every
        // touch move.
        if (t == m_nDropIndex) return;
        for (size_t u = 0; u < m_vectorFavoriateBrush.size(); ++u) {
            CCControlButton* b = m_vectorFavoriateBrush[u].pButton;
            if (!b) continue;
            if (u == last) {
                // A full row pushes its last favourite out while the new one is held over it.
                if (b->getParent()) {
                    // Retained before it loses its parent, which might hold the last reference. No
                    // cleanup is done because the button may return through restoreRowFrom.
                    b->retain();
                    m_pushedOut.push_back(b);
                    b->removeFromParentAndCleanup(false);
                }
                continue;
            }
            // Favourites before the gap keep their slot and the others move one to the right. In a
            // full row with t = 2, entries 2 to 5 go to slots 3 to 6. Entry 6 has no slot after it
            // and was handled above, so u + 1 stays in range.
            moveTo(b, static_cast<int>(u) < t || t < 0 ? S[u] : S[u + 1]);
        }
        m_nDropIndex = t;
        return;
    }
    if (m_nDropIndex < 0) return;
    // The finger has left the row, so the gap closes. Entries before the drop index already stand
    // in their own slots.
    restoreRowFrom(static_cast<size_t>(m_nDropIndex));
    m_nDropIndex = -1;
}

void AddBrushPanel::restoreRowFrom(size_t first) {
    for (size_t u = first; u < m_vectorFavoriateBrush.size(); ++u) {
        CCControlButton* b = m_vectorFavoriateBrush[u].pButton;
        if (!b) continue;
        if (!b->getParent()) {
            // Adding it to the panel comes before the release below, so the button has an owner at
            // every moment.
            addChild(b);
            const auto kept = std::find(m_pushedOut.begin(), m_pushedOut.end(), b);
            if (kept != m_pushedOut.end()) {
                m_pushedOut.erase(kept);
                b->release();
            }
        }
        if (u < m_vectorSlotPosition.size()) moveTo(b, m_vectorSlotPosition[u]);
    }
}

void AddBrushPanel::clearDrag() {
    // An empty m_dragItem is what tells the other methods that no drag is running. Callers must
    // have placed or removed the button before this, as its pointer is lost here.
    m_dragItem = BRUSH_BUTTON_ITEM();
    m_nDropIndex = m_nDragFrom = -1;
}

void AddBrushPanel::endDragMoveBrush(CCTouch*, CCEvent*) {
    if (m_dragItem.pButton) {
        CCControlButton* b = m_dragItem.pButton;
        b->setZOrder(1);
        b->setScale(1.0f);
        b->setOpacity(255);
        // Outside the row, or beyond its end, the favourite goes last: with three others left, a
        // drop at index 5 puts it into slot 3. The other buttons need no move, as moveingDragBrush
        // has already arranged them.
        if (m_nDropIndex < 0 || m_nDropIndex > static_cast<int>(m_vectorFavoriateBrush.size())) {
            const size_t end = std::min(m_vectorFavoriateBrush.size(), m_vectorSlotPosition.size() - 1);
            moveTo(b, m_vectorSlotPosition[end]);
            m_vectorFavoriateBrush.push_back(m_dragItem);
        } else {
            moveTo(b, m_vectorSlotPosition[static_cast<size_t>(m_nDropIndex)]);
            m_vectorFavoriateBrush.insert(m_vectorFavoriateBrush.begin() + m_nDropIndex, m_dragItem);
        }
    }
    clearDrag();
}

void AddBrushPanel::endDragInsertBrush(CCTouch*, CCEvent*) {
    if (m_dragItem.pButton) {
        CCControlButton* b = m_dragItem.pButton;
        if (m_nDropIndex < 0) {
            // Released outside the row, the copy is discarded; the favourites were already put
            // back when the finger left.
            b->removeFromParentAndCleanup(true);
        } else {
            // The favourite pushed out of a full row goes, and the new one takes its tag; in a shorter row
            // the new one takes the first free tag.
            int tag = -1;
            if (m_vectorFavoriateBrush.size() >= kRowSlots) {
                CCControlButton* out = m_vectorFavoriateBrush[kRowSlots - 1].pButton;
                // Read before the button is removed and released, since either may destroy it.
                // Reusing the tag keeps the seven tags unique.
                tag = out ? out->getTag() : kRowTag + kRowSlots - 1;
                if (out) {
                    out->removeFromParentAndCleanup(true);
                    const auto kept = std::find(m_pushedOut.begin(), m_pushedOut.end(), out);
                    if (kept != m_pushedOut.end()) {
                        m_pushedOut.erase(kept);
                        out->release();
                    }
                }
                m_vectorFavoriateBrush.erase(m_vectorFavoriateBrush.begin() + kRowSlots - 1);
            } else {
                // Fewer than seven favourites cannot use all seven tags, so one is found.
                for (int candidate = kRowTag; candidate < kRowTag + kRowSlots && tag < 0; ++candidate) {
                    const bool used = std::any_of(m_vectorFavoriateBrush.begin(), m_vectorFavoriateBrush.end(),
                                                  [&](const BRUSH_BUTTON_ITEM& it) {
                                                      return it.pButton && it.pButton->getTag() == candidate;
                                                  });
                    if (!used) tag = candidate;
                }
            }
            // Computed after the erase, so a full row counts six here. In a row of three, a drop
            // at index 6 is brought back to 3 and leaves no hole.
            const int at = std::min(m_nDropIndex, static_cast<int>(m_vectorFavoriateBrush.size()));
            b->setZOrder(1);
            // Set before moveTo, which uses the tag to name its action.
            b->setTag(tag);
            b->setScale(1.0f);
            b->setOpacity(255);
            b->setPreferredSize(CCSize(36, 36));
            moveTo(b, m_vectorSlotPosition[static_cast<size_t>(at)]);
            m_vectorFavoriateBrush.insert(m_vectorFavoriateBrush.begin() + at, m_dragItem);
            // In a shorter row the favourites after the new one move up a slot.
            for (size_t u = static_cast<size_t>(at) + 1; u < m_vectorFavoriateBrush.size(); ++u)
                moveTo(m_vectorFavoriateBrush[u].pButton, m_vectorSlotPosition[u]);
        }
    }
    clearDrag();
}

bool AddBrushPanel::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!CIPanel::ccTouchBegan(touch, event)) return false;
    m_pTouchedControl = nullptr;
    // Favourites are tried before the tab page, and the first button that accepts the touch
    // receives the rest of it.
    for (int tag = kRowTag; tag < kRowTag + kRowSlots && !m_pTouchedControl; ++tag) {
        auto* b = dynamic_cast<CCControlButton*>(getChildByTag(tag));
        if (b && b->ccTouchBegan(touch, event)) m_pTouchedControl = b;
    }
    if (!m_pTouchedControl && m_pTabView) {
        const int p = m_pTabView->getCurrentTab();
        CITabLayer* page = m_pTabView->getTab(p);
        // Tab buttons are numbered upwards from p * 100; the search ends at the first number
        // without a button.
        for (int tag = p * 100; page && !m_pTouchedControl; ++tag) {
            auto* b = dynamic_cast<CCControlButton*>(page->getChildByTag(tag));
            if (!b) break;
            if (b->ccTouchBegan(touch, event)) m_pTouchedControl = b;
        }
    }
    // The panel keeps the touch even when no button took it; m_pTouchedControl is then null and
    // the later calls skip it.
    return true;
}

void AddBrushPanel::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // The button goes first because its drag event may start the drag, which the next line then
    // already moves to the finger.
    if (m_pTouchedControl) m_pTouchedControl->ccTouchMoved(touch, event);
    moveingDragBrush(touch, event, false);
}

void AddBrushPanel::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (m_bInsertDrag)
        endDragInsertBrush(touch, event);
    else
        endDragMoveBrush(touch, event);
    if (m_pTouchedControl) {
        m_pTouchedControl->ccTouchEnded(touch, event);
        m_pTouchedControl = nullptr;
    }
}

void AddBrushPanel::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (CCControlButton* dragged = m_dragItem.pButton) {
        if (m_bInsertDrag) {
            dragged->removeFromParentAndCleanup(true);
        } else {
            // The favourite goes back to the place it was taken from.
            dragged->setZOrder(1);
            dragged->setScale(1.0f);
            dragged->setOpacity(255);
            // The list can have changed length at most by this drag, but the index is still kept
            // within 0 and its size, so the insertion is valid even if m_nDragFrom is -1.
            const int at = std::min(std::max(m_nDragFrom, 0), static_cast<int>(m_vectorFavoriateBrush.size()));
            m_vectorFavoriateBrush.insert(m_vectorFavoriateBrush.begin() + at, m_dragItem);
        }
        // Done after the insertion, so the returned favourite is also animated to its slot. In the
        // other case it closes the gap and brings back a favourite that was pushed out.
        restoreRowFrom(0);
    }
    m_bInsertDrag = false;
    clearDrag();
    if (m_pTouchedControl) {
        m_pTouchedControl->ccTouchCancelled(touch, event);
        m_pTouchedControl = nullptr;
    }
}

void AddBrushPanel::enable(bool on) {
    if (on && m_pArrow) {
        // The earlier fade may still run or have left the arrow invisible, so it is stopped and
        // the opacity restored before the hint is shown again.
        m_pArrow->stopAllActions();
        m_pArrow->setOpacity(255);
        m_pArrow->runAction(CCSequence::create(CCDelayTime::create(3), CCFadeOut::create(1), nullptr));
    }
    CIPanel::enable(on);
}

void AddBrushPanel::onDone(CCObject*, unsigned int) {
    const std::string file = ManageFile::configFavouriteBrushFile();
    std::vector<std::string> names;
    // The file is read again so that entries beyond the overwritten ones survive. With 9 names and
    // 5 favourites, entries 0 to 4 are replaced, 5, 6 and 8 stay, and 7 becomes the catalogue
    // choice.
    readBrushNameFromFile(file.c_str(), names);
    for (size_t i = 0; i < m_vectorFavoriateBrush.size(); ++i) {
        if (i < names.size())
            names[i] = m_vectorFavoriateBrush[i].strName;
        else
            names.push_back(m_vectorFavoriateBrush[i].strName);
    }
    // The catalogue choice is entry 7; a list too short to have one gets it only right after the favourites.
    if (const char* chosen = getSelectedBrush()) {
        if (names.size() > kRowSlots)
            names[kRowSlots] = chosen;
        else if (names.size() == kRowSlots)
            names.push_back(chosen);
    }
    editorwidgets::writeNameList(file, names);
    donePanel();
    closePanel();
}
