/*
 * Finds or makes shared textures from image files, PVR files and images already decoded. A keyed
 * load looks in m_pTextures first, and a texture that could not be made is never stored, so a
 * failed load leaves no entry behind. Asynchronous requests go to a TextureLoader created on first
 * need; a scheduled callback pops its results and makes the textures on the main thread.
 * m_uAsyncRefCount ties the two ends together: the callback is scheduled when the count leaves
 * zero and unscheduled when it returns there.
 */
#include "engine/render/CCTextureCache.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <vector>

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/TextureLoader.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

namespace stage2d {

namespace {

CCTextureCache* g_sharedTextureCache = nullptr;

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Lets go of a request's target on the main thread, where its reference count lives.
void releaseTarget(const TextureLoadRequest& request) {
    if (request.target != nullptr) {
        request.target->release();
    }
}

}  // namespace

// Extensions match anywhere in the lower-cased name, not only at its end: "Hero.PVR.CCZ" is a PVR,
// and ".tif" also covers ".tiff". PVR is tested first and leaves the image format unknown. A name
// with no listed extension is still an Image, again of unknown format.
TextureFileKind textureFileKindForPath(const std::string& path, CCImage::EImageFormat* imageFormat) {
    // Only the file name counts: a folder called "x.pvr" must not send the PNGs inside it to the PVR reader.
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 become where plain char is signed.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    *imageFormat = CCImage::kFmtUnKnown;
    if (contains(name, ".pvr")) {
        return TextureFileKind::PVR;
    }
    if (contains(name, ".png")) {
        *imageFormat = CCImage::kFmtPng;
    } else if (contains(name, ".jpg") || contains(name, ".jpeg")) {
        *imageFormat = CCImage::kFmtJpg;
    } else if (contains(name, ".tif")) {
        *imageFormat = CCImage::kFmtTiff;
    } else if (contains(name, ".webp")) {
        *imageFormat = CCImage::kFmtWebp;
    }
    return TextureFileKind::Image;
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (g_sharedTextureCache == nullptr) {
        g_sharedTextureCache = new CCTextureCache();
    }
    return g_sharedTextureCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    if (g_sharedTextureCache != nullptr) {
        // The global is cleared before the release, so nothing reached from the destructor can
        // pick up the dying cache. A later sharedTextureCache call makes a new, empty one.
        CCTextureCache* cache = g_sharedTextureCache;
        g_sharedTextureCache = nullptr;
        cache->release();
    }
}

CCTextureCache::CCTextureCache() : m_pTextures(new CCDictionary()) {}

CCTextureCache::~CCTextureCache() {
    if (m_pLoader) {
        std::deque<TextureLoadRequest> requests;
        std::deque<TextureLoadResult> results;
        // Requests and results still held at this point each carry the target reference taken in
        // addImageAsync, and a result also owns its decoded image. Both are let go here, since no
        // callback will run for them.
        m_pLoader->stop(&requests, &results);
        for (const TextureLoadRequest& request : requests) {
            releaseTarget(request);
        }
        for (const TextureLoadResult& result : results) {
            releaseTarget(result.request);
            if (result.image != nullptr) {
                result.image->release();
            }
        }
        m_pLoader.reset();
    }
    m_pTextures->release();
}

const char* CCTextureCache::description() {
    return CCString::createWithFormat("<CCTextureCache | Number of textures = %u>", m_pTextures->count())
        ->getCString();
}

CCDictionary* CCTextureCache::snapshotTextures() {
    CCDictionary* snapshot = new CCDictionary();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) { snapshot->setObject(element->getObject(), element->getStrKey()); }
    return snapshot;
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath))) {
        return cached;
    }
    CCImage::EImageFormat format = CCImage::kFmtUnKnown;
    // addPVRImage stores under exactly the string it is given. Passing the full path makes the key
    // the same one the lookup above uses, so the next addImage for this file finds it.
    if (textureFileKindForPath(fullPath, &format) == TextureFileKind::PVR) {
        return addPVRImage(fullPath.c_str());
    }
    CCImage* image = new CCImage();
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    // The decoder takes its length as an int, so a size above 0x7FFFFFFF has to be refused before
    // the cast. The checks run left to right and keep missing or empty data away from the decoder.
    const bool decoded = data != nullptr && size > 0 && size <= 0x7FFFFFFF &&
                         image->initWithImageData(data, static_cast<int>(size), format, 0, 0, 8);
    delete[] data;
    if (!decoded) {
        image->release();
        return nullptr;
    }
    CCTexture2D* texture = new CCTexture2D();
    const bool made = texture->initWithImage(image);
    image->release();
    if (!made) {
        texture->release();
        return nullptr;
    }
    m_pTextures->setObject(texture, fullPath);
    // The dictionary holds its own reference by now, so the creating one can go. The caller gets a
    // borrowed pointer and must retain the texture to keep it past its removal from the cache.
    texture->release();
    return texture;
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(std::string(path)))) {
        return cached;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithPVRFile(fullPath.c_str())) {
        texture->release();
        return nullptr;
    }
    m_pTextures->setObject(texture, std::string(path));
    texture->autorelease();
    return texture;
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key) {
    std::string fullKey;
    if (key != nullptr) {
        fullKey = CCFileUtils::sharedFileUtils()->fullPathForFilename(key);
        // On a hit the image argument is not looked at: a second image under the same key gives
        // back the texture of the first.
        if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullKey))) {
            return cached;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(image)) {
        // A texture that could not be made is neither cached nor handed out.
        texture->release();
        return nullptr;
    }
    if (key == nullptr) {
        return texture;
    }
    m_pTextures->setObject(texture, fullKey);
    texture->autorelease();
    return texture;
}

