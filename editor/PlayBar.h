// The property bar shown during a replay: speed down, play again, play or pause, speed up, the speed label,
// the progress track, enter editing and exit. It talks to the replay and the main view only through engine
// notifications.
#ifndef QUELLANE_EDITOR_PLAYBAR_H
#define QUELLANE_EDITOR_PLAYBAR_H

#include "editor/CIBar.h"

namespace stage2d {
class CCLabelTTF;
class CCProgressTimer;
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace stage2d

class PlayBar : public CIBar {
public:
    static PlayBar* create();  // autoreleased
    PlayBar();
    ~PlayBar() override;

    // The bar's layout, then its controls: made by the first layout, placed by every one.
    void setContentSize(const stage2d::CCSize& size) override;

    // The observer of "notificationPlayProgressValue": a CCInteger percentage.
    void setProgress(stage2d::CCObject* value);
    void onSpeedDown(stage2d::CCObject* sender, unsigned int event);
    void onSpeedUp(stage2d::CCObject* sender, unsigned int event);
    void onPlayAgain(stage2d::CCObject* sender, unsigned int event);
    void onPlayOrPause(stage2d::CCObject* sender, unsigned int event);
    void onEdit(stage2d::CCObject* sender, unsigned int event);
    void onExit(stage2d::CCObject* sender, unsigned int event);
    // Speed 32, label "X32", progress 0.
    void reset();

    int getSpeed() const { return speed_; }
    bool isPlaying() const { return playing_; }
    stage2d::CCLabelTTF* getSpeedLabel() const { return label_; }
    stage2d::CCProgressTimer* getProgressTimer() const { return progress_; }
    stage2d::CCSprite* getTrack() const { return track_; }
    stage2d::extension::CCControlButton* getSpeedDownButton() const { return speedDown_; }
    stage2d::extension::CCControlButton* getAgainButton() const { return again_; }
    stage2d::extension::CCControlButton* getPlayOrPauseButton() const { return playOrPause_; }
    stage2d::extension::CCControlButton* getSpeedUpButton() const { return speedUp_; }
    stage2d::extension::CCControlButton* getEditButton() const { return edit_; }
    stage2d::extension::CCControlButton* getExitButton() const { return exit_; }

private:
    void initUI(float w, float h);
    void makeControls();
    stage2d::extension::CCControlButton* makeButton(const char* file, stage2d::SEL_CCControlHandler action);
    // Shows and posts the speed.
    void speedChanged();

    stage2d::CCLabelTTF* label_ = nullptr;  // children
    stage2d::CCProgressTimer* progress_ = nullptr;
    stage2d::CCSprite* icon_ = nullptr;
    stage2d::CCSprite* track_ = nullptr;
    stage2d::extension::CCControlButton* again_ = nullptr;
    stage2d::extension::CCControlButton* playOrPause_ = nullptr;
    stage2d::extension::CCControlButton* speedUp_ = nullptr;
    stage2d::extension::CCControlButton* speedDown_ = nullptr;
    stage2d::extension::CCControlButton* edit_ = nullptr;
    stage2d::extension::CCControlButton* exit_ = nullptr;
    int speed_ = 32;  // 1, 2, 4, 8, 16 or 32
    bool playing_ = false;
};

#endif
