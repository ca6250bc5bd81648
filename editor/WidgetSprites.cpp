/*
 * Loads images as sprites fitted to a given area, either by nine-slice caps or by plain scaling.
 * Each function yields null for an unreadable image, so callers must check the result.
 */
#include "editor/WidgetSprites.h"

#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCNode.h"

using namespace stage2d;
using namespace stage2d::extension;

CCScale9Sprite* nineSliceSprite(const char* file, float left, float bottom, float right, float top, CCSize preferred,
                                CCPoint centre) {
    CCScale9Sprite* probe = CCScale9Sprite::create(file);
    if (!probe) return nullptr;
    const CCSize image = probe->getOriginalSize();
    // The centre rectangle is what the caps leave over: an image 30 wide with left and right caps
    // of 10 has a centre 10 wide.
    CCScale9Sprite* sprite =
        CCScale9Sprite::create(CCRect(left, bottom, image.width - left - right, image.height - bottom - top), file);
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    sprite->setPosition(centre);
    sprite->setPreferredSize(preferred);
    return sprite;
}

CCSprite* stretchedSprite(const char* file, CCSize size) {
    CCSprite* sprite = CCSprite::create(file);
    if (!sprite) return nullptr;
    const CCSize image = sprite->getContentSize();
    // An empty image keeps its scale, which avoids dividing by zero.
    if (image.width > 0 && image.height > 0) {
        sprite->setScaleX(size.width / image.width);
        sprite->setScaleY(size.height / image.height);
    }
    sprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    return sprite;
}

void replaceStretchedSprite(CCNode* parent, CCSprite*& current, const char* file) {
    // The old sprite goes first, so if the new image cannot be read, current ends up null and the
    // parent shows none.
    if (current) parent->removeChild(current, true);
    current = stretchedSprite(file, parent->getContentSize());
    if (current) parent->addChild(current);
}
