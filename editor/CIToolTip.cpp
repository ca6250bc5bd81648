/*
 * Keeps a list of tooltip entries and hands them to the platform view as world rectangles. Adding
 * and removing change the list alone; the view hears of it when Refresh runs, which works out each
 * rectangle afresh from the current transforms. The view knows an entry by its id, while the list
 * methods work with positions.
 */
#include "editor/CIToolTip.h"

#include "editor/Bridges.h"
#include "engine/foundation/CCAffineTransform.h"
#include "engine/scene/CCLayer.h"

using namespace stage2d;

int getGUID() {
    static int counter = 0;  // main thread only, like the panels that ask
    // The test runs before the increment, so 16777216 is still handed out; the next call finds
    // 16777217 and returns 0.
    if (counter > 16777216) counter = 0;
    return counter++;
}

CIToolTip::CIToolTip(CCLayer* owner) : owner_(owner) {}

int CIToolTip::AddToolTip(CCLayer* control, std::string text) {
    TOOLTIP_ITEM item;
    item.id = getGUID();
    item.control = control;
    item.text = std::move(text);
    items_.push_back(item);
    return 0;
}

int CIToolTip::AddToolTipRect(CCRect* rect, std::string text) {
    TOOLTIP_ITEM item;
    item.id = getGUID();
    // A null rect still adds an entry, with the default rectangle.
    if (rect) item.rect = *rect;
    item.text = std::move(text);
    items_.push_back(item);
    return 0;
}

int CIToolTip::GetCount() const { return static_cast<int>(items_.size()); }

int CIToolTip::GetItemInfo(int index, TOOLTIP_ITEM& item) const {
    if (index < 0 || index >= GetCount()) return -1;
    item = items_[static_cast<size_t>(index)];
    return 0;
}

int CIToolTip::GetItemFromContrle(CCLayer* control) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].control == control) return static_cast<int>(i);
    }
    return -1;
}

int CIToolTip::GetItemFromString(std::string text, int n) const {
    int seen = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].text != text) continue;
        // Compares before counting: with texts a, b, a and n = 1, the match at index 0 is passed
        // over and index 2 is returned.
        if (seen++ == n) return static_cast<int>(i);
    }
    return -1;
}

int CIToolTip::RemoveToolTip(int index) {
    if (index < 0 || index >= GetCount()) return -1;
    // Later entries move down by one, so indices obtained earlier may no longer fit.
    items_.erase(items_.begin() + index);
    return 0;
}

void CIToolTip::Refresh(bool show) {
    if (!owner_ || !owner_->getParent() || items_.empty()) return;
    for (const TOOLTIP_ITEM& item : items_) {
        CCRect world;
        if (item.control) {
            const CCSize size = item.control->getContentSize();
            // The control's box starts at (0, 0) because its transform already holds its position;
            // a fixed rectangle goes through the owner's transform instead.
            world = CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height),
                                               item.control->nodeToWorldTransform());
        } else {
            world = CCRectApplyAffineTransform(item.rect, owner_->nodeToWorldTransform());
        }
        bridge::refreshToolTipArea(item.id, show ? 1 : 0, world.origin.x, world.origin.y, world.size.width,
                                   world.size.height, item.text);
    }
}
