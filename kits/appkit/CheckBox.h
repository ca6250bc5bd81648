#pragma once
// A check box (a switch button): a box left of its title, checked while the state is on.

#include "kits/appkit/Button.h"

namespace appkit {

class CheckBox : public Button {
 public:
  explicit CheckBox(const Rect& frame);
};

}  // namespace appkit
