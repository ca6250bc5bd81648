#pragma once

namespace stage2d {

class CCDevice {
 public:
  // The screen density the engine assumes on the desktop.
  static int getDPI() { return 160; }
};

}  // namespace stage2d
