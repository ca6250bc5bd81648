/*
 * Shows one page at a time by attaching it to the view and detaching the others, while a vector of
 * retained pages keeps the hidden ones alive. The first setContentSize with a positive count
 * builds the buttons and pages; later calls only lay them out again. A button carries its index as
 * a tag, which onSelectTab reads back to pick the page, tint the button and report the change.
 */
#include "editor/CITabView.h"

#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

CITabLayer* CITabLayer::create() {
    CITabLayer* page = new CITabLayer();
    if (!page->init()) {
        delete page;
        return nullptr;
    }
    page->autorelease();
    return page;
}

bool CITabLayer::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchEnabled()) return false;
    const CCSize size = getContentSize();
    return CCRect(0, 0, size.width, size.height).containsPoint(convertTouchToNodeSpace(touch));
}

CITabView* CITabView::create(int count) {
    CITabView* view = new CITabView(count);
    if (!view->init()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

CITabView::CITabView(int count) : count_(count) {}

CITabView::~CITabView() {
    for (CITabLayer* page : pages_) page->release();
}

void CITabView::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width, h = size.height;
    // One background: a new layout replaces the earlier one.
    if (background_) removeChild(background_, true);
    background_ = CCSprite::create("citabview_bg.png");
    if (background_) {
        const CCSize image = background_->getContentSize();
        // An image without a size would make the scale a division by zero.
        if (image.width > 0 && image.height > 0) {
            background_->setScaleX(w / image.width);
            background_->setScaleY(h / image.height);
        }
        background_->setPosition(CCPoint(w / 2, h / 2));
        addChild(background_);
    }
    if (count_ <= 0) return;  // no strip to divide

    const bool first = buttons_.empty() && pages_.empty();
    if (first) {
        for (int i = 0; i < count_; ++i) {
            CCControlButton* button = CCControlButton::create(CCScale9Sprite::create("Icon.png"));
            if (!button) continue;
            button->setTag(i);
            button->setSelected(true);
            addChild(button, 0);
            button->addTargetWithActionForControlEvents(this, cccontrol_selector(CITabView::onSelectTab),
                                                        CCControlEventTouchUpInside);
            button->setTouchPriority(-10);
            buttons_.push_back(button);
        }
    }
    // Three tabs on a view 300 wide get 100 each, centred at 50, 150 and 250; the 30-point strip
    // is centred 15 below the top edge. count_ is above 0 here, so the division holds.
    const float tabWidth = w / static_cast<float>(count_);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setPreferredSize(CCSize(tabWidth, 30));
        buttons_[i]->setPosition(CCPoint((static_cast<float>(i) + 0.5f) * tabWidth, h - 15));
    }
    if (first) {
        for (int i = 0; i < count_; ++i) {
            CITabLayer* page = CITabLayer::create();
            if (!page) continue;
            page->retain();
            pages_.push_back(page);
        }
        // Page 0 is shown, but current_ stays -1 until setTabImage is called for tab 0 or a tab is
        // touched, so the first onTabChanged can report an old tab of -1.
        if (!pages_.empty()) addChild(pages_[0], 1);
    }
    // Hidden pages are sized as well, so switching tabs needs no layout.
    for (CITabLayer* page : pages_) {
        page->setContentSize(CCSize(w, h - 30));
        page->setPosition(CCPointZero);
    }
}

void CITabView::onTabChanged(CITabView*, int, int) {}

void CITabView::onSelectTab(CCObject* sender, unsigned int) {
    CCNode* node = dynamic_cast<CCNode*>(sender);
    if (!node) return;
    const int tab = node->getTag();
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->setZOrder(0);
        // Without cleanup, a page's actions and schedules survive while it is hidden.
        if (pages_[i]->getParent() == this) removeChild(pages_[i], false);
        if (i < buttons_.size() && buttons_[i]->getBackgroundSprite())
            buttons_[i]->getBackgroundSprite()->setColor(ccc3(255, 255, 255));
    }
    if (tab < 0 || tab >= static_cast<int>(pages_.size())) return;
    addChild(pages_[static_cast<size_t>(tab)], 1);
    if (static_cast<size_t>(tab) < buttons_.size() && buttons_[static_cast<size_t>(tab)]->getBackgroundSprite())
        buttons_[static_cast<size_t>(tab)]->getBackgroundSprite()->setColor(ccc3(166, 166, 166));
    const int previous = current_;
    // current_ still holds the old index during the callback, so an override that calls
    // getCurrentTab gets the tab being left. Touching the current tab again reports the same index
    // twice.
    onTabChanged(this, previous, tab);
    current_ = tab;
}

CITabLayer* CITabView::getTab(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return pages_[static_cast<size_t>(index)];
}

CCControlButton* CITabView::getTabButton(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<size_t>(index)];
}

// Has no effect before the buttons exist. Tab 0 gets the selected tint and becomes current without
// a call to onTabChanged, which matches the first layout, where page 0 is the one attached.
void CITabView::setTabImage(int index, const char* file) {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
    CCScale9Sprite* sprite = CCScale9Sprite::create(file);
    if (!sprite) return;
    buttons_[static_cast<size_t>(index)]->setBackgroundSpriteForState(sprite, CCControlStateNormal);
    if (index == 0) {
        sprite->setColor(ccc3(166, 166, 166));
        current_ = 0;
    }
}
