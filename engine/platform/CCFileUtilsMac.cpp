/*
 * Supplies the desktop side of the file utilities: existence checks, path building and property
 * list loading. Relative paths go to the program's resources and absolute ones to the disk, so the
 * search loop of the base class works over both. The container creators resolve the name through
 * the shared object, then hand the path to the property list reader.
 */
#include <glib.h>

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCPropertyList.h"
#include "kits/appkit/Folders.h"

namespace stage2d {

std::string CCFileUtilsMac::getWritablePath() { return appkit::cachesDirectory() + "/"; }

bool CCFileUtilsMac::isFileExist(const std::string& strFilePath) {
  if (strFilePath.empty()) return false;
  if (strFilePath[0] != '/') {
    // Splits "fonts/a.ttf" into "fonts/" and "a.ttf" for the resource lookup; a relative name
    // without a slash is answered false.
    size_t slash = strFilePath.rfind('/');
    if (slash == std::string::npos) return false;
    std::string dir = strFilePath.substr(0, slash + 1);
    std::string file = strFilePath.substr(slash + 1);
    return !appkit::resourcePath(file, "", dir).empty();
  }
  // Existence is enough here, so a directory also passes; getFileData makes its own check for a
  // regular file.
  return g_file_test(strFilePath.c_str(), G_FILE_TEST_EXISTS);
}

std::string CCFileUtilsMac::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                               const std::string& strFilename) {
  // Relative folders are looked up among the program's resources; absolute ones as the base class does.
  if (strDirectory.empty() || strDirectory[0] != '/') {
    return appkit::resourcePath(strFilename, "", strDirectory);
  }
  return CCFileUtils::getFullPathForDirectoryAndFilename(strDirectory, strFilename);
}

CCDictionary* CCFileUtilsMac::createCCDictionaryWithContentsOfFile(const std::string& filename) {
  std::string full = sharedFileUtils()->fullPathForFilename(filename.c_str());
  CCDictionary* dict = readPropertyListDictionary(full);
  // An unreadable file or one with another top-level type yields an empty dictionary, so callers
  // get a container to release in either case.
  if (!dict) {
    dict = new CCDictionary();
  }
  return dict;
}

CCArray* CCFileUtilsMac::createCCArrayWithContentsOfFile(const std::string& filename) {
  std::string full = sharedFileUtils()->fullPathForFilename(filename.c_str());
  CCArray* array = readPropertyListArray(full);
  // Same fallback as for dictionaries, but a new CCArray also gets init() before use.
  if (!array) {
    array = new CCArray();
    array->init();
  }
  return array;
}

}  // namespace stage2d
