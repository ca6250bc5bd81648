// Interfaces that engine code reaches by run-time cross-casts: blend function and texture.
#ifndef QUELLANE_ENGINE_RENDER_CCPROTOCOLS_H
#define QUELLANE_ENGINE_RENDER_CCPROTOCOLS_H

#include "engine/render/ccTypes.h"

namespace stage2d {

class CCTexture2D;

class CCBlendProtocol {
public:
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc() = 0;
};

class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* getTexture() = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;
};

}  // namespace stage2d

#endif
