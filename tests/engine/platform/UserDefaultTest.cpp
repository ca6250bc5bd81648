#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/CCUserDefault.h"
#include "kits/appkit/UserDefaults.h"
#include "tests/engine/platform/TempFolder.h"

using namespace stage2d;

namespace {

// The store and the legacy file live under a private home for this test program; set before first use.
TempFolder& home() {
  static TempFolder h;
  static const bool ready = [] {
    setenv("XDG_CONFIG_HOME", (h.path() + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (h.path() + "/cache").c_str(), 1);
    return true;
  }();
  (void)ready;
  return h;
}
const bool g_homeReady = (home(), true);

std::string legacyPath() { return home().path() + "/cache/quellane/UserDefault.xml"; }

void writeLegacy(const std::string& body) {
  std::ofstream(legacyPath()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" << body
                              << "</userDefaultRoot>\n";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(CCUserDefault, TypedValuesRoundTripThroughTheUserDefaults) {
  CCUserDefault* ud = CCUserDefault::sharedUserDefault();
  ud->setBoolForKey("flag", true);
  ud->setIntegerForKey("count", -42);
  ud->setFloatForKey("volume", 0.25f);
  ud->setDoubleForKey("ratio", 1.0 / 3);
  ud->setStringForKey("name", "Ünïcode name");
  ud->flush();
  EXPECT_TRUE(ud->getBoolForKey("flag"));
  EXPECT_EQ(ud->getIntegerForKey("count"), -42);
  EXPECT_EQ(ud->getFloatForKey("volume"), 0.25f);
  EXPECT_EQ(ud->getDoubleForKey("ratio"), 1.0 / 3);
  EXPECT_EQ(ud->getStringForKey("name"), "Ünïcode name");
  EXPECT_EQ(ud->getFloatForKey("never", 2.5f), 2.5f);
  EXPECT_EQ(ud->getStringForKey("never"), "");
  EXPECT_EQ(ud->getIntegerForKey("never", 7), 7);
  // Kept in the program's defaults file.
  appkit::UserDefaults reopened(home().path() + "/config/quellane/defaults.ini");
  EXPECT_EQ(reopened.integerForKey("count"), -42);

  CCUserDefault::purgeSharedUserDefault();
  EXPECT_NE(CCUserDefault::sharedUserDefault(), nullptr);
}

TEST(CCUserDefault, LegacyXmlMovesOverOneKeyAtATimeAndThenGoes) {
  CCUserDefault* ud = CCUserDefault::sharedUserDefault();
  EXPECT_EQ(CCUserDefault::getXMLFilePath(), legacyPath());  // the program's own Caches folder
  writeLegacy("<volume>7</volume><music>yes</music><empty/><title>Old &amp; new</title>");

  EXPECT_EQ(ud->getIntegerForKey("volume"), 7);
  EXPECT_EQ(readFile(legacyPath()).find("volume"), std::string::npos);
  EXPECT_NE(readFile(legacyPath()).find("music"), std::string::npos);
  std::remove(legacyPath().c_str());
  writeLegacy("<music>yes</music><empty/><title>Old &amp; new</title>");
  EXPECT_EQ(ud->getIntegerForKey("volume"), 7);  // now from the user defaults

  EXPECT_FALSE(ud->getBoolForKey("music", true));  // only "true" is true
  EXPECT_FALSE(ud->getBoolForKey("music", true));  // and it stayed false in the user defaults
  EXPECT_EQ(ud->getStringForKey("empty", "dflt"), "dflt");  // no value: removed, default answered
  EXPECT_NE(readFile(legacyPath()).find("title"), std::string::npos);
  ud->setStringForKey("title", "replaced");  // a write also takes the element out
  ASSERT_TRUE(CCUserDefault::isXMLFileExist());
  EXPECT_EQ(readFile(legacyPath()).find("title"), std::string::npos);

  // The file is now a root without elements: the next lookup removes it.
  EXPECT_EQ(ud->getStringForKey("title"), "replaced");
  EXPECT_FALSE(CCUserDefault::isXMLFileExist());
}

TEST(CCUserDefault, UnreadableLegacyFileIsIgnored) {
  CCUserDefault* ud = CCUserDefault::sharedUserDefault();
  std::ofstream(legacyPath()) << "this is not xml";
  ud->setIntegerForKey("k", 3);
  EXPECT_EQ(ud->getIntegerForKey("k"), 3);
  EXPECT_TRUE(CCUserDefault::isXMLFileExist());  // left alone
  std::remove(legacyPath().c_str());
}

TEST(CCUserDefault, LegacyKeysStayWhileTheNewFileCannotBeWritten) {
  CCUserDefault* ud = CCUserDefault::sharedUserDefault();
  // A directory where the defaults file should be: every write of the new file fails.
  const std::string ini = home().path() + "/config/quellane/defaults.ini";
  std::remove(ini.c_str());
  ASSERT_EQ(0, g_mkdir_with_parents(ini.c_str(), 0700));
  writeLegacy("<brushSize>9</brushSize><theme>dark</theme>");

  EXPECT_EQ(ud->getIntegerForKey("brushSize"), 9);  // read from the legacy file...
  ud->setStringForKey("theme", "light");
  const std::string legacy = readFile(legacyPath());
  EXPECT_NE(legacy.find("brushSize"), std::string::npos);  // ...and left there, as is the written key
  EXPECT_NE(legacy.find("<theme>dark</theme>"), std::string::npos);

  // Once the file can be written the values move over and the legacy keys go.
  ASSERT_EQ(0, g_rmdir(ini.c_str()));
  EXPECT_EQ(ud->getIntegerForKey("brushSize"), 9);
  ud->setStringForKey("theme", "light");
  EXPECT_EQ(readFile(legacyPath()).find("brushSize"), std::string::npos);
  EXPECT_EQ(readFile(legacyPath()).find("theme"), std::string::npos);
  appkit::UserDefaults reopened(ini);
  EXPECT_EQ(reopened.integerForKey("brushSize"), 9);
  EXPECT_EQ(reopened.stringForKey("theme").value_or(""), "light");
  std::remove(legacyPath().c_str());
}
