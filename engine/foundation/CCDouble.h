#ifndef QUELLANE_ENGINE_FOUNDATION_CCDOUBLE_H
#define QUELLANE_ENGINE_FOUNDATION_CCDOUBLE_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

// One double as a reference-counted object, to travel in containers and notifications. Immutable by
// convention; no copy support.
class CCDouble : public CCObject {
public:
    explicit CCDouble(double v) : m_dValue(v) {}

    static CCDouble* create(double v)
    {
        CCDouble* p = new CCDouble(v);
        p->autorelease();
        return p;
    }

    double getValue() const { return m_dValue; }

    double m_dValue;
};

}  // namespace stage2d

#endif
