/*
 * Keeps a strip's two sprites fitted to its size and claims the touches that land on it. A touch
 * is converted to the layer's own space and tested against the current content size, so a resize
 * also moves the touch boundary. The sprites appear with the first setContentSize, and the strip
 * still takes touches if an image fails to load.
 */
#include "editor/CIBar.h"

#include "engine/render/CCSprite.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;

CIBar* CIBar::create() {
    CIBar* bar = new CIBar();
    if (!bar->init()) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

CIBar::CIBar() = default;

bool CIBar::init() {
    if (!CCLayer::init()) return false;
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-1);
    setTouchEnabled(true);
    return true;
}

CIBar::~CIBar() { removeAllChildrenWithCleanup(true); }

void CIBar::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width, h = size.height;
    // Both pointers are cleared after the removal because they hold no reference: if an image then
    // fails to load, the next resize must find null, not a freed sprite.
    if (background_) removeChild(background_, true);
    if (separator_) removeChild(separator_, true);
    background_ = separator_ = nullptr;

    if (CCSprite* bg = CCSprite::create("property_bg.png")) {
        const CCSize image = bg->getContentSize();
        if (image.width > 0 && image.height > 0) {
            bg->setScaleX(w / image.width);
            bg->setScaleY((h + 3) / image.height);
        }
        bg->setPosition(CCPoint(w / 2, h / 2));
        addChild(bg);
        background_ = bg;
    }
    if (CCSprite* sep = CCSprite::create("property_separator.png")) {
        const CCSize image = sep->getContentSize();
        if (image.height > 0) sep->setScaleY((h - 10) / image.height);
        sep->setPosition(CCPoint(60, h / 2 + 3));
        addChild(sep);
        separator_ = sep;
    }
}

CCRect CIBar::rect() const {
    const CCSize size = getContentSize();
    return CCRect(0, 0, size.width, size.height);
}

bool CIBar::containsTouchLocation(CCTouch* touch) {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}

bool CIBar::ccTouchBegan(CCTouch* touch, CCEvent*) { return containsTouchLocation(touch); }
