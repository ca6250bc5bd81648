/*
 * Sets up a Button as a borderless switch, initially off.
 */
#include "kits/appkit/CheckBox.h"

namespace appkit {

CheckBox::CheckBox(const Rect& frame) : Button(frame) {
  isSwitch_ = true;
  setBordered(false);
  setImagePosition(ImagePosition::ImageLeft);
}

}  // namespace appkit
