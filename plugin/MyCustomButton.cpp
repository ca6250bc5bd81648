/*
 * Turns mouse events on an image view into notifications, picking one of two sets of names by the
 * type of its superview at the moment of the event. A press stores its window point and raises the
 * pressed flag, drags are measured from that point, and release() clears both whichever way the
 * press ends. The view does not move itself: it only posts how far the pointer went.
 */
#include "plugin/MyCustomButton.h"

#include "kits/appkit/NotificationCenter.h"
#include "plugin/RectangleMarkerView.h"

namespace plugin {

namespace {
appkit::NotificationCenter& centre() { return appkit::NotificationCenter::defaultCenter(); }
}  // namespace

MyCustomButton::MyCustomButton(const appkit::Rect& frame) : appkit::View(frame) {
  setName("MyCustomButton");
  // The handler captures this, so the destructor has to remove it before the object goes.
  centre().addObserver(this, "mouseRangeOut", nullptr, [this](const appkit::Notification&) { release(); });
}

MyCustomButton::~MyCustomButton() { centre().removeObserversOf(this); }

void MyCustomButton::setImage(std::shared_ptr<appkit::Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

bool MyCustomButton::insideMarker() const { return dynamic_cast<RectangleMarkerView*>(superview()) != nullptr; }

void MyCustomButton::mouseDown(const appkit::Event& e) {
  if (insideMarker()) {
    centre().post("stopCutOutThread");
    centre().post("customBtnMouseDown", nullptr, {{"tag", tag()}});
  } else {
    centre().post("stopBlurThread");
    centre().post("focusCustomBtnMouseDown", nullptr, {{"tag", tag()}});
  }
  prePoint_ = e.locationInWindow;
  pressed_ = true;
}

void MyCustomButton::mouseDragged(const appkit::Event& e) {
  // A press at the window's very corner reads as none, as the zero point does.
  if (prePoint_.x == 0 && prePoint_.y == 0) return;
  // prePoint_ is not advanced here, so each delta is the whole way from the press: pressed at x
  // 100, drags to 110 and 115 send 10, then 15.
  const float dx = static_cast<float>(e.locationInWindow.x - prePoint_.x);
  const float dy = static_cast<float>(e.locationInWindow.y - prePoint_.y);
  centre().post(insideMarker() ? "moveCustomButton" : "focusMoveCustomButton", nullptr,
                {{"deltaX", dx}, {"deltaY", dy}, {"tag", tag()}});
}

void MyCustomButton::mouseUp(const appkit::Event&) { release(); }

void MyCustomButton::mouseCancelled(const appkit::Event&) { release(); }

void MyCustomButton::release() {
  // With the point back at zero, a drag event that arrives after the release returns early in
  // mouseDragged.
  prePoint_ = appkit::Point{};
  pressed_ = false;
  if (insideMarker()) {
    centre().post("customBtnMouseDown", nullptr, {{"tag", -1}});
    centre().post("changeTrimap");
  }
}

void MyCustomButton::drawRect(cairo_t* cr) {
  if (image_) image_->drawInRect(cr, 0, 0, bounds().size.width, bounds().size.height);
}

}  // namespace plugin
