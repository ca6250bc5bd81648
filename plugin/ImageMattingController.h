#pragma once
// The background-blur plug-in's controller: one per open document. It keeps the document handle and the
// parent window, makes the views and the scribble side (with its worker) on the first run, puts the views on
// and off screen on run and stop, and passes undo and redo back to the document. Its private folder for
// shrunk photos goes with it. Main thread only.

#include <memory>
#include <string>

#include "document/DocumentInterface.h"
#include "plugin/PluginViews.h"
#include "plugin/PrivateFolder.h"

namespace appkit {
class Timer;
}

namespace plugin {

class ScribbleSession;

class ImageMattingController {
 public:
  static constexpr int kPluginID = 3;
  static constexpr const char* kPluginVersion = "1.0";
  static constexpr const char* kPluginName = "Orvane";
  static constexpr const char* kHideHelpKey = "hideHelpWindow";
  static constexpr double kHelpDelaySeconds = 0.8;

  // factory null: the program's own widgets (makeDefaultPluginViews).
  ImageMattingController(DWD_HANDLE document, void* parentWindow, PluginViewsFactory factory = nullptr);
  // Stops the worker and joins it, then the views, then the folder: nothing reaches a view once it is gone.
  ~ImageMattingController();
  ImageMattingController(const ImageMattingController&) = delete;
  ImageMattingController& operator=(const ImageMattingController&) = delete;

  void run();
  // Off screen; the worker's running command is stopped and waited for, so nothing of it arrives afterwards.
  void stop();
  int undo(void* event);
  int redo(void* event);
  int play(void*) { return 0; }
  bool isActive() const { return active_; }
  int getPluginID() const { return kPluginID; }
  const char* getPluginVersion() const { return kPluginVersion; }
  const char* getPluginName() const { return kPluginName; }

  DWD_HANDLE document() const { return document_; }
  void* parentWindow() const { return parentWindow_; }
  const std::string& privateFolder() const { return folder_.path(); }
  // Null before the first run.
  ScribbleSession* session() { return session_.get(); }
  PluginViews* views() { return views_.get(); }

 private:
  DWD_HANDLE document_;
  void* parentWindow_;
  PluginViewsFactory factory_;
  bool active_ = false;
  bool loaded_ = false;
  PrivateFolder folder_;  // destroyed last
  std::unique_ptr<PluginViews> views_;
  std::unique_ptr<ScribbleSession> session_;  // after the views: destroyed (and its worker joined) first
  std::shared_ptr<appkit::Timer> helpTimer_;
};

}  // namespace plugin
