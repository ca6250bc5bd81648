/*
 * Wraps delete, release and retain in macros that accept null pointers; the delete forms and
 * CC_SAFE_RELEASE_NULL also null the variable. The pointer argument is evaluated more than once,
 * so it must have no side effects.
 */
#ifndef QUELLANE_ENGINE_FOUNDATION_CCMACROS_H
#define QUELLANE_ENGINE_FOUNDATION_CCMACROS_H

// Small helpers for holding reference-counted objects.

#define CC_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)
#define CC_SAFE_DELETE_ARRAY(p) \
    do {                        \
        delete[] (p);           \
        (p) = nullptr;          \
    } while (0)
#define CC_SAFE_RELEASE(p)  \
    do {                    \
        if (p)              \
            (p)->release(); \
    } while (0)
#define CC_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
#define CC_SAFE_RETAIN(p)  \
    do {                   \
        if (p)             \
            (p)->retain(); \
    } while (0)
// Has no do-while wrapper, because break would then leave the wrapper and not the caller's loop.
#define CC_BREAK_IF(cond) \
    if (cond)             \
    break

#endif
