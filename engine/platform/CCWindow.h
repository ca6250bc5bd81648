#pragma once
// The window class of the engine's view: Escape leaves full screen; other keys are swallowed.

#include "kits/appkit/Window.h"

namespace stage2d {

class CCWindow : public appkit::Window {
 public:
  // Borderless for full screen, titled and closable otherwise.
  CCWindow(const appkit::Rect& frame, bool fullscreen);
  bool canBecomeKeyWindow() const { return true; }
  bool canBecomeMainWindow() const { return true; }
  void keyDown(const appkit::Event& event) override;
};

}  // namespace stage2d
