// One cell of a table view: a node that knows its index in the table.
#ifndef QUELLANE_ENGINE_GUI_CCTABLEVIEWCELL_H
#define QUELLANE_ENGINE_GUI_CCTABLEVIEWCELL_H

#include "engine/foundation/ccCArray.h"
#include "engine/gui/CCSorting.h"
#include "engine/scene/CCNode.h"

namespace stage2d {
namespace extension {

class CCTableViewCell : public CCNode, public CCSortableObject {
public:
    static CCTableViewCell* create();
    CCTableViewCell() = default;

    unsigned int getIdx() const { return m_uIdx; }
    void setIdx(unsigned int idx) { m_uIdx = idx; }
    // Back to no index, as a cell in the free queue is.
    void reset() { m_uIdx = CC_INVALID_INDEX; }

    void setObjectID(unsigned int idx) override { m_uIdx = idx; }
    unsigned int getObjectID() override { return m_uIdx; }

private:
    unsigned int m_uIdx = 0;
};

}  // namespace extension
}  // namespace stage2d

#endif
