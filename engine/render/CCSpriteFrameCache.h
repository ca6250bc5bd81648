// The process-wide registry of sprite frames by name, filled from sprite-sheet property lists (formats 0 to 3,
// with alias names in format 3), remembering which property lists it has loaded.
#ifndef QUELLANE_ENGINE_RENDER_CCSPRITEFRAMECACHE_H
#define QUELLANE_ENGINE_RENDER_CCSPRITEFRAMECACHE_H

#include <set>
#include <string>

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCSpriteFrame;
class CCTexture2D;

class CCSpriteFrameCache : public CCObject {
public:
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();

    ~CCSpriteFrameCache() override;
    bool init();

    // A dictionary without "frames" or of an unknown format registers nothing.
    void addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture);
    void addSpriteFramesWithFile(const char* plist);
    void addSpriteFramesWithFile(const char* plist, const char* textureFileName);
    void addSpriteFramesWithFile(const char* plist, CCTexture2D* texture);
    void addSpriteFrame(CCSpriteFrame* frame, const char* frameName);
    CCSpriteFrame* spriteFrameByName(const char* name);

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const char* name);
    void removeSpriteFramesFromFile(const char* plist);
    void removeSpriteFramesFromDictionary(CCDictionary* dictionary);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    bool isLoaded(const std::string& plist) const { return m_loadedFileNames.count(plist) != 0; }

private:
    CCDictionary* m_pSpriteFrames = nullptr;
    CCDictionary* m_pSpriteFramesAliases = nullptr;
    std::set<std::string> m_loadedFileNames;
};

}  // namespace stage2d

#endif
