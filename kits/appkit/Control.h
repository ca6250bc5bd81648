#pragma once
// The common part of the plain controls (pop-ups, sliders, labels, indicators): a view over a toolkit widget
// that handles its own input (no responder methods are called for it), with AppKit's enabled state. Frame, tag,
// hiding and the place in a view tree are the view's, so controls sit in plain views beside any other view.

#include "kits/appkit/View.h"

namespace appkit {

class Control : public View {
 public:
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  void setEnabled(bool enabled);
  bool isEnabled() const;

 protected:
  // Takes the widget over (sinks a floating reference); frame in the future superview's coordinates.
  Control(GtkWidget* widget, const Rect& frame);
};

}  // namespace appkit
