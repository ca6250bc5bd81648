// The player behind the replay view and the replay panel: a playback canvas on a recorded document, replayed
// one event per tick, its progress posted as "notificationPlayProgressValue", its picture drawn into the
// view. The view and the panel own one each and schedule its ticks.
//
// The player's temporary documents (its copy of the recording, the playback document) go with it.
#ifndef QUELLANE_EDITOR_REPLAYPLAYER_H
#define QUELLANE_EDITOR_REPLAYPLAYER_H

#include <string>

#include "document/DocumentInterface.h"
#include "engine/foundation/CCGeometry.h"

class ReplayPlayer {
public:
    // stopsPlugin: closing first stops and unregisters the background-blur plug-in of the playback (the view's
    // way; the panel only closes).
    ReplayPlayer(int speed, float step, bool stopsPlugin);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // The replayed document becomes a new temporary copy of the one at path; false (logged) when it cannot be
    // copied, and then nothing is replayed.
    bool copySource(const char* path);
    // The replayed document is the one at path itself (never removed by the player).
    void useSource(const char* path);
    // Closes an open playback and opens a new one on a new temporary playback document; false (logged) when
    // there is no source or the playback cannot be opened, and then nothing is replayed.
    bool open();
    // Shows the part (x, y, w, h) of the canvas when it does not fit the visible area; nothing for an empty
    // rectangle or visible area.
    void fit(int x, int y, int width, int height);
    // From the first event, not paused.
    void start();

    // The tick: replays the next event unless paused or finished, and posts the progress. A document without
    // events (or a replay that has run out of them) is finished at 100.
    void play();
    void playEvent(bool mode);
    void setPlayProgress();
    void playOrPause() { paused_ = !paused_; }
    // Speeds below 1 are refused (false).
    bool setSpeed(int speed);
    // Closes the playback (the plug-in calls first when the player stops it).
    void releasePlayData();
    void removePlaybackFile();
    // Hands the replayed state over to editing: the playback document is the caller's to copy (after
    // releasePlayData) while the player lives; the player still removes it when it goes.
    void playEdit(const char** path, DW_RECT* rect, BRUSH_INFO* brush);
    // The visible-size window at the centre of the canvas, drawn into a node of the given size.
    void draw(stage2d::CCSize nodeSize);

    DWD_HANDLE getHandle() const { return handle_; }
    int getCurrentEvent() const { return current_; }
    int getTotalEvents() const { return total_; }
    int getSpeed() const { return speed_; }
    float getStep() const { return step_; }
    void setStep(float step) { step_ = step; }
    bool isPaused() const { return paused_; }
    float getProgress() const { return progress_; }
    const std::string& getSourcePath() const { return sourcePath_; }
    const std::string& getPlaybackPath() const { return playbackPath_; }

    static int NotifyPlayRefreshCallback(int, int);

private:
    void removeSourceCopy();

    DWD_HANDLE handle_ = nullptr;
    int current_ = 0;
    int total_ = 0;
    int speed_;
    bool paused_ = false;
    float step_;
    float progress_ = 0;
    std::string sourcePath_;
    std::string playbackPath_;
    bool ownsSource_ = false;  // the source is a copy the player made
    bool stopsPlugin_;
};

#endif
