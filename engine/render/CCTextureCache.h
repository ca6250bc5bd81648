// The process-wide registry of textures loaded from files, keyed by full path: a file becomes a texture once
// and is shared afterwards. Images can also be decoded on a loader thread and turned into textures on the main
// thread, one per scheduler tick.
#ifndef QUELLANE_ENGINE_RENDER_CCTEXTURECACHE_H
#define QUELLANE_ENGINE_RENDER_CCTEXTURECACHE_H

#include <memory>
#include <string>

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCObject.h"
#include "engine/platform/CCImage.h"

namespace stage2d {

class CCTexture2D;
class TextureLoader;

// How a file is read, from its name alone (not from the folders above it).
enum class TextureFileKind { PVR, Image };
TextureFileKind textureFileKindForPath(const std::string& path, CCImage::EImageFormat* imageFormat);

class CCTextureCache : public CCObject {
public:
    static CCTextureCache* sharedTextureCache();
    // Null-safe: the director purges at every shutdown, whether or not a texture was ever loaded.
    static void purgeSharedTextureCache();

    CCTextureCache();
    // Stops the loader thread (joining it) and lets go of the requests still queued.
    ~CCTextureCache() override;

    const char* description();
    // A new dictionary of every cached texture under its key; the caller owns it.
    CCDictionary* snapshotTextures();

    CCTexture2D* addImage(const char* path);
    CCTexture2D* addPVRImage(const char* path);
    // With a key: cached and autoreleased. Without: a new texture that the caller owns. Null when the image
    // cannot become a texture.
    CCTexture2D* addUIImage(CCImage* image, const char* key);
    // Decodes on the loader thread; the selector receives the texture on the main thread. A request that
    // cannot be decoded calls nothing, lets go of its target and caches nothing.
    void addImageAsync(const char* path, CCObject* target, ObjectSelector selector);
    // One texture from the decoded images per call: the scheduler calls it every tick while requests wait.
    void addImageAsyncCallBack(float dt);

    CCTexture2D* textureForKey(const char* key);
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* key);
    void removeAllTextures();
    void removeUnusedTextures();
    void reloadAllTextures() {}
    void dumpCachedTextureInfo() {}

    // Requests issued and not yet delivered or dropped.
    unsigned int pendingAsyncRequests() const { return m_uAsyncRefCount; }

private:
    CCDictionary* m_pTextures;
    std::unique_ptr<TextureLoader> m_pLoader;
    unsigned int m_uAsyncRefCount = 0;
};

}  // namespace stage2d

#endif
