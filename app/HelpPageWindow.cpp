#include "app/HelpPageWindow.h"

#include "kits/appkit/Event.h"
#include "kits/appkit/WebView.h"

namespace app {

HelpPageWindow::HelpPageWindow(const appkit::Rect& contentRect, const std::string& page)
    : appkit::Window(contentRect, appkit::kWindowTitled | appkit::kWindowClosable | appkit::kWindowResizable,
                     "Quellane Help") {
  m_web = std::make_unique<appkit::WebView>(appkit::Rect(0, 0, contentRect.size.width, contentRect.size.height));
  m_web->setName("HelpPageView");
  setContentView(m_web.get());
  setCloseHandler([this] { orderOut(); });
  m_web->loadFile(page);
}

HelpPageWindow::~HelpPageWindow() { setContentView(nullptr); }

void HelpPageWindow::keyDown(const appkit::Event& event) {
  if (event.keyCode == appkit::kKeyCodeEscape) {
    orderOut();
    return;
  }
  appkit::Window::keyDown(event);
}

}  // namespace app
