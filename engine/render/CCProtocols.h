// Interfaces that engine code reaches by run-time cross-casts: blend function, texture and label text.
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

// The text of both label classes; getString's characters belong to the label.
class CCLabelProtocol {
public:
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
};

}  // namespace stage2d

#endif
