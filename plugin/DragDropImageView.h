#pragma once
// The drop target for image files, under the scribble view: dropped files are posted as "openImage" with
// their paths (user info "paths", a vector of strings), as the application posts the files it is asked to
// open. It draws nothing.

#include <string>
#include <vector>

#include "kits/appkit/View.h"

namespace plugin {

class DragDropImageView : public appkit::View {
 public:
  explicit DragDropImageView(const appkit::Rect& frame);

  bool draggingEntered() override;
  void draggingExited() override;
  bool performFileDrop(const std::vector<std::string>& paths) override;

  bool isHighlighted() const { return highlight_; }

 private:
  bool highlight_ = false;
};

}  // namespace plugin
