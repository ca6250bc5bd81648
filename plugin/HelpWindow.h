#pragma once
// The tutorial window: our own dark title bar, the plug-in's help page in a web view above a dark bar holding
// the "Don't show this on startup" check box (written at once to the user default "hideHelpWindow") and a
// Close button. Closing it by any way ends the modal run that showed it.

#include <memory>
#include <string>

#include "kits/appkit/Window.h"

namespace appkit {
class CheckBox;
class Button;
class ImageView;
class Timer;
class UserDefaults;
class View;
class WebView;
}

namespace plugin {

class MyTitleView1;

class HelpWindow : public appkit::Window {
 public:
  static constexpr const char* kHideKey = "hideHelpWindow";
  static constexpr double kBarHeight = 38;

  // defaults: where the check box writes (the standard store when null); page: the file shown.
  HelpWindow(const appkit::Rect& contentRect, unsigned style, appkit::UserDefaults* defaults = nullptr,
             const std::string& page = tutorialPage());
  ~HelpWindow() override;

  // The longest the window waits for its page before it shows anyway.
  static constexpr double kPageWaitSeconds = 10;

  // Runs the window modally over the main window; returns when it has closed. The window comes on screen once
  // its page has loaded (a page that fails is replaced by a short message), so it never shows an empty box.
  void runModal();
  // Hides it and ends the modal run (the Close button, the close box).
  void closeHelpWindow();
  void hideCheckButton(bool hide);
  void setHideHelpWindow(bool on);
  // Escape closes the window, as its Close button does.
  void keyDown(const appkit::Event& event) override;

  appkit::CheckBox& checkButton() { return *check_; }
  appkit::Button& closeButton() { return *close_; }
  appkit::WebView& webView() { return *web_; }
  // Null for a window without a title bar.
  MyTitleView1* titleView() { return title_.get(); }
  // The page the window loads ("" when the resources lack it).
  static std::string tutorialPage();

 private:
  void pageLoaded(bool ok);
  void showOnce();

  appkit::UserDefaults* defaults_;
  bool pageReady_ = false;
  bool fellBack_ = false;
  bool waitingToShow_ = false;
  std::shared_ptr<appkit::Timer> pageWait_;
  std::unique_ptr<appkit::View> content_;
  std::unique_ptr<appkit::WebView> web_;
  std::unique_ptr<appkit::ImageView> bar_;
  std::unique_ptr<appkit::CheckBox> check_;
  std::unique_ptr<appkit::Button> close_;
  std::unique_ptr<MyTitleView1> title_;
};

}  // namespace plugin
