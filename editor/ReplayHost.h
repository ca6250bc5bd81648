// What the replay view and the replay panel share: the player, its tick, the playback bar's requests (again,
// play or pause, speed) and the drawing of the replayed picture. Base is the node the host is (a layer or a
// panel); the host opens its replay in its own way (openImageFromFile).
#ifndef QUELLANE_EDITOR_REPLAYHOST_H
#define QUELLANE_EDITOR_REPLAYHOST_H

#include "editor/ReplayPlayer.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/scene/CCScheduler.h"

template <typename Base>
class ReplayHost : public Base {
public:
    // A copy of the document at path, or the document itself (the host says), replayed from the start.
    virtual void openImageFromFile(const char* path) = 0;

    // The tick.
    void play(float) { player_.play(); }
    void playOrPause(stage2d::CCObject*) { player_.playOrPause(); }
    // A CCInteger speed from the playback bar; it takes effect at once.
    void setSpeed(stage2d::CCObject* value) {
        auto* speed = dynamic_cast<stage2d::CCInteger*>(value);
        if (speed && player_.setSpeed(speed->getValue())) schedulePlay();
    }
    // The playback document goes and the replay starts again from the host's source.
    void playAgain(stage2d::CCObject*) {
        this->unschedule(schedule_selector(ReplayHost::play));
        player_.releasePlayData();
        player_.removePlaybackFile();
        openImageFromFile(againPath());
    }
    void releasePlayData() { player_.releasePlayData(); }
    void draw() override {
        Base::draw();
        player_.draw(this->getContentSize());
    }
    const ReplayPlayer& getPlayer() const { return player_; }

protected:
    ReplayHost(int speed, float step, bool stopsPlugin) : player_(speed, step, stopsPlugin) {}
    ~ReplayHost() override {
        stage2d::CCNotificationCenter* centre = stage2d::CCNotificationCenter::sharedNotificationCenter();
        for (const char* name : kObserved) centre->removeObserver(this, name);
    }
    // Observes the playback bar.
    void observePlayback() {
        stage2d::CCNotificationCenter* centre = stage2d::CCNotificationCenter::sharedNotificationCenter();
        centre->addObserver(this, callfuncO_selector(ReplayHost::playAgain), kObserved[0], nullptr);
        centre->addObserver(this, callfuncO_selector(ReplayHost::playOrPause), kObserved[1], nullptr);
        centre->addObserver(this, callfuncO_selector(ReplayHost::setSpeed), kObserved[2], nullptr);
    }
    void schedulePlay() {
        this->unschedule(schedule_selector(ReplayHost::play));
        this->schedule(schedule_selector(ReplayHost::play), player_.getStep(), stage2d::kScheduleRepeatForever, 0);
    }
    // What playAgain opens.
    virtual const char* againPath() const = 0;

    ReplayPlayer player_;

private:
    static constexpr const char* kObserved[] = {"notificationPlayAgain", "notificationPlayOrPause",
                                                "notificationPlaySpeedValue"};
};

#endif
