/*
 * Fixes the window style at construction and handles key presses: Escape ends the shared view's
 * full screen, or goes to the base class when there is none to end.
 */
#include "engine/platform/CCWindow.h"

#include "engine/platform/EAGLView.h"

namespace stage2d {

CCWindow::CCWindow(const appkit::Rect& frame, bool fullscreen)
    : appkit::Window(frame, fullscreen ? appkit::kWindowBorderless : appkit::kWindowTitled | appkit::kWindowClosable) {
}

void CCWindow::keyDown(const appkit::Event& event) {
  if (event.keyCode != appkit::kKeyCodeEscape) return;
  EAGLView* view = EAGLView::sharedEGLView();
  if (view && view->isFullScreen()) {
    view->setFullScreen(false);
  } else {
    appkit::Window::keyDown(event);
  }
}

}  // namespace stage2d
