#pragma once
// The common part of the plain controls (buttons, pop-ups, sliders, labels, indicators, panels of controls):
// a toolkit widget with AppKit's tag, enabled and hidden states and a frame in its container's coordinates
// (bottom-left origin). Controls are no responders: the toolkit widget handles its own input.

#include "kits/appkit/Geometry.h"

typedef struct _GtkWidget GtkWidget;

namespace appkit {

class Container;

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  GtkWidget* widget() const { return widget_; }

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  void setEnabled(bool enabled);
  bool isEnabled() const;
  void setHidden(bool hidden);
  bool isHidden() const;

  // The frame in the container's coordinates, origin at its bottom-left; the widget gets exactly its size.
  Rect frame() const { return frame_; }
  virtual void setFrame(const Rect& frame);
  Container* superview() const { return superview_; }
  void removeFromSuperview();

 protected:
  // Takes the widget over (sinks a floating reference).
  Control(GtkWidget* widget, const Rect& frame);

 private:
  friend class Container;
  GtkWidget* widget_;
  Rect frame_;
  int tag_ = 0;
  Container* superview_ = nullptr;
};

}  // namespace appkit
