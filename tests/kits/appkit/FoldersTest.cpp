/*
 * Checks the folder and resource lookups against real folders on disk, steering them through
 * environment variables that are unset again because they would otherwise last into later tests of
 * the process.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "kits/appkit/Folders.h"

namespace {

// GLib allocates the path, so it is copied before being freed; the caller removes the folder.
std::string makeTemp() {
  gchar* p = g_dir_make_tmp("appkit-folders-XXXXXX", nullptr);
  std::string s = p;
  g_free(p);
  return s;
}

}  // namespace

TEST(Folders, CachesAndConfigFollowXdgAndAreCreated) {
  std::string root = makeTemp();
  setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  // Only root exists so far, so the folder checks below hold only if these calls create both
  // levels.
  EXPECT_EQ(appkit::cachesDirectory(), root + "/cache/quellane");
  EXPECT_EQ(appkit::configDirectory(), root + "/config/quellane");
  EXPECT_TRUE(g_file_test((root + "/cache/quellane").c_str(), G_FILE_TEST_IS_DIR));
  EXPECT_TRUE(g_file_test((root + "/config/quellane").c_str(), G_FILE_TEST_IS_DIR));
  // A relative XDG value is invalid and ignored.
  setenv("XDG_CACHE_HOME", "relative", 1);
  // Only the tail is compared, since what precedes it depends on the user's home.
  EXPECT_NE(appkit::cachesDirectory().find("/.cache/quellane"), std::string::npos);
  unsetenv("XDG_CACHE_HOME");
  unsetenv("XDG_CONFIG_HOME");
  (void)!system(("rm -rf '" + root + "'").c_str());
}

TEST(Folders, DocumentsFolderExists) {
  std::string docs = appkit::documentsDirectory();
  EXPECT_FALSE(docs.empty());
  EXPECT_TRUE(g_file_test(docs.c_str(), G_FILE_TEST_IS_DIR));
}

TEST(Folders, ResourcesAreFoundFromTheBuildTreeAndByName) {
  // Tests run from <build>/tests/...; the build copies resources to <build>/resources.
  unsetenv("QUELLANE_RESOURCES");
  EXPECT_EQ(appkit::resourcesDirectory(), std::string(QUELLANE_RESOURCES_BUILD_DIR));

  std::string root = makeTemp();
  g_mkdir_with_parents((root + "/shaders").c_str(), 0700);
  std::ofstream(root + "/shaders/blur.fsh") << "void main(){}";
  setenv("QUELLANE_RESOURCES", root.c_str(), 1);
  EXPECT_EQ(appkit::resourcePath("blur", "fsh", "shaders"), root + "/shaders/blur.fsh");
  EXPECT_EQ(appkit::resourcePath("blur.fsh", "", "shaders"), root + "/shaders/blur.fsh");
  // The file lies in shaders, so a lookup without the subfolder must not search for it.
  EXPECT_EQ(appkit::resourcePath("blur.fsh"), "");
  EXPECT_EQ(appkit::resourcePath("shaders", "", ""), "");  // folders are not resources
  // Leaves root and re-enters it by name, as in ../appkit-folders-ab12cd/shaders/blur.fsh: the
  // file exists, so the empty answer shows the climb itself is refused.
  EXPECT_EQ(appkit::resourcePath("../" + root.substr(root.rfind('/') + 1) + "/shaders/blur.fsh"), "");
  unsetenv("QUELLANE_RESOURCES");
  (void)!system(("rm -rf '" + root + "'").c_str());
}
