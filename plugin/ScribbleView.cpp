/*
 * Turns the toolkit's mouse and wheel events into calls on the ScribbleInput given by setInput.
 * Each point goes through pointerAt, which converts it to the coordinates of the topmost ancestor
 * view. A press or drag also leaves its point in lastPoint_, so that a cancelled press can still
 * end its stroke somewhere. Input, handlers and cursor source are optional, and an unset one is
 * skipped.
 */
#include "plugin/ScribbleView.h"

#include <gtk/gtk.h>

#include "kits/appkit/Cursor.h"

namespace plugin {

ScribbleView::ScribbleView(const appkit::Rect& frame) : appkit::View(frame) { setName("ScribbleView"); }

ScribblePointer ScribbleView::pointerAt(const appkit::Point& inView) const {
  const appkit::View* top = this;
  while (top->superview()) top = top->superview();
  ScribblePointer p;
  const appkit::Point w = convertPoint(inView, top);
  p.x = static_cast<float>(w.x);
  p.y = static_cast<float>(w.y);
  // Without a window the content has no size, as a view outside any window converts with 0 x 0.
  if (gtk_widget_get_toplevel(top->widget()) && gtk_widget_is_toplevel(gtk_widget_get_toplevel(top->widget()))) {
    p.contentWidth = static_cast<float>(top->bounds().size.width);
    p.contentHeight = static_cast<float>(top->bounds().size.height);
  }
  return p;
}

void ScribbleView::addTrackingArea() {
  // A second call replaces the earlier area instead of adding another; 0 means none is installed
  // yet. The new area takes the bounds as they are at this call.
  if (trackingArea_) removeTrackingArea(trackingArea_);
  appkit::TrackingArea area;
  area.rect = bounds();
  area.options = appkit::kTrackingMouseEnteredAndExited | appkit::kTrackingActiveInActiveApp;
  area.owner = this;
  // The qualified name is needed: this class's own addTrackingArea() hides the base overload that
  // takes an area.
  trackingArea_ = appkit::View::addTrackingArea(area);
}

void ScribbleView::setCursor() {
  if (!cursorSource_) return;
  if (auto cursor = cursorSource_()) appkit::Cursor::setCurrent(cursor);
}

void ScribbleView::mouseDown(const appkit::Event& e) {
  // Kept in view coordinates and converted only when used, so a cancel goes through the view
  // hierarchy as it is then.
  lastPoint_ = e.locationInView;
  if (press_) press_();
  if (input_) input_->mouseDown(pointerAt(e.locationInView));
}

void ScribbleView::mouseDragged(const appkit::Event& e) {
  lastPoint_ = e.locationInView;
  if (input_) input_->mouseDragged(pointerAt(e.locationInView));
}

void ScribbleView::mouseUp(const appkit::Event& e) {
  if (input_) input_->mouseUp(pointerAt(e.locationInView));
}

// The check keeps a cancel that comes with no stroke under way from sending a stray mouseUp.
void ScribbleView::mouseCancelled(const appkit::Event&) {
  // A press whose release is lost still ends its stroke, where the pointer was last seen.
  if (input_ && input_->beResponsingMouseEvents()) input_->mouseUp(pointerAt(lastPoint_));
}

void ScribbleView::scrollWheel(const appkit::Event& e) {
  if (input_) input_->scrollWheel(static_cast<float>(e.deltaY));
}

void ScribbleView::mouseEntered(const appkit::Event&) {
  setCursor();
  if (crossing_) crossing_(true);
}

void ScribbleView::mouseExited(const appkit::Event&) {
  appkit::Cursor::setCurrent(appkit::Cursor::arrow());
  if (crossing_) crossing_(false);
}

}  // namespace plugin
