// What the next frame owes the view: nothing, a part of it, or all of it. Every request for a frame adds to the
// one value the frame takes; a whole view owed stays whole whatever parts are asked for after it, so that no
// small change (a stroke's dabs) stands in for a frame that must show everything anew (a view moved, a size).
#ifndef QUELLANE_ENGINE_SCENE_PENDINGREDRAW_H
#define QUELLANE_ENGINE_SCENE_PENDINGREDRAW_H

#include <algorithm>

#include "engine/foundation/CCGeometry.h"

namespace stage2d {

class PendingRedraw {
public:
    // One that owes the whole view (a view's first frame).
    static PendingRedraw whole() {
        PendingRedraw r;
        r.askWhole();
        return r;
    }
    // The whole view (a change of unknown extent).
    void askWhole() {
        m_kind = Kind::Whole;
        m_obPart = CCRectZero;
    }
    // A part of the view (points, bottom-left origin); an empty one asks for nothing.
    void askPart(const CCRect& rect) {
        if (!(rect.size.width > 0) || !(rect.size.height > 0)) return;
        if (m_kind == Kind::Whole) return;
        m_obPart = m_kind == Kind::Part ? unite(m_obPart, rect) : rect;
        m_kind = Kind::Part;
    }
    bool isOwed() const { return m_kind != Kind::None; }
    bool isWhole() const { return m_kind == Kind::Whole; }
    // The parts asked for, joined (empty unless only parts were asked for).
    const CCRect& part() const { return m_obPart; }
    // What was owed; the value owes nothing after it.
    PendingRedraw take() {
        PendingRedraw owed = *this;
        m_kind = Kind::None;
        m_obPart = CCRectZero;
        return owed;
    }

private:
    static CCRect unite(const CCRect& a, const CCRect& b) {
        const float x0 = std::min(a.getMinX(), b.getMinX()), y0 = std::min(a.getMinY(), b.getMinY());
        const float x1 = std::max(a.getMaxX(), b.getMaxX()), y1 = std::max(a.getMaxY(), b.getMaxY());
        return CCRect(x0, y0, x1 - x0, y1 - y0);
    }

    enum class Kind { None, Part, Whole };
    Kind m_kind = Kind::None;
    CCRect m_obPart;
};

}  // namespace stage2d

#endif
