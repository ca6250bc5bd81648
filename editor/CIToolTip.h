// The tooltip texts of one owner layer (a panel), pushed to the AppKit view as world rectangles through the
// tooltip bridge: the GL view has no tooltips of its own. An entry either follows a control or is a fixed
// rectangle in the owner's coordinates.
#ifndef QUELLANE_EDITOR_CITOOLTIP_H
#define QUELLANE_EDITOR_CITOOLTIP_H

#include <string>
#include <vector>

#include "engine/foundation/CCGeometry.h"
#include "engine/scene/CCNode.h"

namespace stage2d {
class CCLayer;
}

struct TOOLTIP_ITEM {
    int id = 0;
    stage2d::CCLayer* control = nullptr;  // not retained; null for a rectangle entry
    stage2d::CCRect rect;                 // owner's node space; zero for a control entry
    std::string text;
};

// Process-wide tooltip identifiers 0 ... 16,777,216, then 0 again.
int getGUID();

class CIToolTip : public stage2d::CCNode {
public:
    explicit CIToolTip(stage2d::CCLayer* owner);

    int AddToolTip(stage2d::CCLayer* control, std::string text);
    int AddToolTipRect(stage2d::CCRect* rect, std::string text);
    int GetCount() const;
    // 0 and the entry, or -1 (item untouched) for an index outside the list.
    int GetItemInfo(int index, TOOLTIP_ITEM& item) const;
    int GetItemFromContrle(stage2d::CCLayer* control) const;
    // The index of the n-th entry (from 0) with this text, or -1.
    int GetItemFromString(std::string text, int n) const;
    int RemoveToolTip(int index);
    // Sends every entry's world rectangle to the view (show) or removes it; nothing while the owner is out
    // of the scene.
    void Refresh(bool show);

private:
    std::vector<TOOLTIP_ITEM> items_;
    stage2d::CCLayer* owner_;
};

#endif
