/*
 * Turns resource names into full paths and reads whole files or zip entries into new[] buffers.
 * fullPathForFilename drives a lookup: absolute names return at once, then the cache is asked,
 * then the name passes through the rename dictionary and is tried under the search paths and
 * resolution folders until one exists. The shared object is built and initialised on first use,
 * and its path lists, dictionary and cache serve later lookups.
 */
#include "engine/platform/CCFileUtils.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/ZipEntryReader.h"
#include "kits/fileio/RegularFile.h"

namespace stage2d {

// After purgeFileUtils the next sharedFileUtils() builds a fresh object with default paths and an
// empty cache, so pointers kept from before the purge are dead.
CCFileUtils* CCFileUtils::s_sharedFileUtils = nullptr;

namespace {

bool s_bPopupNotify = true;

// Larger files are refused rather than read whole into memory.
constexpr unsigned long long kMaxWholeFileSize = 1ull << 30;

// Folders and names are joined without a separator, so "hd" must become "hd/". An empty string
// stays empty, because "/" would turn it into the disk root.
void addTrailingSlash(std::string& path) {
  if (!path.empty() && path.back() != '/') path += '/';
}

}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
  if (!s_sharedFileUtils) {
    s_sharedFileUtils = new CCFileUtilsMac();
    s_sharedFileUtils->init();
  }
  return s_sharedFileUtils;
}

void CCFileUtils::purgeFileUtils() {
  delete s_sharedFileUtils;
  s_sharedFileUtils = nullptr;
}

long CCFileUtils::getClassTypeInfo() {
  static const long id = getHashCodeByString(typeid(CCFileUtils).name());
  return id;
}

CCFileUtils::CCFileUtils() = default;

CCFileUtils::~CCFileUtils() {
  if (m_pFilenameLookupDict) m_pFilenameLookupDict->release();
}

// The nested loops in fullPathForFilename need an entry in both lists; with either one empty, no
// candidate would be tried.
bool CCFileUtils::init() {
  m_searchPathArray.push_back(m_strDefaultResRootPath);
  m_searchResolutionsOrderArray.push_back("");
  return true;
}

// Cached names are answered ahead of the search, so a changed search path, resolution order or
// lookup dictionary reaches names already resolved only after this call.
void CCFileUtils::purgeCachedEntries() { m_fullPathCache.clear(); }

unsigned char* CCFileUtils::getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize) {
  if (pSize) *pSize = 0;
  if (!pszFileName || !pszMode) return nullptr;
  std::string full = fullPathForFilename(pszFileName);
  // Only regular files: a named pipe would block the open for ever.
  FILE* fp = fileio::fopenRegularFile(full.c_str(), pszMode);
  if (!fp) return nullptr;
  // The size comes from the open file itself: a directory, a device or a pipe is refused instead of being
  // trusted for a length.
  struct stat st {};
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<unsigned long long>(st.st_size) > kMaxWholeFileSize) {
    fclose(fp);
    return nullptr;
  }
  const size_t length = static_cast<size_t>(st.st_size);
  // At least one byte is allocated, so an empty file gives a non-null buffer with size 0, which
  // sets it apart from a failed read.
  unsigned char* buffer = new (std::nothrow) unsigned char[length > 0 ? length : 1];
  if (!buffer) {
    fclose(fp);
    return nullptr;
  }
  size_t read = length > 0 ? fread(buffer, 1, length, fp) : 0;
  // Must be asked before fclose, which ends the stream's life.
  const bool failed = ferror(fp) != 0;
  fclose(fp);
  if (failed) {
    delete[] buffer;
    return nullptr;
  }
  if (pSize) *pSize = read;
  return buffer;
}

// The zip path is used as given, without the search in fullPathForFilename, and the entry name
// must match in case.
unsigned char* CCFileUtils::getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                               unsigned long* pSize) {
  if (pSize) *pSize = 0;
  if (!pszZipFilePath || !pszFileName || !*pszZipFilePath) return nullptr;
  if (!fileio::isRegularFile(pszZipFilePath)) return nullptr;
  unzFile zip = unzOpen(pszZipFilePath);
  if (!zip) return nullptr;
  unsigned char* buffer = nullptr;
  // Runs once; a break on failure leads to the single unzClose with buffer still null.
  do {
    if (unzLocateFile(zip, pszFileName, 1) != UNZ_OK) break;
    char name[260];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (info.uncompressed_size > kMaxWholeFileSize) break;
    buffer = readCurrentZipEntry(zip, info.uncompressed_size);
    if (buffer && pSize) *pSize = info.uncompressed_size;
  } while (false);
  unzClose(zip);
  return buffer;
}

// A missing, non-string or empty dictionary entry leaves the name as it was.
std::string CCFileUtils::getNewFilename(const char* pszFileName) {
  std::string name = pszFileName ? pszFileName : "";
  if (m_pFilenameLookupDict) {
    CCString* renamed = dynamic_cast<CCString*>(m_pFilenameLookupDict->objectForKey(name));
    if (renamed && renamed->length() != 0) return renamed->getCString();
  }
  return name;
}

