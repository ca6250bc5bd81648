/*
 * Puts a content view on top of an OpenGL view and keeps parent_ and the responder chain in step
 * with it: the content view passes events to this object, which passes them to the OpenGL view
 * while attached.
 */
#include "plugin/OverLayerWindow.h"

#include "kits/appkit/OpenGLView.h"

namespace plugin {

OverLayerWindow::OverLayerWindow() : content_(appkit::Rect(0, 0, 0, 0)) {
  content_.setName("OverLayerWindow");
  content_.setNextResponder(this);
}

OverLayerWindow::~OverLayerWindow() { detach(); }

void OverLayerWindow::attach(appkit::OpenGLView* view) {
  if (view == parent_) return;
  // The earlier view gets its whole canvas back and gives up the content widget before the new one
  // takes it.
  detach();
  if (!view) return;
  view->addOverlayChild(content_.widget());
  parent_ = view;
  setNextResponder(view);
}

void OverLayerWindow::setShownPart(const appkit::Rect& part) {
  if (parent_) parent_->setShownPart(part);
}

void OverLayerWindow::detach() {
  if (!parent_) return;
  parent_->setShownPart(appkit::Rect(0, 0, 0, 0));
  content_.removeFromSuperview();
  parent_ = nullptr;
  setNextResponder(nullptr);
}

}  // namespace plugin
