/*
 * Keeps sprite frames by name, filling the store from property lists that describe the images of a
 * texture sheet. Loading reads the list, finds the texture, builds one frame for each new name and
 * records aliases that point to frame names; lookup tries the frame names first, then the aliases.
 * A separate set of loaded file names lets the one-argument addSpriteFramesWithFile skip repeated
 * work, so removals must forget those names before a sheet can be loaded again that way.
 */
#include "engine/render/CCSpriteFrameCache.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/PlistValues.h"

namespace stage2d {

namespace {

// Created on first use by sharedSpriteFrameCache and owned here until purgeSharedSpriteFrameCache
// releases it.
CCSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// The property list of a file name: null when it cannot be read; the caller owns it.
CCDictionary* readPlist(const char* plist) {
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(plist);
    return CCDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
}

// The frame a frame dictionary of the given format describes, all values in pixels; null for another format.
CCSpriteFrame* makeFrame(CCDictionary* frameDict, int format, CCTexture2D* texture) {
    using namespace plist;
    // The caller receives the reference from new and has to release it; the default branch
    // releases it here before returning null.
    CCSpriteFrame* frame = new CCSpriteFrame();
    switch (format) {
    case 0: {
        const CCRect rect(floatFor(frameDict, "x"), floatFor(frameDict, "y"), floatFor(frameDict, "width"),
                          floatFor(frameDict, "height"));
        const CCPoint offset(floatFor(frameDict, "offsetX"), floatFor(frameDict, "offsetY"));
        // The sign of the stored size is dropped, so an originalWidth of -64 gives 64.
        const CCSize original(static_cast<float>(std::abs(intFor(frameDict, "originalWidth"))),
                              static_cast<float>(std::abs(intFor(frameDict, "originalHeight"))));
        frame->initWithTexture(texture, rect, false, offset, original);
        break;
    }
    case 1:
    case 2: {
        // The two formats share their keys, but rotation is read only for format 2; a format 1
        // frame is never rotated.
        const bool rotated = format == 2 && boolFor(frameDict, "rotated");
        frame->initWithTexture(texture, CCRectFromString(textFor(frameDict, "frame")), rotated,
                               CCPointFromString(textFor(frameDict, "offset")),
                               CCSizeFromString(textFor(frameDict, "sourceSize")));
        break;
    }
    case 3: {
        const CCSize spriteSize = CCSizeFromString(textFor(frameDict, "spriteSize"));
        const CCRect textureRect = CCRectFromString(textFor(frameDict, "textureRect"));
        // The position comes from textureRect but the size from spriteSize. A textureRect of (2,
        // 4, 40, 30) with a spriteSize of 30 x 40 gives the rectangle (2, 4, 30, 40), with
        // textureRotated passed on separately.
        frame->initWithTexture(texture, CCRect(textureRect.origin.x, textureRect.origin.y, spriteSize.width,
                                               spriteSize.height),
                               boolFor(frameDict, "textureRotated"),
                               CCPointFromString(textFor(frameDict, "spriteOffset")),
                               CCSizeFromString(textFor(frameDict, "spriteSourceSize")));
        break;
    }
    default:
        frame->release();
        return nullptr;
    }
    return frame;
}

}  // namespace

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new CCSpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    if (s_sharedSpriteFrameCache != nullptr) {
        CCSpriteFrameCache* cache = s_sharedSpriteFrameCache;
        // Cleared before the release, so that a call to sharedSpriteFrameCache during destruction
        // creates a new cache instead of returning the one being destroyed.
        s_sharedSpriteFrameCache = nullptr;
        cache->release();
    }
}

CCSpriteFrameCache::~CCSpriteFrameCache() {
    if (m_pSpriteFrames != nullptr) {
        m_pSpriteFrames->release();
    }
    if (m_pSpriteFramesAliases != nullptr) {
        m_pSpriteFramesAliases->release();
    }
}

