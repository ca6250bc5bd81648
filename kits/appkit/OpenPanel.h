#pragma once
// The open panel (the stand-in for NSOpenPanel): chooses one existing file of the allowed types.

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
