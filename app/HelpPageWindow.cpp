#include "app/HelpPageWindow.h"

#include <gtk/gtk.h>

#include "kits/appkit/Event.h"
#include "kits/appkit/TitleBar.h"
#include "kits/appkit/WebView.h"

namespace app {

HelpPageWindow::HelpPageWindow(const appkit::Rect& contentRect, const std::string& page)
    : appkit::Window(contentRect, appkit::kWindowTitled | appkit::kWindowClosable | appkit::kWindowResizable,
                     "Quellane Help"),
      m_contentRect(contentRect),
      m_page(page) {
  m_titleBar = std::make_unique<appkit::TitleBar>(*this, "Quellane Help");
  // The toolkit copies the strip's own (empty) title into the window's: the window keeps its name for the
  // desktop's window lists and a window manager's frame.
  setTitle("Quellane Help");
  setCloseHandler([this] { close(); });
}

HelpPageWindow::~HelpPageWindow() { setContentView(nullptr); }

void HelpPageWindow::showOver(appkit::Window* parent) {
  if (!m_web) {
    m_web = std::make_unique<appkit::WebView>(
        appkit::Rect(0, 0, m_contentRect.size.width, m_contentRect.size.height));
    m_web->setName("HelpPageView");
    setContentView(m_web.get());
    m_web->loadFile(m_page);
  }
  // Placed by the program itself, centred over the parent, with or without a window manager.
  GtkWindow* self = gtkWindow();
  if (!isVisible() && parent) {
    gtk_window_set_transient_for(self, parent->gtkWindow());
    int px = 0, py = 0, pw = 0, ph = 0;
    gtk_window_get_position(parent->gtkWindow(), &px, &py);
    gtk_window_get_size(parent->gtkWindow(), &pw, &ph);
    const int w = static_cast<int>(m_contentRect.size.width);
    const int h = static_cast<int>(m_contentRect.size.height) + m_titleBar->height();
    gtk_window_move(self, px + (pw - w) / 2, py + (ph - h) / 2);
  }
  makeKeyAndOrderFront();
}

void HelpPageWindow::close() {
  orderOut();
  setContentView(nullptr);
  m_web.reset();
}

void HelpPageWindow::keyDown(const appkit::Event& event) {
  if (event.keyCode == appkit::kKeyCodeEscape) {
    close();
    return;
  }
  appkit::Window::keyDown(event);
}

}  // namespace app
