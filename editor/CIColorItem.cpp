/*
 * Shows one colour as a tinted sprite on a frame whose colour tells whether the item is active. A
 * touch inside posts the notification and leaves the item's own state alone; the active flag
 * changes only through setColorItemActive. That flag also gates setColorItemRGB, so an item has to
 * be activated before it is given a colour.
 */
#include "editor/CIColorItem.h"

#include "engine/foundation/CCNotificationCenter.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCLayerColor.h"

using namespace stage2d;

namespace {
uint8_t byte(int v) { return static_cast<uint8_t>(v); }
}  // namespace

CIColorItem* CIColorItem::create() {
    CIColorItem* item = new CIColorItem();
    if (!item->init()) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool CIColorItem::init() {
    if (!CCLayer::init()) return false;
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-10);
    setTouchEnabled(true);
    return true;
}

void CIColorItem::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    if (!frame_) {
        frame_ = CCLayerColor::create(ccc4(192, 192, 192, 255), size.width, size.height);
        if (frame_) addChild(frame_, 0);
    }
    if (frame_) {
        frame_->setPosition(CCPointZero);
        frame_->setContentSize(size);
    }
    if (!swatch_) {
        swatch_ = CCSprite::create("coloritem.png");
        if (swatch_) addChild(swatch_, 1);
    }
    if (swatch_) {
        swatch_->setPosition(CCPoint(size.width / 2, size.height / 2));
        const float imageWidth = swatch_->getContentSize().width;
        // The scale comes from the width alone and applies to both axes. An item 22 wide with an
        // image 40 wide gives 20 / 40 = 0.5, which leaves 1 unit of frame at each side.
        if (imageWidth > 0) swatch_->setScale((size.width - 2) / imageWidth);
    }
}

void CIColorItem::setColorItemActive(bool active) {
    active_ = active;
    if (frame_) frame_->setColor(active ? ccc3(0, 0, 0) : ccc3(192, 192, 192));
}

void CIColorItem::setColorItemRGB(int red, int green, int blue) {
    // The stored colour stays as it was too, so getColorItemRGB keeps returning the previous
    // values.
    if (!active_) return;
    if (swatch_) swatch_->setColor(ccc3(byte(red), byte(green), byte(blue)));
    red_ = red;
    green_ = green;
    blue_ = blue;
}

void CIColorItem::getColorItemRGB(int* red, int* green, int* blue) const {
    if (red) *red = red_;
    if (green) *green = green_;
    if (blue) *blue = blue_;
}

bool CIColorItem::ccTouchBegan(CCTouch* touch, CCEvent*) {
    const CCSize size = getContentSize();
    if (!CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch))) return false;
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationColorItemActive", this);
    return true;
}
