#pragma once
// The save panel (the stand-in for NSSavePanel): a name field and a folder, folder creation, and a
// confirmation before an existing file is replaced. A name without an allowed extension gets the first one,
// unless the owner takes the extension typed (see setTypedExtensionHandler).

#include <functional>
#include <memory>
#include <string>

#include "kits/appkit/FilePanel.h"

namespace appkit {

class SavePanel : public FilePanel {
 public:
  static std::shared_ptr<SavePanel> savePanel();

  void setCanCreateDirectories(bool can);
  void setNameFieldStringValue(const std::string& name);
  std::string nameFieldStringValue() const;
  // Asked, while the name is typed and at Save, with the extension of the name (lower case) when it is not an
  // allowed type: true when the owner takes that type (a format chooser follows the name), so the name keeps
  // its extension instead of getting a second one.
  void setTypedExtensionHandler(std::function<bool(const std::string& ext)> handler) {
    typedExtension_ = std::move(handler);
  }

  // Where a save panel starts when its owner knows no better place: the user's Pictures folder, else home.
  static std::string picturesDirectory();

 protected:
  SavePanel();
  std::string acceptedPath() override;

 private:
  void nameChanged();

  std::function<bool(const std::string&)> typedExtension_;
};

}  // namespace appkit
