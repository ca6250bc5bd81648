// The full-view replay: a temporary copy of a document replayed event by event at the playback bar's speed,
// the growing picture drawn over the whole view; every touch on it is swallowed. The user may enter editing
// at the replayed state (playEdit).
#ifndef QUELLANE_EDITOR_PLAYVIEW_H
#define QUELLANE_EDITOR_PLAYVIEW_H

#include <string>

#include "editor/ReplayHost.h"
#include "engine/scene/CCLayer.h"

class PlayView : public ReplayHost<stage2d::CCLayer> {
public:
    // (x, y, width, height): the part of the canvas to show. Autoreleased.
    static PlayView* create(const char* path, int x, int y, int width, int height);
    // Run init() before use; it observes the playback bar and opens the replay.
    PlayView(const char* path, int x, int y, int width, int height);
    ~PlayView() override;
    // Touches one by one at priority -10; observes "notificationPlayAgain", "notificationPlayOrPause" and
    // "notificationPlaySpeedValue"; opens the replay of the document at the path given.
    bool init() override;

    // A copy of the document at path (none: the copy made before, again) replayed from the start, the
    // view's part of the canvas fitted into the visible area.
    void openImageFromFile(const char* path) override;
    void playEdit(const char** path, DW_RECT* rect, BRUSH_INFO* brush) { player_.playEdit(path, rect, brush); }
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;

private:
    const char* againPath() const override { return nullptr; }

    std::string openPath_;  // the path given to the constructor, opened by init()
    int x_, y_, width_, height_;
};

#endif
