#pragma once
// The scribble view: a transparent view over the photo on the canvas, the same size as the preview beside
// it. Its left-button strokes and wheel steps go to the marking logic (ScribbleInput) as window points of the
// overlay's content; right-button events go on to the canvas under the overlay. Entering it shows the tool's
// cursor (and in blur mode 2 the region outlines); leaving it shows the arrow again.

#include <functional>
#include <memory>

#include "kits/appkit/View.h"
#include "plugin/ScribbleInput.h"

namespace appkit {
class Cursor;
class ImageView;
}

namespace plugin {

class ScribbleView : public appkit::View {
 public:
  explicit ScribbleView(const appkit::Rect& frame);

  // Not owned; null: the view's strokes go nowhere.
  void setInput(ScribbleInput* input) { input_ = input; }
  ScribbleInput* input() const { return input_; }

  // The cursor entering shows (null: leave the cursor as it is).
  void setToolCursorSource(std::function<std::shared_ptr<appkit::Cursor>()> source) { cursorSource_ = std::move(source); }
  // What entering and leaving do with the region outlines: called with true on entering, false on leaving.
  void setCrossingHandler(std::function<void(bool entered)> handler) { crossing_ = std::move(handler); }
  // Called at a left press before the marking logic takes it.
  void setPressHandler(std::function<void()> handler) { press_ = std::move(handler); }

  // The window point (bottom-left origin in the overlay's content) of a point of this view, with the
  // content's size.
  ScribblePointer pointerAt(const appkit::Point& inView) const;

  // Installs the tracking area over the view's bounds (the main view asks for it once after loading).
  void addTrackingArea();
  // Shows the tool's cursor.
  void setCursor();

  void mouseDown(const appkit::Event& e) override;
  void mouseDragged(const appkit::Event& e) override;
  void mouseUp(const appkit::Event& e) override;
  void mouseMoved(const appkit::Event&) override {}
  void mouseCancelled(const appkit::Event& e) override;
  void scrollWheel(const appkit::Event& e) override;
  void mouseEntered(const appkit::Event& e) override;
  void mouseExited(const appkit::Event& e) override;

 private:
  ScribbleInput* input_ = nullptr;
  std::function<std::shared_ptr<appkit::Cursor>()> cursorSource_;
  std::function<void(bool)> crossing_;
  std::function<void()> press_;
  int trackingArea_ = 0;
  appkit::Point lastPoint_;
};

}  // namespace plugin
