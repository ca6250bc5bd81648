#pragma once
// The host's undo and redo while the plug-in holds a photo: they are the marks' own, as the plug-in's Edit
// items are. The host asks through the default notification centre (main thread) what the marks' history
// offers, and hands its undo and redo over the same way.

#include <memory>

namespace plugin {

struct MarkHistory {
  bool listening = false;  // a plug-in view answered: with it up, undo and redo are its own, photo or not
  bool holdsPhoto = false;
  bool canUndo = false;  // a mark to take back (never a step of the photo's import)
  bool canRedo = false;  // a mark taken back to bring back
};

// Posted by the host with the user info "answer" (std::shared_ptr<MarkHistory>), which the plug-in's main view
// fills; left as it is when no plug-in view listens.
constexpr const char* kMarkHistoryNotification = "markHistory";
// The marks' undo and redo, asked by the host (no object, no user info).
constexpr const char* kUndoMarkNotification = "undoMark";
constexpr const char* kRedoMarkNotification = "redoMark";

}  // namespace plugin