// Must run before any other method, since they use both dictionaries without a null check.
bool CCSpriteFrameCache::init() {
    m_pSpriteFrames = new CCDictionary();
    m_pSpriteFramesAliases = new CCDictionary();
    m_loadedFileNames.clear();
    return true;
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture) {
    CCDictionary* metadata = plist::dictionaryFor(dictionary, "metadata");
    CCDictionary* frames = plist::dictionaryFor(dictionary, "frames");
    // A list without metadata is read as format 0. The range check below admits exactly the
    // formats makeFrame handles, so the frame it returns in the loop is not null.
    const int format = metadata != nullptr ? plist::intFor(metadata, "format") : 0;
    if (frames == nullptr || format < 0 || format > 3) {
        return;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(frames, element) {
        CCDictionary* frameDict = dynamic_cast<CCDictionary*>(element->getObject());
        const std::string name = element->getStrKeyString();
        // The first frame stored under a name wins: a later entry with that name is skipped
        // together with its aliases, and entries that are not dictionaries are ignored.
        if (frameDict == nullptr || m_pSpriteFrames->objectForKey(name) != nullptr) {
            continue;
        }
        if (format == 3) {
            if (CCArray* aliases = plist::arrayFor(frameDict, "aliases")) {
                // One string object serves all aliases of the frame. Each alias is a key whose
                // value is the real frame name, so a lookup by alias needs a second step in the
                // frame dictionary.
                CCString* frameName = new CCString(name);
                for (unsigned int i = 0; i < aliases->count(); ++i) {
                    if (CCString* alias = dynamic_cast<CCString*>(aliases->objectAtIndex(i))) {
                        m_pSpriteFramesAliases->setObject(frameName, alias->getCString());
                    }
                }
                frameName->release();
            }
        }
        CCSpriteFrame* frame = makeFrame(frameDict, format, texture);
        m_pSpriteFrames->setObject(frame, name);
        // Gives up the reference from new, leaving the dictionary's as the only one.
        // removeUnusedSpriteFrames depends on this when it looks for a count of 1.
        frame->release();
    }
}

// Neither consults nor updates the loaded file names, so every call reads the list again; names
// already stored are skipped further down.
void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, CCTexture2D* texture) {
    if (plist == nullptr) {
        return;
    }
    CCDictionary* dictionary = readPlist(plist);
    addSpriteFramesWithDictionary(dictionary, texture);
    if (dictionary != nullptr) {
        dictionary->release();
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist, const char* textureFileName) {
    // The texture is fetched first, and the list is not read at all when that fails.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (texture != nullptr) {
        addSpriteFramesWithFile(plist, texture);
    }
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* plist) {
    // The name is compared exactly as passed, before any path is resolved, so two spellings of one
    // path count as two files.
    if (plist == nullptr || m_loadedFileNames.count(plist) != 0) {
        return;
    }
    CCDictionary* dictionary = readPlist(plist);
    if (dictionary == nullptr) {
        return;
    }
    std::string texturePath = plist::textFor(plist::dictionaryFor(dictionary, "metadata"), "textureFileName");
    if (!texturePath.empty()) {
        // The texture name in the metadata is taken relative to the property list, not to the
        // working directory.
        texturePath = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(texturePath.c_str(), plist);
    } else {
        // sheet.plist draws from sheet.png; a name without an extension gets one.
        texturePath = plist;
        const size_t slash = texturePath.rfind('/');
        const size_t dot = texturePath.rfind('.');
        // Only a dot after the last slash starts an extension. "ui/sheet.plist" becomes
        // "ui/sheet.png", while "v1.2/sheet" keeps its directory dot and becomes "v1.2/sheet.png".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
            texturePath.erase(dot);
        }
        texturePath += ".png";
    }
    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str())) {
        addSpriteFramesWithDictionary(dictionary, texture);
        // Recorded only once the texture has loaded, so a failed attempt can be repeated later.
        m_loadedFileNames.insert(plist);
    }
    dictionary->release();
}

// Does not check for an existing name, unlike loading from a sheet.
void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const char* frameName) {
    if (frame != nullptr && frameName != nullptr) {
        m_pSpriteFrames->setObject(frame, frameName);
    }
}

// Takes no reference for the caller, who must retain the frame to keep it past its removal from
// the cache.
CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    if (CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(name))) {
        return frame;
    }
    if (CCString* frameName = static_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(name))) {
        // An alias is followed just once, and the result is null when the frame it names has been
        // removed.
        return static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(frameName->getCString()));
    }
    return nullptr;
}

void CCSpriteFrameCache::removeSpriteFrames() {
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_loadedFileNames.clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> unused;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        // A count of 1 means that only this dictionary still holds the frame.
        if (element->getObject()->retainCount() == 1) {
            unused.push_back(element->getStrKeyString());
        }
    }
    // Removal waits until the walk is over, so the dictionary does not change while it is being
    // iterated.
    for (const std::string& name : unused) {
        m_pSpriteFrames->removeObjectForKey(name);
    }
    // The cache does not know which sheet a frame came from, so no sheet counts as loaded any more.
    if (!unused.empty()) {
        m_loadedFileNames.clear();
    }
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* name) {
    if (name == nullptr) {
        return;
    }
    if (CCString* frameName = static_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(name))) {
        // The frame goes first because frameName belongs to the alias dictionary and may be freed
        // with its entry. Other aliases of the same frame stay, and find nothing until a frame of
        // that name is added again.
        m_pSpriteFrames->removeObjectForKey(frameName->getCString());
        m_pSpriteFramesAliases->removeObjectForKey(name);
    } else {
        m_pSpriteFrames->removeObjectForKey(name);
    }
    // The name does not tell which sheet it came from, so all sheets may be loaded again; frames
    // still present are then kept as they are.
    m_loadedFileNames.clear();
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* plist) {
    if (plist == nullptr) {
        return;
    }
    // The list is read again because the cache does not store which names came from which file.
    // Removal therefore goes by name alone.
    CCDictionary* dictionary = readPlist(plist);
    removeSpriteFramesFromDictionary(dictionary);
    m_loadedFileNames.erase(plist);
    if (dictionary != nullptr) {
        dictionary->release();
    }
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary) {
    CCDictionary* frames = plist::dictionaryFor(dictionary, "frames");
    if (frames == nullptr) {
        return;
    }
    // Comes from a create function, so it is not released here, unlike the dictionaries from
    // readPlist.
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(frames, element) {
        if (m_pSpriteFrames->objectForKey(element->getStrKeyString()) != nullptr) {
            keys->addObject(CCString::create(element->getStrKeyString()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keys);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    CCArray* keys = CCArray::create();
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_pSpriteFrames, element) {
        // Compares texture pointers. For a frame that has only a file name, getTexture asks the
        // texture cache, which can load the image during this walk.
        if (static_cast<CCSpriteFrame*>(element->getObject())->getTexture() == texture) {
            keys->addObject(CCString::create(element->getStrKeyString()));
        }
    }
    m_pSpriteFrames->removeObjectsForKeys(keys);
}

}  // namespace stage2d