// The resolution folder goes between the name's own folder and the file: "ui/button.png" with
// "hd/" and search path "res/" is looked up as "res/ui/hd/" plus "button.png".
std::string CCFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath) {
  std::string file = filename;
  std::string filePath;
  size_t slash = filename.rfind('/');
  if (slash != std::string::npos) {
    filePath = filename.substr(0, slash + 1);
    file = filename.substr(slash + 1);
  }
  return getFullPathForDirectoryAndFilename(searchPath + filePath + resolutionDirectory, file);
}

std::string CCFileUtils::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                            const std::string& strFilename) {
  std::string path = strDirectory + strFilename;
  return isFileExist(path) ? path : "";
}

std::string CCFileUtils::fullPathForFilename(const char* pszFileName) {
  if (!pszFileName) return "";
  std::string name = pszFileName;
  if (isAbsolutePath(name)) return name;
  auto cached = m_fullPathCache.find(name);
  if (cached != m_fullPathCache.end()) return cached->second;
  const std::string newName = getNewFilename(pszFileName);
  // The search path is the outer loop: with paths A, B and resolutions "hd/", "" the order is A
  // with hd, A plain, B with hd, B plain.
  for (const std::string& searchPath : m_searchPathArray) {
    for (const std::string& resolution : m_searchResolutionsOrderArray) {
      std::string full = getPathForFilename(newName, resolution, searchPath);
      if (!full.empty()) {
        // Keyed by the name the caller gave, not the renamed one, since the cache is asked before
        // the dictionary.
        m_fullPathCache.emplace(name, full);
        return full;
      }
    }
  }
  // A miss returns the given name and is not cached, so a file that appears later can still be
  // found.
  return name;
}

// Only builds text, without checking that the file exists: "a.png" relative to "ui/menu.plist"
// gives "ui/a.png".
const char* CCFileUtils::fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile) {
  std::string relative = pszRelativeFile ? pszRelativeFile : "";
  size_t slash = relative.rfind('/');
  std::string path = slash == std::string::npos ? "" : relative.substr(0, slash + 1);
  path += getNewFilename(pszFilename);
  return CCString::create(path)->getCString();
}

void CCFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
  bool hasEmpty = false;
  m_searchResolutionsOrderArray.clear();
  for (std::string order : searchResolutionsOrder) {
    if (order.empty()) hasEmpty = true;
    addTrailingSlash(order);
    m_searchResolutionsOrderArray.push_back(order);
  }
  // The empty entry makes the plain folder the last resort: {"hd"} becomes {"hd/", ""}.
  if (!hasEmpty) m_searchResolutionsOrderArray.push_back("");
}

void CCFileUtils::addSearchResolutionsOrder(const char* order) {
  m_searchResolutionsOrderArray.push_back(order ? order : "");
}

const std::vector<std::string>& CCFileUtils::getSearchResolutionsOrder() { return m_searchResolutionsOrderArray; }

void CCFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
  bool hasRoot = false;
  m_searchPathArray.clear();
  for (const std::string& given : searchPaths) {
    std::string path = isAbsolutePath(given) ? given : m_strDefaultResRootPath + given;
    addTrailingSlash(path);
    // Compared after the slash is added, so a root listed by the caller keeps its place in the
    // order and is not appended again.
    if (path == m_strDefaultResRootPath) hasRoot = true;
    m_searchPathArray.push_back(path);
  }
  if (!hasRoot) m_searchPathArray.push_back(m_strDefaultResRootPath);
}

void CCFileUtils::addSearchPath(const char* path) {
  std::string given = path ? path : "";
  std::string full = isAbsolutePath(given) ? given : m_strDefaultResRootPath + given;
  addTrailingSlash(full);
  m_searchPathArray.push_back(full);
}

const std::vector<std::string>& CCFileUtils::getSearchPaths() { return m_searchPathArray; }

void CCFileUtils::setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict) {
  // Retain comes before release so that passing the dictionary already held does not destroy it.
  // Null simply clears the renaming.
  if (pFilenameLookupDict) pFilenameLookupDict->retain();
  if (m_pFilenameLookupDict) m_pFilenameLookupDict->release();
  m_pFilenameLookupDict = pFilenameLookupDict;
}

void CCFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename) {
  std::string full = fullPathForFilename(filename);
  if (full.empty()) return;
  CCDictionary* dict = createCCDictionaryWithContentsOfFile(full);
  if (!dict) return;
  // A file without metadata or version counts as a wrong version: nothing changes.
  CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey(std::string("metadata")));
  CCString* version = metadata ? dynamic_cast<CCString*>(metadata->objectForKey(std::string("version"))) : nullptr;
  if (version && version->intValue() == 1) {
    setFilenameLookupDictionary(dynamic_cast<CCDictionary*>(dict->objectForKey(std::string("filenames"))));
  }
  // The "filenames" dictionary outlives its parent here because setFilenameLookupDictionary has
  // retained it.
  dict->release();
}

bool CCFileUtils::isAbsolutePath(const std::string& strPath) { return !strPath.empty() && strPath[0] == '/'; }

void CCFileUtils::setPopupNotify(bool bNotify) { s_bPopupNotify = bNotify; }

bool CCFileUtils::isPopupNotify() { return s_bPopupNotify; }

// The base class knows no file format and answers null; CCFileUtilsMac overrides both creators.
CCDictionary* CCFileUtils::createCCDictionaryWithContentsOfFile(const std::string&) { return nullptr; }

CCArray* CCFileUtils::createCCArrayWithContentsOfFile(const std::string&) { return nullptr; }

}  // namespace stage2d
