#pragma once
// The engine's persistent typed settings, kept in the program's user defaults. Values an older form of the
// store wrote into "UserDefault.xml" (in the program's own Caches folder) move over one key at a time: each
// read or write of a key takes that key's element out of the file.

#include <string>

namespace stage2d {

class CCUserDefault {
 public:
  ~CCUserDefault();

  static CCUserDefault* sharedUserDefault();
  // Destroys the singleton; the next sharedUserDefault() makes a new one.
  static void purgeSharedUserDefault();

  bool getBoolForKey(const char* pKey);
  bool getBoolForKey(const char* pKey, bool defaultValue);
  int getIntegerForKey(const char* pKey);
  int getIntegerForKey(const char* pKey, int defaultValue);
  float getFloatForKey(const char* pKey);
  float getFloatForKey(const char* pKey, float defaultValue);
  double getDoubleForKey(const char* pKey);
  double getDoubleForKey(const char* pKey, double defaultValue);
  std::string getStringForKey(const char* pKey);
  std::string getStringForKey(const char* pKey, const std::string& defaultValue);

  void setBoolForKey(const char* pKey, bool value);
  void setIntegerForKey(const char* pKey, int value);
  void setFloatForKey(const char* pKey, float value);
  void setDoubleForKey(const char* pKey, double value);
  void setStringForKey(const char* pKey, const std::string& value);

  void flush();

  static bool isXMLFileExist();
  // Never creates the legacy file: answers false.
  static bool createXMLFile();
  static const std::string& getXMLFilePath();
  static void initXMLFilePath();

 private:
  CCUserDefault() = default;
  // A key's value still in the legacy file: parsed from its text, written to the store with the setter,
  // flushed and taken out of the file. False (value untouched) when the file holds no value for the key.
  template <typename T, typename Parse, typename Setter>
  bool takeLegacyValue(const char* pKey, Parse parse, Setter setter, T* value);
  static CCUserDefault* m_spUserDefault;
  static std::string m_sFilePath;
  static bool m_sbIsFilePathInitialized;
};

}  // namespace stage2d
