/*
 * Replays a document inside a panel, with init() registering the playback observers before it
 * opens the constructor's path.
 */
#include "editor/PlayPanel.h"

using namespace stage2d;

PlayPanel* PlayPanel::create(const char* path) {
    PlayPanel* panel = new PlayPanel(path);
    if (!panel->init()) {
        delete panel;
        return nullptr;
    }
    panel->autorelease();
    return panel;
}

PlayPanel::PlayPanel(const char* path) : ReplayHost(2, 0.2f, false), openPath_(path ? path : "") {}

bool PlayPanel::init() {
    if (!CIPanel::init()) return false;
    setClassName("PlayPanel");
    observePlayback();
    openImageFromFile(openPath_.c_str());
    return true;
}

void PlayPanel::openImageFromFile(const char* path) {
    player_.useSource(path);
    // When opening fails nothing is started or scheduled, yet init() still succeeds and the panel
    // stays.
    if (!player_.open()) return;
    player_.setSpeed(1);
    player_.start();
    schedulePlay();
}
