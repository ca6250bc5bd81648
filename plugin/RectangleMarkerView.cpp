/*
 * Keeps one rectangle, its four corner handles and its drawing in step, and routes mouse events
 * either to the rectangle or to the scribble view. A press takes a snapshot in prevRect_, and each
 * later drag computes the new rectangle from that snapshot, not from the last result. Handle
 * presses and drags come in as notifications carrying a tag, moves come in as this view's own
 * mouse events, and both end in setRectangleRect, which stores the rectangle and places the
 * handles again.
 */
#include "plugin/RectangleMarkerView.h"

#include <cairo.h>

#include <cmath>

#include "kits/appkit/Image.h"
#include "kits/appkit/NotificationCenter.h"
#include "plugin/MyCustomButton.h"

namespace plugin {

namespace {
appkit::NotificationCenter& centre() { return appkit::NotificationCenter::defaultCenter(); }
bool isZero(const appkit::Rect& r) {
  return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}
}  // namespace

RectangleMarkerView::RectangleMarkerView(const appkit::Rect& frame) : appkit::View(frame) {
  setName("RectangleMarkerView");
  auto image = appkit::Image::named("mat-button.png");
  // This order fixes which index is which corner; setViewsFrame places handles_ by the same
  // indexes.
  const int tags[4] = {kLeftTop, kLeftBottom, kRightTop, kRightBottom};
  for (int i = 0; i < 4; ++i) {
    handles_[i] = std::make_unique<MyCustomButton>(appkit::Rect(0, 0, kHandleSide, kHandleSide));
    handles_[i]->setTag(tags[i]);
    handles_[i]->setImage(image);
    addSubview(handles_[i].get());
  }
  centre().addObserver(this, "customBtnMouseDown", nullptr,
                       [this](const appkit::Notification& n) { customBtnMouseDown(n.value<int>("tag", -1)); });
  centre().addObserver(this, "moveCustomButton", nullptr, [this](const appkit::Notification& n) {
    changeRectangleRect(n.value<float>("deltaX"), n.value<float>("deltaY"), n.value<int>("tag", -1));
  });
}

// The observers capture this, so they go first; the handles then leave the view before their
// owners free them.
RectangleMarkerView::~RectangleMarkerView() {
  centre().removeObserversOf(this);
  for (auto& h : handles_) h->removeFromSuperview();
}

void RectangleMarkerView::setRectangleRect(const appkit::Rect& rect) {
  rect_ = rect;
  setViewsFrame();
}

void RectangleMarkerView::setViewsFrame() {
  setNeedsDisplay();
  const double x = rect_.origin.x, y = rect_.origin.y, w = rect_.size.width, h = rect_.size.height;
  // Each handle overlaps its corner: 10 points outside, 20 inside.
  handles_[0]->setFrameOrigin(appkit::Point{x - 10, y + h - 20});
  // With x = 100 and w = 200, the left handles span 90 to 120 and the right ones 280 to 310; the
  // 20 is kHandleSide less the 10 outside.
  handles_[1]->setFrameOrigin(appkit::Point{x - 10, y - 10});
  handles_[2]->setFrameOrigin(appkit::Point{x + w - 20, y + h - 20});
  handles_[3]->setFrameOrigin(appkit::Point{x + w - 20, y - 10});
}

void RectangleMarkerView::customBtnMouseDown(int tag) {
  responserTag_ = tag;
  prevRect_ = rect_;
}

// dx and dy count from the press, since prevRect_ stays put during the drag. The corner opposite
// the handle keeps its place: from (100, 100, 200, 150), left-top by (10, 20) gives (110, 100,
// 190, 170), with the right edge still at 300 and the bottom at 100.
void RectangleMarkerView::changeRectangleRect(float dx, float dy, int tag) {
  const double px = prevRect_.origin.x, py = prevRect_.origin.y;
  const double pw = prevRect_.size.width, ph = prevRect_.size.height;
  appkit::Rect r;
  switch (tag) {
    case kLeftTop: r = appkit::Rect(px + dx, py, pw - dx, ph + dy); break;
    case kLeftBottom: r = appkit::Rect(px + dx, py + dy, pw - dx, ph - dy); break;
    case kRightTop: r = appkit::Rect(px, py, pw + dx, ph + dy); break;
    case kRightBottom: r = appkit::Rect(px, py + dy, pw + dx, ph - dy); break;
    default:
      if (rect_.size.width >= kMinSide && rect_.size.height >= kMinSide) setRectangleRect(rect_);
      return;
  }
  // A refused size is not clamped: the rectangle stays at the last accepted one.
  if (r.size.width <= kMinSide || r.size.height <= kMinSide) return;
  setRectangleRect(r);
}

// Dereferences scribbleView_, so callers check it first.
appkit::Event RectangleMarkerView::forScribbleView(const appkit::Event& e) const {
  appkit::Event f = e;
  f.locationInView = scribbleView_->convertPointFromView(e.locationInWindow, nullptr);
  return f;
}

void RectangleMarkerView::mouseDown(const appkit::Event& e) {
  if (canMove_) {
    centre().post("stopCutOutThread");
    prevPoint_ = e.locationInWindow;
    prevRect_ = rect_;
    moving_ = true;
    return;
  }
  if (scribbleView_) scribbleView_->mouseDown(forScribbleView(e));
}

void RectangleMarkerView::mouseDragged(const appkit::Event& e) {
  if (responserTag_ != -1) {
    if (auto* handle = dynamic_cast<MyCustomButton*>(viewWithTag(responserTag_))) {
      handle->mouseDragged(e);
      return;
    }
  }
  // moving_ lets a move already begun go on if move mode is switched off before the release.
  if (canMove_ || moving_) {
    if (!isZero(prevRect_) && moving_) {
      appkit::Rect r = prevRect_;
      // Truncated from the whole distance since the press, so dropped fractions do not add up over
      // many drags.
      r.origin.x += std::trunc(e.locationInWindow.x - prevPoint_.x);
      r.origin.y += std::trunc(e.locationInWindow.y - prevPoint_.y);
      setRectangleRect(r);
    }
    return;
  }
  if (scribbleView_) scribbleView_->mouseDragged(forScribbleView(e));
}

void RectangleMarkerView::mouseUp(const appkit::Event& e) {
  if (canMove_ || moving_) {
    moving_ = false;
    prevRect_ = appkit::Rect();
    centre().post("changeTrimap");
    return;
  }
  if (scribbleView_) scribbleView_->mouseUp(forScribbleView(e));
}

void RectangleMarkerView::drawRect(cairo_t* cr) {
  const double h = bounds().size.height;
  // Flips to a top-left origin: in a view 400 high, y = 100 and height 150 give top = 150.
  const double top = h - (rect_.origin.y + rect_.size.height);
  cairo_rectangle(cr, rect_.origin.x, top, rect_.size.width, rect_.size.height);
  cairo_set_source_rgb(cr, 0.23, 0.604, 0.992);
  cairo_set_line_width(cr, 8);
  // The path is kept for the white line, which leaves 2.5 of blue showing on either side.
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
}

}  // namespace plugin
