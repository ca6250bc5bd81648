/*
 * Implements a floating panel and the title bar it is dragged by. The bar's buttons call its
 * container, the panel, which passes the request to its delegate; the panel does not close or
 * minimise itself. The style must be set before the size, because it selects the images and the
 * bar height, and the size before the title, which is centred once. Whenever the panel moves, its
 * mouse tracking area, registered under className_, and its tooltips are brought up to date.
 */
#include "editor/CIPanel.h"

#include "editor/Bridges.h"
#include "editor/CIToolTip.h"
#include "editor/WidgetSprites.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouch.h"
#include "engine/scene/CCTouchDispatcher.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

CCControlButton* makeButton(const char* file, CCObject* target, SEL_CCControlHandler action, CCNode* parent) {
    CCControlButton* button = CCControlButton::create(CCScale9Sprite::create(file));
    if (!button) return nullptr;
    parent->addChild(button, 0);
    button->addTargetWithActionForControlEvents(target, action, CCControlEventTouchUpInside);
    // A lower number is asked first, so a press on a button reaches it before the bar at -2 could
    // start a drag or the panel at 0 could take it.
    button->setTouchPriority(-10);
    return button;
}

}  // namespace

// ---- the title bar ----

CIPanelBar* CIPanelBar::create() {
    CIPanelBar* bar = new CIPanelBar();
    if (!bar->init()) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    return bar;
}

bool CIPanelBar::init() {
    if (!CCLayer::init()) return false;
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-2);
    setTouchEnabled(true);
    return true;
}

CIPanelBar::~CIPanelBar() = default;

void CIPanelBar::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width, h = size.height;
    if (style_ == kPanelStyleNormal || style_ == kPanelStyleSlim) {
        // The background is rebuilt on each resize because nineSliceSprite is given the final
        // size. The buttons below are made once and afterwards only resized and moved.
        if (background_) removeChild(background_, true);
        const char* image = style_ == kPanelStyleNormal ? "cipanel_bar.png" : "cipanel_bar2.png";
        // Cap insets (5, 0, image width - 10, image height - 5): no cap along the edge at y 0 of the image.
        background_ = nineSliceSprite(image, 5, 0, 5, 5, size, CCPoint(w / 2, h / 2));
        if (background_) addChild(background_, -2);
    }
    if (!close_) close_ = makeButton("cipanel_close.png", this, cccontrol_selector(CIPanelBar::onClosePanel), this);
    if (close_) {
        // With a bar 23 high the button is 11.5 square and centred at x 10.75, y 11.5.
        close_->setPreferredSize(CCSize(h / 2, h / 2));
        close_->setPosition(CCPoint(h / 4 + 5, h / 2));
    }
    if (!done_) done_ = makeButton("Icon.png", this, cccontrol_selector(CIPanelBar::onDonePanel), this);
    if (done_) {
        done_->setPreferredSize(CCSize(h / 2, h / 2));
        done_->setPosition(CCPoint(w - h / 4, h / 4));
    }
}

void CIPanelBar::setTitle(const char* text) {
    // A later title only replaces the text; the font size and position stay those of the first
    // call.
    if (title_) {
        title_->setString(text ? text : "");
        return;
    }
    if (style_ != kPanelStyleNormal && style_ != kPanelStyleSlim) return;
    title_ = CCLabelTTF::create(text ? text : "", "Arial", style_ == kPanelStyleNormal ? 13 : 12);
    if (!title_) return;
    const CCSize size = getContentSize();
    title_->setPosition(CCPoint(size.width / 2, size.height / 2));
    title_->setColor(ccc3(0, 0, 0));
    addChild(title_, 1);
}

void CIPanelBar::setActive(bool active) {
    // Does nothing until setContentSize has made the background, and a resize makes a new one
    // without this tint.
    if (background_) background_->setColor(active ? ccc3(192, 192, 192) : ccc3(211, 211, 211));
}

void CIPanelBar::removeButtonDone() {
    if (done_ && done_->getParent() == this) removeChild(done_, true);
}

void CIPanelBar::onClosePanel(CCObject*, unsigned int) {
    if (container_) container_->closePanel();
}
void CIPanelBar::onDonePanel(CCObject*, unsigned int) {
    if (container_) container_->donePanel();
}
void CIPanelBar::onMinimizePanel(CCObject*, unsigned int) {
    if (container_) container_->minimizePanel();
}
void CIPanelBar::onResizePanel(CCObject*, unsigned int) {
    if (container_) container_->resizePanel();
}

