#pragma once
// A top-level window (the stand-in for NSWindow). Frames are in screen coordinates with a bottom-left
// origin. Full screen happens on the same window; Escape leaves it.

#include <functional>
#include <string>

#include "kits/appkit/Event.h"
#include "kits/appkit/Geometry.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace appkit {

class Menu;
class View;

enum WindowStyle : unsigned {
  kWindowBorderless = 0,
  kWindowTitled = 1 << 0,
  kWindowClosable = 1 << 1,
  kWindowMiniaturizable = 1 << 2,
  kWindowResizable = 1 << 3,
};

class Window {
 public:
  // contentRect: the content area's frame on screen.
  Window(const Rect& contentRect, unsigned style, const std::string& title = "");
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  GtkWindow* gtkWindow() const { return window_; }

  // The view fills the window's content area (not owned; it must outlive its place in the window).
  void setContentView(View* view);
  View* contentView() const { return content_; }

  // Shows the menu (a menu bar, not owned) above the content; null takes the menu bar away. The key equivalents
  // of the menus on screen work in every window.
  void setMenuBar(Menu* menu);
  Menu* menuBar() const { return menuBar_; }

  void setTitle(const std::string& title);
  void makeKeyAndOrderFront();
  // Hides the window; the display is told at once, not at the main loop's next pass (which may not come when
  // the program is ending).
  void orderOut();
  bool isVisible() const;
  // Minimises the window where the desktop can bring it back (a window manager that keeps minimised windows
  // in its lists, a compositor); false, the window left as it was, where nothing would show it again.
  bool miniaturize();

  // Frame of the whole window (content plus decorations) and of its content, bottom-left screen coordinates.
  Rect frame() const;
  Rect contentRect() const;
  void setFrame(const Rect& frame, bool display);
  void center();

  void setFullScreen(bool on);
  bool isFullScreen() const { return fullScreen_; }

  // Keys reaching the window that no view took. The default leaves full screen on Escape.
  virtual void keyDown(const Event& event);
  // The widget (a web page), while it has the focus, sees each key before the key equivalents, as a text being
  // edited does.
  static void letKeysFirstTo(GtkWidget* widget);

  // Called when the user closes the window; the window is hidden afterwards unless the handler destroyed it.
  void setCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }
  // Called when the window loses the keyboard focus (after any press in progress was cancelled).
  void setFocusLostHandler(std::function<void()> handler) { onFocusLost_ = std::move(handler); }

  // The window most recently ordered front (null when none).
  static Window* mainWindow();

 private:
  static int onKeyPress(GtkWidget*, void* event, void* self);
  static int onDelete(GtkWidget*, void* event, void* self);
  static int onFocusOut(GtkWidget*, void* event, void* self);
  static int onWindowState(GtkWidget*, void* event, void* self);
  static int onConfigure(GtkWidget*, void* event, void*);
  // After full screen: the window's size and resizability as they were before it.
  void restoreSize();

  GtkWindow* window_;
  GtkWidget* box_;  // the window's one child: the menu bar (if any) above the content
  View* content_ = nullptr;
  Menu* menuBar_ = nullptr;
  bool fullScreen_ = false;
  // What full screen changed, given back when it ends.
  bool resizableBeforeFullScreen_ = false;
  int widthBeforeFullScreen_ = 0, heightBeforeFullScreen_ = 0;
  bool restoreAfterFullScreen_ = false;
  std::function<void()> onClose_;
  std::function<void()> onFocusLost_;
};

}  // namespace appkit
