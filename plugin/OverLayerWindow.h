#pragma once
// The plug-in's overlay: a transparent layer over the program's OpenGL view (a child of the view's overlay)
// holding the plug-in's views. What none of its views takes (left, right and scroll events) goes on to the
// OpenGL view, its next responder, so the canvas underneath still pans and zooms. It never takes the keyboard.

#include "kits/appkit/Responder.h"
#include "kits/appkit/View.h"

namespace appkit {
class OpenGLView;
}

namespace plugin {

class OverLayerWindow : public appkit::Responder {
 public:
  OverLayerWindow();
  ~OverLayerWindow() override;

  // The window's content view: the top of the plug-in's view tree, as large as the OpenGL view.
  appkit::View& contentView() { return content_; }
  const appkit::View& contentView() const { return content_; }

  // Lays the window over the view's canvas (moving it from any earlier one); the view becomes the next
  // responder. detach takes it off again; the window and its views stay alive.
  void attach(appkit::OpenGLView* view);
  void detach();
  appkit::OpenGLView* parentView() const { return parent_; }
  // The part of the view's canvas the window's opaque views leave to be seen (the content view's
  // coordinates; empty: all of it). The view then draws and paints that part alone.
  void setShownPart(const appkit::Rect& part);

  bool acceptsMouseMovedEvents() const { return true; }
  bool canBecomeKeyWindow() const { return false; }
  bool canBecomeMainWindow() const { return false; }

 private:
  appkit::View content_;
  appkit::OpenGLView* parent_ = nullptr;
};

}  // namespace plugin
