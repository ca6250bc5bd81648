#pragma once
// The program's help page in its own window: a web view over the bundled page, so help shows on a desktop
// without a browser. Escape and the close box hide it; Help shows it again.

#include <memory>
#include <string>

#include "kits/appkit/Window.h"

namespace appkit {
class WebView;
}

namespace app {

class HelpPageWindow : public appkit::Window {
 public:
  HelpPageWindow(const appkit::Rect& contentRect, const std::string& page);
  ~HelpPageWindow() override;

  appkit::WebView& webView() { return *m_web; }
  void keyDown(const appkit::Event& event) override;

 private:
  std::unique_ptr<appkit::WebView> m_web;
};

}  // namespace app
