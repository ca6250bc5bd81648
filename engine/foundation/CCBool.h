#ifndef QUELLANE_ENGINE_FOUNDATION_CCBOOL_H
#define QUELLANE_ENGINE_FOUNDATION_CCBOOL_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

// One bool as a reference-counted object, to travel in containers and notifications. Immutable by
// convention; no copy support.
class CCBool : public CCObject {
public:
    explicit CCBool(bool v) : m_bValue(v) {}

    static CCBool* create(bool v)
    {
        CCBool* p = new CCBool(v);
        p->autorelease();
        return p;
    }

    bool getValue() const { return m_bValue; }

    bool m_bValue;
};

}  // namespace stage2d

#endif
