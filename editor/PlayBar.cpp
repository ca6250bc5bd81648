/*
 * Lays out a row of replay controls and turns button presses into posted notifications. Every
 * setContentSize() ends in initUI(), which has makeControls() create the children when they are
 * missing and then computes all positions from the bar's width. Progress comes the other way,
 * through the observer registered in the constructor, so a value may arrive before the first
 * layout has made the progress timer. The speed buttons change speed_ and share speedChanged(),
 * which updates the label and posts the new value.
 */
#include "editor/PlayBar.h"

#include <algorithm>
#include <string>

#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

const char* const kProgressValue = "notificationPlayProgressValue";

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// The size of an image of the bundle, zero when it cannot be read.
CCSize imageSize(const char* file) {
    CCSprite* sprite = CCSprite::create(file);
    return sprite ? sprite->getContentSize() : CCSizeZero;
}

}  // namespace

PlayBar* PlayBar::create() {
    return createInitialised<PlayBar>([](PlayBar* bar) { return bar->init(); });
}

PlayBar::PlayBar() {
    CCNotificationCenter::sharedNotificationCenter()->addObserver(this, callfuncO_selector(PlayBar::setProgress),
                                                                  kProgressValue, nullptr);
}

PlayBar::~PlayBar() {
    // The constructor's subscription has to end with the bar, or a later progress post would reach
    // a destroyed object.
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kProgressValue);
    removeAllChildrenWithCleanup(true);
}

void PlayBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

// Each button takes the size of the play-again image whatever its own image measures, because
// initUI() steps along the row by that one width. A button that cannot be made is returned as
// null, and the layout skips it.
CCControlButton* PlayBar::makeButton(const char* file, SEL_CCControlHandler action) {
    CCControlButton* button = CCControlButton::create(CCScale9Sprite::create(file));
    if (!button) return nullptr;
    button->setPreferredSize(imageSize("property_play_again.png"));
    addChild(button, 1);
    button->addTargetWithActionForControlEvents(this, action, CCControlEventTouchUpInside);
    button->setTouchPriority(-10);
    return button;
}

void PlayBar::makeControls() {
    icon_ = CCSprite::create("tool_play.png");
    if (icon_) addChild(icon_);
    speedDown_ = makeButton("property_play_speeddown.png", cccontrol_selector(PlayBar::onSpeedDown));
    again_ = makeButton("property_play_again.png", cccontrol_selector(PlayBar::onPlayAgain));
    playOrPause_ = makeButton("property_play_play.png", cccontrol_selector(PlayBar::onPlayOrPause));
    // A true playing_ goes with the play image just set; onPlayOrPause() keeps the two paired.
    playing_ = true;
    speedUp_ = makeButton("property_play_speedup.png", cccontrol_selector(PlayBar::onSpeedUp));
    label_ = CCLabelTTF::create(("X" + std::to_string(speed_)).c_str(), "Arial", 15);
    if (label_) addChild(label_, 1);
    track_ = CCSprite::create("property_play_track.png");
    if (track_) addChild(track_, 0);
    progress_ = CCProgressTimer::create(CCSprite::create("property_play_process.png"));
    if (progress_) {
        progress_->setType(kCCProgressTimerTypeBar);
        // Midpoint x 0 with a change rate along x only makes the bar grow from its left edge to
        // the right.
        progress_->setMidpoint(CCPoint(0, 0));
        progress_->setBarChangeRate(CCPoint(1, 0));
        addChild(progress_, 1);
    }
    edit_ = makeButton("property_play_edit.png", cccontrol_selector(PlayBar::onEdit));
    exit_ = makeButton("property_play_exit.png", cccontrol_selector(PlayBar::onExit));
}

