// The engine's create pattern: a new object that its initialiser accepted, autoreleased; null (and the object
// destroyed) when the initialiser refuses.
#ifndef QUELLANE_ENGINE_FOUNDATION_CREATEINITIALISED_H
#define QUELLANE_ENGINE_FOUNDATION_CREATEINITIALISED_H

namespace stage2d {

template <typename T, typename Init>
T* createInitialised(Init init) {
    T* object = new T();
    if (init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace stage2d

#endif
