#pragma once
// The open panel (the stand-in for NSOpenPanel): chooses one existing file. The allowed types are what its
// filter shows; a file of another type typed into it is answered too, for the owner to refuse with its reason.

#include <memory>

#include "kits/appkit/FilePanel.h"

namespace appkit {

class OpenPanel : public FilePanel {
 public:
  static std::shared_ptr<OpenPanel> openPanel();

 protected:
  OpenPanel();
  std::string acceptedPath() override;
};

}  // namespace appkit
