/*
 * Keeps one shared dictionary of animations by name and fills it from property lists. A file is
 * resolved and read into a dictionary, its sprite sheets are loaded into the sprite-frame cache,
 * and the parser for its format then turns each usable entry into an animation and passes it to
 * addAnimation. The sheets have to come first because the parsers find sprite frames by name in
 * that cache. Frames whose names are not found there are dropped.
 */
#include "engine/render/CCAnimationCache.h"

#include <string>

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCAnimation.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCSpriteFrameCache.h"
#include "engine/render/PlistValues.h"

namespace stage2d {

namespace {
CCAnimationCache* s_pSharedAnimationCache = nullptr;

// The caller owns the returned frame's first reference and releases it once an array holds the
// frame.
CCAnimationFrame* newAnimationFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    CCAnimationFrame* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    return frame;
}
}  // namespace

// Created on first use, and created again on the next call after a purge.
CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (s_pSharedAnimationCache == nullptr) {
        s_pSharedAnimationCache = new CCAnimationCache();
        s_pSharedAnimationCache->init();
    }
    return s_pSharedAnimationCache;
}

void CCAnimationCache::purgeSharedAnimationCache() {
    if (s_pSharedAnimationCache != nullptr) {
        CCAnimationCache* cache = s_pSharedAnimationCache;
        // The global is cleared before the release, so code that runs during destruction and asks
        // for the shared cache cannot be handed the dying one.
        s_pSharedAnimationCache = nullptr;
        cache->release();
    }
}

CCAnimationCache::~CCAnimationCache() {
    if (m_pAnimations != nullptr) {
        m_pAnimations->release();
    }
}

// Runs once per object, straight after construction: the other methods use m_pAnimations without
// testing it, and a second call would overwrite the pointer without releasing the first
// dictionary.
bool CCAnimationCache::init() {
    m_pAnimations = new CCDictionary();
    return true;
}

void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name) {
    if (animation != nullptr && name != nullptr) {
        m_pAnimations->setObject(animation, name);
    }
}

void CCAnimationCache::removeAnimationByName(const char* name) {
    if (name != nullptr) {
        m_pAnimations->removeObjectForKey(name);
    }
}

// The unchecked cast holds because addAnimation is the only place that stores into the dictionary,
// and it accepts nothing but a CCAnimation. The result is not retained for the caller, who must
// retain it to keep it past a removal or purge.
CCAnimation* CCAnimationCache::animationByName(const char* name) {
    return name != nullptr ? static_cast<CCAnimation*>(m_pAnimations->objectForKey(name)) : nullptr;
}

void CCAnimationCache::addAnimationsWithFile(const char* plist) {
    if (plist == nullptr) {
        return;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    addAnimationsWithDictionary(CCDictionary::createWithContentsOfFile(fullPath.c_str()));
}

void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary) {
    CCDictionary* animations = plist::dictionaryFor(dictionary, "animations");
    if (animations == nullptr) {
        return;
    }
    // A list without a "properties" dictionary is read as format 1.
    int version = 1;
    if (CCDictionary* properties = plist::dictionaryFor(dictionary, "properties")) {
        version = plist::intFor(properties, "format");
        if (CCArray* sheets = plist::arrayFor(properties, "spritesheets")) {
            for (unsigned int i = 0; i < sheets->count(); ++i) {
                // Entries that are not strings are passed over, and the remaining sheets still
                // load.
                if (CCString* sheet = dynamic_cast<CCString*>(sheets->objectAtIndex(i))) {
                    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet->getCString());
                }
            }
        }
    }
    if (version == 1) {
        parseVersion1(animations);
    } else if (version == 2) {
        parseVersion2(animations);
    }
}

// Format 1 lists plain frame names, each shown for one delay unit, and "delay" becomes the time
// per unit. Four frames found with a delay of 0.2 make 4 units and last 0.8 seconds. The animation
// plays once.
void CCAnimationCache::parseVersion1(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(animations, element) {
        // This is null when the entry is not a dictionary, and it goes to the plist helper
        // untested, so that helper has to accept null.
        CCDictionary* description = dynamic_cast<CCDictionary*>(element->getObject());
        CCArray* frameNames = plist::arrayFor(description, "frames");
        if (frameNames == nullptr) {
            continue;
        }
        CCArray* frames = CCArray::createWithCapacity(frameNames->count());
        for (unsigned int i = 0; i < frameNames->count(); ++i) {
            CCString* name = dynamic_cast<CCString*>(frameNames->objectAtIndex(i));
            CCSpriteFrame* spriteFrame = name != nullptr ? frameCache->spriteFrameByName(name->getCString()) : nullptr;
            if (spriteFrame == nullptr) {
                continue;
            }
            CCAnimationFrame* frame = newAnimationFrame(spriteFrame, 1.0f, nullptr);
            frames->addObject(frame);
            frame->release();
        }
        // An entry left with no frames is not registered.
        if (frames->count() == 0) {
            continue;
        }
        addAnimation(CCAnimation::create(frames, plist::floatFor(description, "delay"), 1),
                     element->getStrKey());
    }
}

// Format 2 describes each frame by a dictionary with its own delay units and an optional
// "notification" dictionary, kept as the frame's user info. Frames of 2 and 3 units with a
// "delayPerUnit" of 0.1 total 5 units and last 0.5 seconds.
void CCAnimationCache::parseVersion2(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(animations, element) {
        CCDictionary* description = dynamic_cast<CCDictionary*>(element->getObject());
        const std::string loopsText = plist::textFor(description, "loops");
        const bool restoreOriginalFrame = plist::boolFor(description, "restoreOriginalFrame");
        CCArray* frameDicts = plist::arrayFor(description, "frames");
        if (frameDicts == nullptr) {
            continue;
        }
        CCArray* frames = CCArray::createWithCapacity(frameDicts->count());
        for (unsigned int i = 0; i < frameDicts->count(); ++i) {
            CCDictionary* frameDict = dynamic_cast<CCDictionary*>(frameDicts->objectAtIndex(i));
            CCSpriteFrame* spriteFrame =
                frameDict != nullptr ? frameCache->spriteFrameByName(plist::textFor(frameDict, "spriteframe"))
                                     : nullptr;
            if (spriteFrame == nullptr) {
                continue;
            }
            CCAnimationFrame* frame = newAnimationFrame(spriteFrame, plist::floatFor(frameDict, "delayUnits"),
                                                        plist::dictionaryFor(frameDict, "notification"));
            frames->addObject(frame);
            frame->release();
        }
        // Missing "loops" text means one pass, whereas a written 0 is kept as 0.
        const unsigned int loops =
            loopsText.empty() ? 1u : static_cast<unsigned int>(CCString(loopsText).intValue());
        CCAnimation* animation = new CCAnimation();
        animation->initWithAnimationFrames(frames, plist::floatFor(description, "delayPerUnit"), loops);
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, element->getStrKey());
        // addAnimation leaves the dictionary holding the animation, so the reference from new is
        // dropped.
        animation->release();
    }
}

}  // namespace stage2d
