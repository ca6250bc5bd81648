#ifndef QUELLANE_ENGINE_FOUNDATION_CCINTEGER_H
#define QUELLANE_ENGINE_FOUNDATION_CCINTEGER_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

// One int as a reference-counted object, to travel in containers and notifications. Immutable by
// convention; no copy support.
class CCInteger : public CCObject {
public:
    explicit CCInteger(int v) : m_nValue(v) {}

    static CCInteger* create(int v)
    {
        CCInteger* p = new CCInteger(v);
        p->autorelease();
        return p;
    }

    int getValue() const { return m_nValue; }

    int m_nValue;
};

}  // namespace stage2d

#endif
