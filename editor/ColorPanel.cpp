/*
 * Keeps the current colour as three integers and ties the picker, preview and swatches to it. A
 * change in the picker arrives at colorPickerValueChanged, which stores it, tints the preview and
 * tells the rest of the editor. A swatch click arrives as a notification at activeColorItem, which
 * passes the swatch's colour to the picker; the add button goes the other way and writes the
 * current colour into a swatch. The widgets are made by the first setContentSize that finds a
 * title bar, so they may be null before that.
 */
#include "editor/ColorPanel.h"

#include <algorithm>

#include "editor/CIColorItem.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
const char* const kItemActive = "notificationColorItemActive";
}

ColorPanel::ColorPanel() {
    setClassName("ColorPanel");
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, callfuncO_selector(ColorPanel::activeColorItem), kItemActive, nullptr);
}

ColorPanel::~ColorPanel() {
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kItemActive);
    // The children go first, which drops the tree's reference to the picker; the release below
    // then gives up the one kept from create().
    removeAllChildrenWithCleanup(true);
    if (picker_) picker_->release();
}

void ColorPanel::build() {
    bottom_ = CCLayer::create();
    if (bottom_) addChild(bottom_, 1);

    // The frame goes in first: at the same z-order it is drawn behind the preview, which it rims by a point.
    previewFrame_ = CCSprite::create("colorpanel_currentcolorbg.png");
    if (previewFrame_) addChild(previewFrame_, 1);
    preview_ = CCSprite::create("colorpanel_currentcolor.png");
    if (preview_) {
        preview_->setColor(ccc3(0, 0, 0));
        addChild(preview_, 1);
    }

    picker_ = CIColorPicker::create();
    if (picker_) {
        picker_->setColorPickerDelegate(this);
        addChild(picker_, 1);
    }

    separator_ = CCSprite::create("colorpanel_separator.png");
    if (separator_) addChild(separator_);

    // The add button and the swatches are children of the bottom layer, so without it there is
    // nowhere to put them.
    if (!bottom_) return;
    addButton_ = CCControlButton::create(CCScale9Sprite::create("colorpanel_addconfigcolor.png"));
    if (addButton_) {
        addButton_->setPreferredSize(CCSize(20, 20));
        bottom_->addChild(addButton_, 1);
        addButton_->addTargetWithActionForControlEvents(this, cccontrol_selector(ColorPanel::onColorConfig),
                                                        CCControlEventTouchUpInside);
        addButton_->setTouchPriority(-10);
        addToolTip(addButton_, "Add custom color");
    }
    for (int i = 0; i < kSwatchCount; ++i) {
        CIColorItem* item = CIColorItem::create();
        if (!item) continue;
        // The tag is the swatch's index in swatches_; activeColorItem checks that the two agree.
        item->setTag(i);
        swatches_.push_back(item);
        bottom_->addChild(item, 1);
    }
    bottomImage_ = CCSprite::create("colorpanel_bottom.png");
    // Added last but without a z-order, so it is drawn below the button and swatches, which are at
    // 1.
    if (bottomImage_) bottom_->addChild(bottomImage_);
}

void ColorPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // The layer's own set-up sizes it before the title bar exists; the real layout comes later.
    if (!getPanelBar()) return;
    removeButtonDone();
    // bottom_ also serves as the sign that the widgets have been made.
    if (!bottom_) build();

    const float w = size.width, h = size.height, b = getPanelBarHeight();
    if (bottom_) {
        bottom_->setPosition(CCPointZero);
        bottom_->setContentSize(CCSize(w, 60));
    }
    // The middle of the 30-point strip left between the title bar and the picker.
    const CCPoint previewAt(w / 2, h - b - 15);
    if (preview_) preview_->setPosition(previewAt);
    if (previewFrame_) {
        previewFrame_->setPosition(previewAt);
        const CCSize frame = previewFrame_->getContentSize();
        const CCSize image = preview_ ? preview_->getContentSize() : frame;
        if (frame.width > 0 && frame.height > 0) {
            // Scales the frame to the preview's size plus 2, one point on each side: a 30-point
            // preview and a 16-point frame image give a scale of 2.
            previewFrame_->setScaleX((image.width + 2) / frame.width);
            previewFrame_->setScaleY((image.height + 2) / frame.height);
        }
    }
    if (picker_) {
        picker_->setPosition(CCPoint(0, 60));
        // The height left after the 60-point bottom layer and the 30-point preview strip. With h =
        // 400 and b = 20 the picker is 290 high, from 60 to 350, and the preview is centred at
        // 365.
        picker_->setContentSize(CCSize(w, h - b - 90));
    }
    if (separator_) {
        const float imageWidth = separator_->getContentSize().width;
        if (imageWidth > 0) separator_->setScaleX(w / imageWidth);
        separator_->setPosition(CCPoint(w / 2, 55));
    }
    if (addButton_) addButton_->setPosition(CCPoint(w - 20, 12));
    for (size_t i = 0; i < swatches_.size(); ++i) {
        // Seven swatches of 20 points take 140; the rest is split into eight equal gaps. For w =
        // 220 the gap is 10 and x runs 10, 40, ... 190. The 140 and the 8 must change along with
        // kSwatchCount.
        const float x = 20.0f * i + (i + 1) * (w - 140) / 8;
        swatches_[i]->setPosition(CCPoint(x, 30));
        swatches_[i]->setContentSize(CCSize(20, 20));
    }
    if (bottomImage_) {
        const CCSize image = bottomImage_->getContentSize();
        if (image.width > 0 && image.height > 0) {
            bottomImage_->setScaleX(w / image.width);
            bottomImage_->setScaleY(25 / image.height);
        }
        bottomImage_->setPosition(CCPoint(w / 2, 12));
    }
}

// Stores the colour even when there is no picker, so getRGBColor can answer. The preview and the
// notification are left to colorPickerValueChanged.
void ColorPanel::setRGBColor(int red, int green, int blue) {
    red_ = red;
    green_ = green;
    blue_ = blue;
    if (picker_) picker_->setRGBColor(red, green, blue);
}

// Each pointer may be null when the caller does not need that component.
void ColorPanel::getRGBColor(int* red, int* green, int* blue) const {
    if (red) *red = red_;
    if (green) *green = green_;
    if (blue) *blue = blue_;
}

// The preview takes bytes, so a component outside 0 to 255 would wrap there (256 shows as 0),
// while the stored integers keep the value as given.
void ColorPanel::colorPickerValueChanged(int red, int green, int blue) {
    if (preview_)
        preview_->setColor(
            ccc3(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
    red_ = red;
    green_ = green;
    blue_ = blue;
    // Posted after the fields are set: the notification carries no colour, and observers read it
    // back through getRGBColor.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationColorPickerValueChanged");
}

void ColorPanel::activeColorItem(CCObject* object) {
    // Every colour item posts the same notification: only this panel's own swatches count, and a tag
    // must not index past the row.
    const auto own = std::find(swatches_.begin(), swatches_.end(), object);
    if (own == swatches_.end()) return;
    // Taken from the list, not cast from object, so the type is known.
    CIColorItem* item = *own;
    const int i = item->getTag();
    if (i < 0 || i >= static_cast<int>(swatches_.size()) || swatches_[i] != item) return;
    // The add button will now overwrite the clicked swatch, not the one that was next in turn.
    nextIndex_ = activeIndex_ = i;
    for (CIColorItem* other : swatches_)
        if (other != item) other->setColorItemActive(false);
    item->setColorItemActive(true);
    int r = 0, g = 0, b = 0;
    item->getColorItemRGB(&r, &g, &b);
    setRGBColor(r, g, b);
}

void ColorPanel::onColorConfig(CCObject*, unsigned int) {
    const int count = static_cast<int>(swatches_.size());
    // Also covers an empty row, so the remainder below never divides by zero.
    if (nextIndex_ < 0 || nextIndex_ >= count) return;
    if (activeIndex_ != nextIndex_ && activeIndex_ >= 0 && activeIndex_ < count)
        swatches_[activeIndex_]->setColorItemActive(false);
    CIColorItem* item = swatches_[nextIndex_];
    item->setColorItemActive(true);
    item->setColorItemRGB(red_, green_, blue_);
    activeIndex_ = nextIndex_;
    // After swatch 6 comes (6 + 1) % 7 = 0. activeIndex_ stays on the swatch just written, which
    // the next click switches off before it marks the following one.
    nextIndex_ = (nextIndex_ + 1) % count;
}
