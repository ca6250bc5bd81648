/*
 * Accepts file drags, keeps the highlight flag only while one hovers, and passes dropped paths on
 * by notification instead of opening them.
 */
#include "plugin/DragDropImageView.h"

#include "kits/appkit/NotificationCenter.h"

namespace plugin {

DragDropImageView::DragDropImageView(const appkit::Rect& frame) : appkit::View(frame) {
  setName("DragDropImageView");
  registerForDraggedFiles();
}

bool DragDropImageView::draggingEntered() {
  highlight_ = true;
  return true;
}

void DragDropImageView::draggingExited() { highlight_ = false; }

bool DragDropImageView::performFileDrop(const std::vector<std::string>& paths) {
  // A drop clears the flag itself, without relying on draggingExited.
  highlight_ = false;
  appkit::NotificationCenter::defaultCenter().post("openImage", nullptr, {{"paths", paths}});
  return true;
}

}  // namespace plugin
