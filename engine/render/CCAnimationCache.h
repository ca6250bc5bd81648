// The process-wide registry of frame animations by name, fillable from animation property lists (formats 1
// and 2) whose frames are looked up in the sprite-frame cache.
#ifndef QUELLANE_ENGINE_RENDER_CCANIMATIONCACHE_H
#define QUELLANE_ENGINE_RENDER_CCANIMATIONCACHE_H

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCAnimation;

class CCAnimationCache : public CCObject {
public:
    static CCAnimationCache* sharedAnimationCache();
    // Null-safe: the director purges at every shutdown, whether or not an animation was ever made.
    static void purgeSharedAnimationCache();

    ~CCAnimationCache() override;
    bool init();

    void addAnimation(CCAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    CCAnimation* animationByName(const char* name);
    void addAnimationsWithFile(const char* plist);
    // A dictionary without "animations" or of an unknown format adds nothing; entries of the wrong kind are
    // skipped.
    void addAnimationsWithDictionary(CCDictionary* dictionary);

private:
    void parseVersion1(CCDictionary* animations);
    void parseVersion2(CCDictionary* animations);

    CCDictionary* m_pAnimations = nullptr;
};

}  // namespace stage2d

#endif
