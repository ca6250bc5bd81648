#ifndef QUELLANE_ENGINE_FOUNDATION_CCFLOAT_H
#define QUELLANE_ENGINE_FOUNDATION_CCFLOAT_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

// One float as a reference-counted object, to travel in containers and notifications. Immutable by
// convention; no copy support.
class CCFloat : public CCObject {
public:
    explicit CCFloat(float v) : m_fValue(v) {}

    static CCFloat* create(float v)
    {
        CCFloat* p = new CCFloat(v);
        p->autorelease();
        return p;
    }

    float getValue() const { return m_fValue; }

    float m_fValue;
};

}  // namespace stage2d

#endif