CCRect CIPanelBar::rect() const {
    const CCSize size = getContentSize();
    return CCRect(0, 0, size.width, size.height);
}

bool CIPanelBar::containsTouchLocation(CCTouch* touch) {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}

bool CIPanelBar::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // state_ is 1 while no drag is running and 0 from here until ccTouchEnded, so a second touch
    // on the bar is refused during a drag.
    if (state_ != 1 || !containsTouchLocation(touch)) return false;
    state_ = 0;
    current_ = touch->getLocation();
    return true;
}

void CIPanelBar::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // Each move uses the distance from the last touch location, not from where the drag began.
    // current_ advances even when the move is then refused, so that distance is not made up later.
    previous_ = current_;
    current_ = touch->getLocation();
    CCNode* panel = getParent();
    if (!panel) return;
    const CCPoint candidate(panel->getPositionX() + current_.x - previous_.x,
                            panel->getPositionY() + current_.y - previous_.y);
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize own = panel->getContentSize();
    // The rectangle holds the allowed positions of the panel's origin, with 50 units kept free at
    // the top. In a visible area of 1024 by 768, a panel of 200 by 300 may stand at x 0 to 824 and
    // y 0 to 418.
    const CCRect allowed(0, 0, visible.width - own.width, visible.height - own.height - 50);
    if (!allowed.containsPoint(candidate)) return;  // the whole move is dropped, not clamped
    panel->setPosition(candidate);
    if (container_) container_->addMouseTrackingArea();
}

void CIPanelBar::ccTouchEnded(CCTouch*, CCEvent*) { state_ = 1; }

// ---- the panel ----

CIPanel::CIPanel() = default;

bool CIPanel::init() {
    if (!CCLayer::init()) return false;
    bar_ = CIPanelBar::create();
    if (!bar_) return false;
    // This reference is in addition to the one held as a child, so bar_ stays valid until the
    // destructor releases it.
    bar_->retain();
    addChild(bar_, 1);
    bar_->setContainer(this);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(0);
    setTouchEnabled(true);
    toolTips_ = new CIToolTip(this);
    return true;
}

CIPanel::~CIPanel() {
    // The tooltips go before the controls they were added for. The bar's own reference is dropped
    // last, so bar_ is still valid while the children are removed.
    if (toolTips_) toolTips_->release();
    removeAllChildrenWithCleanup(true);
    if (bar_) bar_->release();
}

float CIPanel::getPanelBarHeight() const {
    return style_ == kPanelStyleNormal ? 23.0f : style_ == kPanelStyleSlim ? 20.0f : 0.0f;
}

void CIPanel::setStyle(tagPanelStyle style) {
    // Nothing is laid out again here; the new style shows at the next setContentSize.
    style_ = style;
    if (bar_) bar_->setStyle(style);
}

void CIPanel::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    // The layer's own set-up sizes it before the bar exists; the subclass lays it out afterwards.
    if (!bar_ || (style_ != kPanelStyleNormal && style_ != kPanelStyleSlim)) return;
    const float w = size.width, h = size.height, barHeight = getPanelBarHeight();
    const bool normal = style_ == kPanelStyleNormal;
    if (bar_) {
        // The bar lies inside the panel's height, along its top: a normal panel 300 high has it
        // from y 277 to 300.
        bar_->setPosition(CCPoint(0, h - barHeight));
        bar_->setContentSize(CCSize(w, barHeight));
    }
    if (shadow_) removeChild(shadow_, true);
    if (background_) removeChild(background_, true);
    // The shadow reaches 77 units beyond the panel on each side, the same as its cap insets, which
    // is where the 154 comes from. A panel 200 wide gets a shadow 354 wide.
    shadow_ = nineSliceSprite(normal ? "cipanel_background.png" : "cipanel_background2.png", 77, 77, 77, 77,
                              CCSize(w + 154, h + 154), CCPoint(w / 2, h / 2));
    if (shadow_) addChild(shadow_, -10);
    background_ = nineSliceSprite(normal ? "cipanel_content.png" : "cipanel_content2.png", 5, 5, 5, 5, size,
                                  CCPoint(w / 2, h / 2));
    if (background_) {
        if (normal) background_->setColor(ccc3(199, 199, 199));
        addChild(background_, -1);
    }
}

