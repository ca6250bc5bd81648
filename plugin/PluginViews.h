#pragma once
// The plug-in's windows as the controller sees them: the overlay window with the main view over the parent
// window, and the help window. The widgets implement it; tests give a recording stand-in.

#include <functional>
#include <memory>

namespace plugin {

class ImageMattingController;
class ResultViews;
class ScribbleSession;

class PluginViews {
 public:
  virtual ~PluginViews() = default;
  // The preview and outline views the worker's results go to (null: none). Asked once, before connect.
  virtual ResultViews* resultViews() = 0;
  // The scribble side is ready: the widgets hand their events and sizes to it from now on. Called once.
  virtual void connect(ScribbleSession& session) = 0;
  // The scribble side is going: nothing may reach it from the widgets any more (its worker still runs until it
  // has been joined, and may still hand results to the views).
  virtual void disconnect() {}
  // Puts the overlay window over the parent window with the main view in it (every run).
  virtual void attach() = 0;
  // Takes them off screen; they stay alive (every stop).
  virtual void detach() = 0;
  // Runs the help window modally; returns when it has closed.
  virtual void showHelpWindow() = 0;
};

// Makes the views of a controller; parentWindow is the window the shell handed over (may be null).
using PluginViewsFactory = std::function<std::unique_ptr<PluginViews>(ImageMattingController&, void* parentWindow)>;

// The program's own widgets (null when there is no parent window to put them over).
std::unique_ptr<PluginViews> makeDefaultPluginViews(ImageMattingController& controller, void* parentWindow);

}  // namespace plugin
