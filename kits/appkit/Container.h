#pragma once
// A plain view that holds controls at fixed frames (bottom-left origin, AppKit's coordinates): the
// stand-in for an NSView used only to group controls, such as a save panel's accessory view.

#include <vector>

#include "kits/appkit/Control.h"

namespace appkit {

class Container : public Control {
 public:
  explicit Container(const Rect& frame);
  ~Container() override;

  // A new height moves the children, so they keep their distance from the bottom edge.
  void setFrame(const Rect& frame) override;

  // The child (not owned) is placed at its frame; it leaves an earlier container first.
  void addSubview(Control* child);
  void removeSubview(Control* child);
  const std::vector<Control*>& subviews() const { return children_; }
  // This control or the first descendant (depth first, in adding order) with the tag; null when none.
  Control* viewWithTag(int tag);

  // Places any toolkit widget (a view's) at a frame of this container; the widget stays the caller's.
  void placeWidget(GtkWidget* widget, const Rect& frame);
  // Where a frame of this container lies in toolkit coordinates (top-left origin).
  void toolkitPosition(const Rect& frame, int& x, int& y) const;

 private:
  friend class Control;
  void layoutChild(Control* child);
  std::vector<Control*> children_;
};

}  // namespace appkit