void CIPanel::setTitle(const char* text) {
    if (bar_) bar_->setTitle(text);
}
void CIPanel::setActive(bool active) {
    if (bar_) bar_->setActive(active);
}
void CIPanel::removeButtonDone() {
    if (bar_) bar_->removeButtonDone();
}

void CIPanel::setBackground(int red, int green, int blue) {
    // Has to follow setContentSize, which replaces the background sprite and with it any colour
    // given here.
    if (background_)
        background_->setColor(
            ccc3(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
}

void CIPanel::closePanel() {
    // The tooltips are dealt with first because the delegate may let go of the panel, so nothing
    // here touches a member after that call.
    if (toolTips_) toolTips_->Refresh(false);
    if (delegate_) delegate_->closePanel(this);
}
void CIPanel::minimizePanel() {
    if (delegate_) delegate_->minimizePanel(this);
}
void CIPanel::resizePanel() {
    if (delegate_) delegate_->resizePanel(this);
}
void CIPanel::donePanel() {
    if (delegate_) delegate_->donePanel(this);
}

void CIPanel::setParentLayer(CCLayer* layer) {
    // The tag lookup makes sure the old layer really holds this panel and not another child with
    // the same tag. Removal drops the layer's reference and the code below goes on using the
    // panel, so the caller must hold a reference of its own.
    if (parentLayer_ && parentLayer_ != layer && parentLayer_->getChildByTag(getTag()) == this)
        parentLayer_->removeChild(this, false);
    parentLayer_ = layer;
    enable(true);
}

void CIPanel::enable(bool on) {
    if (on) {
        // A child with this tag counts as the panel being there already, so each panel on a layer
        // needs its own tag or it will not be added.
        if (parentLayer_ && !parentLayer_->getChildByTag(getTag())) parentLayer_->addChild(this, 1);
        if (toolTips_) toolTips_->Refresh(true);
        addMouseTrackingArea();
        return;
    }
    if (toolTips_) toolTips_->Refresh(false);
    removeMouseTrackingArea();
    if (parentLayer_ && parentLayer_->getChildByTag(getTag()) == this) parentLayer_->removeChild(this, false);
}

void CIPanel::addMouseTrackingArea() {
    // A panel without a class name has no key to register under, so it gets no tracking area.
    if (className_.empty()) return;
    const CCPoint at = getPosition();
    const CCSize size = getContentSize();
    bridge::addMouseTrackingArea(className_.c_str(), at.x, at.y, size.width, size.height);
}

void CIPanel::removeMouseTrackingArea() {
    if (!className_.empty()) bridge::removeMouseTrackingArea(className_.c_str());
}

void CIPanel::addToolTip(CCLayer* control, std::string text) {
    if (!toolTips_) return;
    toolTips_->AddToolTip(control, std::move(text));
    // Refreshed at once so that a tooltip added to a panel already in use takes effect without
    // waiting for a move.
    toolTips_->Refresh(true);
}

void CIPanel::setPosition(const CCPoint& position) {
    CCLayer::setPosition(position);
    addMouseTrackingArea();
    if (toolTips_) toolTips_->Refresh(true);
}
// The other setters go through the CCPoint version, so changing one coordinate also updates the
// tracking area and the tooltips.
void CIPanel::setPosition(float x, float y) { setPosition(CCPoint(x, y)); }
void CIPanel::setPositionX(float x) { setPosition(CCPoint(x, getPositionY())); }
void CIPanel::setPositionY(float y) { setPosition(CCPoint(getPositionX(), y)); }

CCRect CIPanel::rect() const {
    const CCSize size = getContentSize();
    return CCRect(0, 0, size.width, size.height);
}

bool CIPanel::containsTouchLocation(CCTouch* touch) { return rect().containsPoint(convertTouchToNodeSpace(touch)); }

void CIPanel::registerWithTouchDispatcher() {
    // The last argument makes the panel swallow the touches it claims. Together with ccTouchBegan,
    // which claims any touch inside the panel, this keeps them from targeted delegates asked
    // later.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

bool CIPanel::ccTouchBegan(CCTouch* touch, CCEvent*) { return containsTouchLocation(touch); }
