#pragma once
// Resource names to full paths (search paths × resolution directories, a rename dictionary, a cache of
// resolved names) and whole-file reads. Relative names are looked up among the program's resources,
// absolute ones on disk.

#include <map>
#include <string>
#include <vector>

#include "engine/platform/CCTypeInfo.h"

namespace stage2d {

class CCDictionary;
class CCArray;

class CCFileUtils : public TypeInfo {
 public:
  static CCFileUtils* sharedFileUtils();
  static void purgeFileUtils();

  long getClassTypeInfo() override;
  ~CCFileUtils() override;

  virtual void purgeCachedEntries();
  // The whole file (array delete frees it) and its size; null with size 0 when it cannot be read. Only
  // regular files are read.
  virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);
  virtual unsigned char* getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                            unsigned long* pSize);
  virtual std::string fullPathForFilename(const char* pszFileName);
  virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
  virtual void setFilenameLookupDictionary(CCDictionary* pFilenameLookupDict);
  // The returned text lives until the current autorelease pool drains.
  virtual const char* fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile);
  virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
  virtual void addSearchResolutionsOrder(const char* order);
  virtual const std::vector<std::string>& getSearchResolutionsOrder();
  virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
  virtual const std::vector<std::string>& getSearchPaths();
  virtual std::string getWritablePath() = 0;
  virtual bool isFileExist(const std::string& strFilePath) = 0;
  virtual bool isAbsolutePath(const std::string& strPath);
  virtual void setPopupNotify(bool bNotify);
  virtual bool isPopupNotify();
  virtual bool init();

  void addSearchPath(const char* path);

  virtual std::string getNewFilename(const char* pszFileName);
  virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                         const std::string& searchPath);
  virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                         const std::string& strFilename);
  // A new container (reference count 1, owned by the caller); empty when the file cannot be read.
  virtual CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename);
  virtual CCArray* createCCArrayWithContentsOfFile(const std::string& filename);

 protected:
  CCFileUtils();

  CCDictionary* m_pFilenameLookupDict = nullptr;
  std::vector<std::string> m_searchResolutionsOrderArray;
  std::vector<std::string> m_searchPathArray;
  std::string m_strDefaultResRootPath;
  std::map<std::string, std::string> m_fullPathCache;

  static CCFileUtils* s_sharedFileUtils;
};

// The desktop class: resources through the program's resources folder, the Caches folder as writable path,
// XML property lists.
class CCFileUtilsMac : public CCFileUtils {
 public:
  ~CCFileUtilsMac() override = default;
  std::string getWritablePath() override;
  bool isFileExist(const std::string& strFilePath) override;
  std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                 const std::string& strFilename) override;
  CCDictionary* createCCDictionaryWithContentsOfFile(const std::string& filename) override;
  CCArray* createCCArrayWithContentsOfFile(const std::string& filename) override;

 protected:
  friend class CCFileUtils;
  CCFileUtilsMac() = default;
};

}  // namespace stage2d
