#pragma once
// A corner handle of the rectangle marker (and a button of the preview): it draws its image scaled to fill and
// reports its press, its drag (measured from the press, in window points) and its release through
// notifications; it never sends an action. Inside a rectangle marker it posts "stopCutOutThread",
// "customBtnMouseDown" (user info "tag"), "moveCustomButton" ("deltaX", "deltaY", "tag") and at the release
// "customBtnMouseDown" with tag -1 and "changeTrimap"; elsewhere "stopBlurThread", "focusCustomBtnMouseDown"
// and "focusMoveCustomButton". "mouseRangeOut" ends a drag as a release would.

#include <memory>

#include "kits/appkit/Image.h"
#include "kits/appkit/View.h"

namespace plugin {

class MyCustomButton : public appkit::View {
 public:
  explicit MyCustomButton(const appkit::Rect& frame);
  ~MyCustomButton() override;

  void setImage(std::shared_ptr<appkit::Image> image);

  void mouseDown(const appkit::Event& e) override;
  void mouseDragged(const appkit::Event& e) override;
  void mouseUp(const appkit::Event& e) override;
  void mouseCancelled(const appkit::Event& e) override;
  void drawRect(cairo_t* cr) override;

  // Ends a press (the release, or "mouseRangeOut").
  void release();
  bool isPressed() const { return pressed_; }

 private:
  bool insideMarker() const;

  std::shared_ptr<appkit::Image> image_;
  appkit::Point prePoint_;  // window point of the press; (0, 0) when none
  bool pressed_ = false;
};

}  // namespace plugin
