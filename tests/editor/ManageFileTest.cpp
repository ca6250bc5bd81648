/*
 * Checks the folder lookups, the bundle lookup and the seeding of the favourite brush list against
 * a throwaway directory tree. The suite setup points the home, config, cache and resource
 * variables into that tree, and the expected paths are built from the same root. The tests write
 * their own bundle files, so the lookups can be seen both before and after a file exists.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "editor/ManageFile.h"
#include "tests/support/TempFolder.h"

namespace {

// Private home, folders and bundle, set before GLib caches any of them.
class ManageFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(testsupport::makeTempFolder("manage-file-XXXXXX"));
    setenv("HOME", root_->c_str(), 1);
    setenv("XDG_CONFIG_HOME", (*root_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (*root_ + "/cache").c_str(), 1);
    setenv("QUELLANE_RESOURCES", (*root_ + "/bundle").c_str(), 1);
    // An ofstream does not create directories, so the bundle folder has to exist before a test
    // writes into it.
    g_mkdir_with_parents((*root_ + "/bundle").c_str(), 0700);
  }
  static void TearDownTestSuite() {
    unsetenv("QUELLANE_RESOURCES");
    testsupport::removeTree(*root_);
    delete root_;
  }
  static std::string* root_;
};
std::string* ManageFileTest::root_ = nullptr;

TEST_F(ManageFileTest, FoldersAreTheUsersOwnInTheirExpectedForm) {
  EXPECT_EQ(ManageFile::getDocumentPath(), *root_ + "/Documents");
  EXPECT_EQ(ManageFile::getCachesPath(), *root_ + "/cache/quellane");
  EXPECT_TRUE(g_file_test(ManageFile::getCachesPath().c_str(), G_FILE_TEST_IS_DIR));
  // Callers append a file name to the temporary folder directly.
  std::string tmp = ManageFile::getTempPath();
  ASSERT_FALSE(tmp.empty());
  EXPECT_EQ(tmp.back(), '/');
  EXPECT_TRUE(g_file_test(tmp.c_str(), G_FILE_TEST_IS_DIR));

  // Declarators are initialised left to right, so a is read first. The tolerance of two seconds
  // absorbs time() dropping the fraction.
  double a = ManageFile::getTimeSince1970(), b = ManageFile::getTimeSince1970();
  EXPECT_LE(a, b);
  EXPECT_NEAR(a, static_cast<double>(time(nullptr)), 2.0);
}

TEST_F(ManageFileTest, ResourcesAreFoundByNameAndType) {
  std::ofstream(*root_ + "/bundle/brush.dat") << "pkg";
  EXPECT_EQ(ManageFile::getPathForResource("brush", "dat"), *root_ + "/bundle/brush.dat");
  EXPECT_EQ(ManageFile::getPathForResource("brush.dat", nullptr), *root_ + "/bundle/brush.dat");
  // The bundle holds brush.dat but no brush.key: a missing file gives an empty string, not the
  // path it would have had.
  EXPECT_EQ(ManageFile::getPathForResource("brush", "key"), "");
  EXPECT_EQ(ManageFile::getPathForResource(nullptr, "dat"), "");
}

TEST_F(ManageFileTest, TheFavouriteBrushListIsCopiedFromTheBundleOnceAndThenKept) {
  std::string docsCopy = *root_ + "/Documents/favouritebrushconfig.txt";
  // Nothing in the bundle: the path still comes back, and no file is made.
  EXPECT_EQ(ManageFile::configFavouriteBrushFile(), docsCopy);
  EXPECT_FALSE(g_file_test(docsCopy.c_str(), G_FILE_TEST_EXISTS));

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call copies it.
  std::ofstream(*root_ + "/bundle/favouritebrushconfig.txt") << "pen\nmarker\n";
  EXPECT_EQ(ManageFile::configFavouriteBrushFile(), docsCopy);
  EXPECT_EQ(testsupport::readFile(docsCopy), "pen\nmarker\n");

  // The user's own list is never replaced by the bundle's.
  std::ofstream(docsCopy) << "airbrush\n";
  ManageFile::configFavouriteBrushFile();
  EXPECT_EQ(testsupport::readFile(docsCopy), "airbrush\n");
}

}  // namespace
