#pragma once
// The plug-in's own folder for shrunk copies of photos: made with a name nobody can guess and readable only by
// the user, and removed with everything in it when the folder object goes, without following any link found
// inside (a link is removed, never what it points to).

#include <string>

namespace plugin {

class PrivateFolder {
 public:
  // Makes the folder under parent (the system's temporary folder when empty). path() is empty when it could
  // not be made.
  explicit PrivateFolder(const std::string& parent = "");
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Removes the folder at path and everything in it, never following a link; a link named by path itself is not
// followed either. False when something could not be removed.
bool removeTreeWithoutFollowingLinks(const std::string& path);

}  // namespace plugin
