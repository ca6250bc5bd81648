#pragma once
// A spinning busy indicator (the stand-in for NSProgressIndicator in its spinning style). The inverted look
// draws it white, for dark bars (what the Mac gets from a colour-invert content filter).

#include "kits/appkit/Control.h"

typedef struct _GtkCssProvider GtkCssProvider;

namespace appkit {

class ProgressIndicator : public Control {
 public:
  explicit ProgressIndicator(const Rect& frame = Rect());
  ~ProgressIndicator() override;

  void startAnimation();
  void stopAnimation();
  bool isAnimating() const;
  void setInverted(bool inverted);
  bool isInverted() const { return inverted_; }

 private:
  GtkCssProvider* style_;
  bool inverted_ = false;
};

}  // namespace appkit
