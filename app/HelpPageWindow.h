#pragma once
// The program's help page in its own window: a web view over the bundled page, so help shows on a desktop
// without a browser. It opens over the main window, with a title strip of its own whose close button works
// where no window manager draws one; Escape and that button close it. A closed window keeps no web view: the
// web view's processes (a hundred megabytes and more) end with it, and the next show makes a new one.

#include <memory>
#include <string>

#include "kits/appkit/Window.h"

namespace appkit {
class TitleBar;
class WebView;
}

namespace app {

class HelpPageWindow : public appkit::Window {
 public:
  HelpPageWindow(const appkit::Rect& contentRect, const std::string& page);
  ~HelpPageWindow() override;

  // Shows the page centred over the parent window (the screen's centre when null).
  void showOver(appkit::Window* parent);
  // Hides the window and lets its web view go.
  void close();
  // Null while the window is closed.
  appkit::WebView* webView() { return m_web.get(); }
  void keyDown(const appkit::Event& event) override;

 private:
  void placeOver(appkit::Window* parent);

  appkit::Rect m_contentRect;
  std::string m_page;
  std::unique_ptr<appkit::TitleBar> m_titleBar;
  std::unique_ptr<appkit::WebView> m_web;
};

}  // namespace app
