// The setter rule of the controls' object properties: the new object is retained before the old one is
// released, so giving a slot the object it already holds is safe.
#ifndef QUELLANE_ENGINE_GUI_RETAINEDSLOT_H
#define QUELLANE_ENGINE_GUI_RETAINEDSLOT_H

namespace stage2d {
namespace extension {

template <typename T, typename U>
void assignRetained(T*& slot, U* value) {
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

}  // namespace extension
}  // namespace stage2d

#endif