void CCTextureCache::addImageAsync(const char* path, CCObject* target, ObjectSelector selector) {
    if (path == nullptr) {
        return;
    }
    std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path);
    // For a cached texture the selector runs right here, before addImageAsync returns, so callers
    // must be ready for the answer to arrive during the call. No reference is taken and nothing is
    // counted on this path.
    if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(fullPath))) {
        if (target != nullptr && selector != nullptr) {
            (target->*selector)(cached);
        }
        return;
    }
    if (!m_pLoader) {
        m_pLoader = std::make_unique<TextureLoader>();
    }
    // Must be tested before the increment: only the first outstanding request schedules the
    // callback, and later ones share it.
    if (m_uAsyncRefCount == 0) {
        CCDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++m_uAsyncRefCount;
    if (target != nullptr) {
        target->retain();
    }
    TextureLoadRequest request;
    std::error_code error;
    // The error_code overload reports failure instead of throwing; the path is then used as it was
    // found.
    const std::filesystem::path absolute = std::filesystem::absolute(fullPath, error);
    request.fullPath = error ? fullPath : absolute.string();
    // PVR files are not read by the loader: such a request is dropped like an unknown type.
    if (textureFileKindForPath(fullPath, &request.format) == TextureFileKind::PVR) {
        request.format = CCImage::kFmtUnKnown;
    }
    request.target = target;
    request.selector = selector;
    m_pLoader->push(std::move(request));
}

void CCTextureCache::addImageAsyncCallBack(float) {
    if (!m_pLoader) {
        return;
    }
    TextureLoadResult result;
    // Nothing is finished yet. The count and the schedule stay as they are, so the next tick tries
    // again.
    if (!m_pLoader->pop(&result)) {
        return;
    }
    const TextureLoadRequest& request = result.request;
    CCTexture2D* texture = nullptr;
    // A null image means the decode failed. The request still runs through to the release and the
    // countdown below, otherwise the count would never reach zero.
    if (result.image != nullptr) {
        texture = new CCTexture2D();
        if (texture->initWithImage(result.image)) {
            m_pTextures->setObject(texture, request.fullPath);
            texture->autorelease();
        } else {
            texture->release();
            texture = nullptr;
        }
        result.image->release();
    }
    if (texture != nullptr && request.target != nullptr && request.selector != nullptr) {
        (request.target->*request.selector)(texture);
    }
    releaseTarget(request);
    // Lowered only after the selector has run, because the selector may issue a new request. With
    // one request outstanding that takes the count from 1 to 2, and this step brings it back to 1,
    // so the callback stays scheduled.
    if (--m_uAsyncRefCount == 0) {
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this);
    }
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    return static_cast<CCTexture2D*>(
        m_pTextures->objectForKey(CCFileUtils::sharedFileUtils()->fullPathForFilename(key)));
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (texture == nullptr) {
        return;
    }
    // One texture can sit under several keys, so every key that maps to it is removed.
    m_pTextures->removeObjectsForKeys(m_pTextures->allKeysForObject(texture));
}

void CCTextureCache::removeTextureForKey(const char* key) {
    if (key == nullptr) {
        return;
    }
    m_pTextures->removeObjectForKey(CCFileUtils::sharedFileUtils()->fullPathForFilename(key));
}

// Drops only the cache's references. Textures retained elsewhere live on, but a later load of the
// same file makes a separate one.
void CCTextureCache::removeAllTextures() { m_pTextures->removeAllObjects(); }

void CCTextureCache::removeUnusedTextures() {
    if (m_pTextures->count() == 0) {
        return;
    }
    std::vector<std::string> unused;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pTextures, element) {
        // A count of 1 is the cache's own reference, so nobody else holds the texture. One stored
        // under two keys counts 2 and stays.
        if (element->getObject()->retainCount() == 1) {
            unused.push_back(element->getStrKey());
        }
    }
    // Removal waits until the walk is over, so the dictionary does not change while it is being
    // iterated.
    for (const std::string& key : unused) {
        m_pTextures->removeObjectForKey(key);
    }
}

}  // namespace stage2d
