#pragma once
// The save panel (the stand-in for NSSavePanel): a name field and a folder, folder creation, and a
// confirmation before an existing file is replaced. A name without an allowed extension gets the first one.

#include <memory>

#include "kits/appkit/FilePanel.h"

namespace appkit {

class SavePanel : public FilePanel {
 public:
  static std::shared_ptr<SavePanel> savePanel();

  void setCanCreateDirectories(bool can);
  void setNameFieldStringValue(const std::string& name);
  std::string nameFieldStringValue() const;

 protected:
  SavePanel();
  std::string acceptedPath() override;
};

}  // namespace appkit