void PlayBar::initUI(float w, float h) {
    // The controls are made once, so a new layout moves them instead of stacking a second set.
    if (!speedDown_ && !label_ && !track_) makeControls();
    const float y = h / 2;
    const float s = getFirstSeparatorPositionX();
    const CCSize button = imageSize("property_play_again.png");
    const float bw = button.width;
    float tw = imageSize("property_play_track.png").width;
    float lw = 0;
    // A fixed text is measured rather than the current one, so the row does not shift when the
    // speed changes.
    if (CCLabelTTF* probe = CCLabelTTF::create("X32", "Arial", 14)) lw = probe->getContentSize().width;

    if (icon_) icon_->setPosition(CCPoint(s / 2, h / 2 + 1));
    const float rest = w - s - 6 * bw;
    // The space left by the six buttons, track and label is shared by five gaps: before the four
    // buttons, around the label, after the track and after exit. For w 1000, s 60, buttons 50,
    // track 300 and label 40, rest is 640 and gap 60; the first button sits at 145, the label at
    // 400, the track at 630 and exit at 915.
    float gap = (rest - tw - lw) / 5;
    float trackScale = 1;
    if (gap < 30) {
        // A narrow bar shrinks the track so that the gaps stay 30 (down to no track at all).
        const float shrunk = std::max(0.0f, rest - lw - 150);
        // The 150 taken off above is the five gaps of 30. With the same sizes and w 800, rest is
        // 440 and the gap would be 20, so the track shrinks to 250 and its scale to about 0.83.
        // The test avoids dividing by zero when the track image cannot be read.
        trackScale = tw > 0 ? shrunk / tw : 0;
        tw = shrunk;
        gap = 30;
    }
    const float x = s + gap + bw / 2;
    const struct {
        CCControlButton* button;
        float x;
    } row[] = {{speedDown_, x}, {again_, x + bw}, {playOrPause_, x + 2 * bw}, {speedUp_, x + 3 * bw}};
    for (const auto& item : row) {
        if (item.button) item.button->setPosition(CCPoint(item.x, y));
    }
    const float labelX = x + 3 * bw + bw / 2 + gap + lw / 2;
    if (label_) label_->setPosition(CCPoint(labelX, y));
    const float trackX = labelX + lw / 2 + gap + tw / 2;
    if (track_) {
        track_->setScaleX(trackScale);
        track_->setPosition(CCPoint(trackX, y));
    }
    if (progress_) {
        // The same scale and position as the track keep the filled part lying exactly over it.
        progress_->setScaleX(trackScale);
        progress_->setPosition(CCPoint(trackX, y));
    }
    const float editX = trackX + tw / 2 + gap + bw / 2;
    if (edit_) edit_->setPosition(CCPoint(editX, y));
    if (exit_) exit_->setPosition(CCPoint(editX + bw, y));
}

void PlayBar::setProgress(CCObject* value) {
    // A null or an object of another type fails the cast and leaves the bar unchanged.
    auto* percent = dynamic_cast<CCInteger*>(value);
    if (percent && progress_) progress_->setPercentage(static_cast<float>(percent->getValue()));
}

void PlayBar::speedChanged() {
    if (label_) label_->setString(("X" + std::to_string(speed_)).c_str());
    post("notificationPlaySpeedValue", CCInteger::create(speed_));
}

void PlayBar::onSpeedDown(CCObject*, unsigned int) {
    // Halving from 32 and stopping at 1 keeps the speed a power of two. At the limit the unchanged
    // value is still posted.
    if (speed_ > 1) speed_ /= 2;
    speedChanged();
}

void PlayBar::onSpeedUp(CCObject*, unsigned int) {
    if (speed_ < 32) speed_ *= 2;
    speedChanged();
}

void PlayBar::onPlayAgain(CCObject*, unsigned int) {
    // Cleared at once, without waiting for the next progress value.
    if (progress_) progress_->setPercentage(0);
    post("notificationPlayAgain");
}

void PlayBar::onPlayOrPause(CCObject* sender, unsigned int) {
    const bool wasPlaying = playing_;
    playing_ = !playing_;
    auto* button = dynamic_cast<CCControlButton*>(sender);
    CCScale9Sprite* image = CCScale9Sprite::create(wasPlaying ? "property_play_pause.png" : "property_play_play.png");
    if (button && image) button->setBackgroundSpriteForState(image, CCControlStateNormal);
    // The post carries no state, only that the button was pressed, so an observer has to keep its
    // own flag in step with playing_.
    post("notificationPlayOrPause");
}

void PlayBar::onEdit(CCObject*, unsigned int) {
    CCMessageBox("", "Edit the playing Layer!");
    post("notificationPlayEdit");
}

void PlayBar::onExit(CCObject*, unsigned int) { post("notificationPlayExit"); }

// Resets only what the bar shows: no speed is posted, and playing_ and the button's image stay as
// they are.
void PlayBar::reset() {
    speed_ = 32;
    if (label_) label_->setString("X32");
    if (progress_) progress_->setPercentage(0);
}
