#include "plugin/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kits/appkit/Folders.h"

namespace plugin {

namespace {

// Empties the directory open at fd (which it closes). Entries are looked at through fd, so a folder swapped
// for a link meanwhile is removed as a link, never entered.
bool emptyDirectory(int fd) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  bool ok = true;
  for (const std::string& name : names) {
    if (unlinkat(fd, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      ok = ok && errno == ENOENT;
      continue;
    }
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 || !emptyDirectory(child) || unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
  }
  closedir(dir);
  return ok;
}

}  // namespace

bool removeTreeWithoutFollowingLinks(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool emptied = emptyDirectory(fd);
  return rmdir(path.c_str()) == 0 && emptied;
}

PrivateFolder::PrivateFolder(const std::string& parent) {
  std::string base = parent.empty() ? appkit::temporaryDirectory() : parent;
  if (base.empty()) base = "/tmp";
  std::string pattern = base + "/quellane-photos-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder 0700 under a fresh name: nothing left behind by anyone else is reused.
  if (mkdtemp(buffer.data())) path_ = buffer.data();
}

PrivateFolder::~PrivateFolder() {
  if (!path_.empty()) removeTreeWithoutFollowingLinks(path_);
}

}  // namespace plugin
