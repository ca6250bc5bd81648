#include "app/HelpPageWindow.h"

#include <gtk/gtk.h>

#include <algorithm>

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
  if (!isVisible()) placeOver(parent);
  makeKeyAndOrderFront();
}

void HelpPageWindow::placeOver(appkit::Window* parent) {
  // Placed by the program itself, with or without a window manager: centred on the parent's whole frame (its
  // title strip with it), so that the two centres meet, and kept on the parent's monitor with the title strip
  // and its close button in reach.
  GtkWindow* self = gtkWindow();
  GdkWindow* over = parent ? gtk_widget_get_window(GTK_WIDGET(parent->gtkWindow())) : nullptr;
  if (!over || !gdk_window_is_visible(over)) {
    gtk_window_set_transient_for(self, nullptr);
    gtk_window_set_position(self, GTK_WIN_POS_CENTER);
    return;
  }
  gtk_window_set_transient_for(self, parent->gtkWindow());
  gtk_window_set_position(self, GTK_WIN_POS_NONE);
  GdkRectangle frame{0, 0, 0, 0};
  gdk_window_get_frame_extents(over, &frame);
  // The help window's own box: its page and its title strip (a move places that box).
  const int w = static_cast<int>(m_contentRect.size.width);
  const int h = static_cast<int>(m_contentRect.size.height) + m_titleBar->height();
  int x = frame.x + (frame.width - w) / 2, y = frame.y + (frame.height - h) / 2;
  GdkRectangle area{0, 0, 0, 0};
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(over), over), &area);
  x = std::max(area.x, std::min(x, area.x + area.width - w));
  y = std::max(area.y, std::min(y, area.y + area.height - h));
  gtk_window_move(self, x, y);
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
