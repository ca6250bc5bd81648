// The replay inside a floating panel: the document at the given path itself replayed event by event, at
// speed 1 until the playback bar changes it.
#ifndef QUELLANE_EDITOR_PLAYPANEL_H
#define QUELLANE_EDITOR_PLAYPANEL_H

#include <string>

#include "editor/CIPanel.h"
#include "editor/ReplayHost.h"

class PlayPanel : public ReplayHost<CIPanel> {
public:
    static PlayPanel* create(const char* path);  // autoreleased
    // Run init() before use; it observes the playback bar and opens the replay.
    explicit PlayPanel(const char* path);
    // The panel's set-up, class name "PlayPanel", the three playback observers, then the replay.
    bool init() override;

    // The document at path replayed from the start at speed 1.
    void openImageFromFile(const char* path) override;

private:
    const char* againPath() const override { return openPath_.c_str(); }

    std::string openPath_;
};

#endif
