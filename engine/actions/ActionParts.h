// What every action class does with the objects it holds: the copy protocol (a subclass that is copying
// constructs the copy first and hands it up through the zone; a class copying itself makes the object and a
// temporary zone for it), copies of inner parts, and retained parts.
#ifndef QUELLANE_ENGINE_ACTIONS_ACTIONPARTS_H
#define QUELLANE_ENGINE_ACTIONS_ACTIONPARTS_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

template <typename T>
class ActionCopy {
public:
    // Points zone at the temporary zone when one is made, so the parent's copyWithZone fills the same object.
    explicit ActionCopy(CCZone*& zone) {
        if (zone && zone->m_pCopyObject) {
            m_copy = static_cast<T*>(zone->m_pCopyObject);
        } else {
            m_copy = new T();
            zone = m_temporary = new CCZone(m_copy);
        }
    }
    ~ActionCopy() { delete m_temporary; }
    ActionCopy(const ActionCopy&) = delete;
    ActionCopy& operator=(const ActionCopy&) = delete;

    T* operator->() const { return m_copy; }
    T* get() const { return m_copy; }

private:
    T* m_copy = nullptr;
    CCZone* m_temporary = nullptr;
};

// An autoreleased copy of an object of a known class, so a copy never shares the parts of its source.
template <typename T>
T* autoreleasedCopy(T* object) {
    if (!object) return nullptr;
    T* copy = static_cast<T*>(object->copy());
    copy->autorelease();
    return copy;
}

// Takes a reference to the new part before dropping the old one, so holding the same part again is safe.
template <typename T>
void holdRetained(T*& slot, T* part) {
    if (part) part->retain();
    if (slot) slot->release();
    slot = part;
}

}  // namespace stage2d

#endif
