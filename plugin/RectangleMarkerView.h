#pragma once
// The selection rectangle of the default blur mode, drawn over the photo with four corner handles (tags 401
// left-top, 402 left-bottom, 403 right-top, 404 right-bottom). Dragging a handle resizes the rectangle from
// where it was at the press (a side of 25 points or less is refused); in move mode a drag moves it. Outside
// move mode the view hands its mouse events to the scribble view, so marking works through it.

#include <memory>

#include "kits/appkit/View.h"

namespace plugin {

class MyCustomButton;

class RectangleMarkerView : public appkit::View {
 public:
  static constexpr int kLeftTop = 401, kLeftBottom = 402, kRightTop = 403, kRightBottom = 404;
  static constexpr double kHandleSide = 30;
  static constexpr double kMinSide = 25;

  explicit RectangleMarkerView(const appkit::Rect& frame);
  ~RectangleMarkerView() override;

  // Not owned: receives the mouse events outside move mode.
  void setScribbleView(appkit::View* view) { scribbleView_ = view; }

  // In this view's coordinates (bottom-left origin).
  void setRectangleRect(const appkit::Rect& rect);
  appkit::Rect getRectangleRect() const { return rect_; }
  int getResponserViewTag() const { return responserTag_; }
  void setCanMove(bool on) { canMove_ = on; }
  bool isCanMove() const { return canMove_; }

  void mouseDown(const appkit::Event& e) override;
  void mouseDragged(const appkit::Event& e) override;
  void mouseUp(const appkit::Event& e) override;
  void drawRect(cairo_t* cr) override;

 private:
  void setViewsFrame();
  void customBtnMouseDown(int tag);
  void changeRectangleRect(float dx, float dy, int tag);
  appkit::Event forScribbleView(const appkit::Event& e) const;

  appkit::View* scribbleView_ = nullptr;
  std::unique_ptr<MyCustomButton> handles_[4];
  appkit::Rect rect_;
  appkit::Rect prevRect_;
  appkit::Point prevPoint_;
  int responserTag_ = -1;
  bool canMove_ = false;
  bool moving_ = false;
};

}  // namespace plugin
