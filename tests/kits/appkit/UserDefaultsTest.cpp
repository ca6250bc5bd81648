/*
 * Checks a settings file at a path in a temporary folder made for each test: values are read back
 * by a second object on the same path, read as other types, and kept in memory when the path
 * cannot be written. The folder object is declared first in each test, so it is deleted after the
 * settings objects are gone.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <cmath>
#include <fstream>
#include <string>

#include "kits/appkit/UserDefaults.h"

using appkit::UserDefaults;

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    // GLib allocates the name, so it is copied and then freed.
    gchar* p = g_dir_make_tmp("appkit-defaults-XXXXXX", nullptr);
    path = p;
    g_free(p);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + path + "'";
    (void)!system(cmd.c_str());
  }
};

}  // namespace

TEST(UserDefaults, TypedValuesSurviveAReopenOfTheFile) {
  TempDir dir;
  const std::string file = dir.path + "/sub/defaults.ini";  // folder created on first write
  {
    UserDefaults d(file);
    d.setBool("hideHelpWindow", true);
    d.setInteger("count", -1234567890123LL);
    d.setDouble("ratio", 0.1);
    d.setFloat("volume", 0.7f);
    // The line break, equals sign and brackets all have a meaning in an ini file and must come
    // back unchanged.
    d.setString("haveRate Quellane 1.0", "line one\nline = two [x]");
    d.setString("=odd[key]#", "ok");
  }
  UserDefaults d(file);
  EXPECT_TRUE(d.boolForKey("hideHelpWindow"));
  EXPECT_EQ(d.integerForKey("count"), -1234567890123LL);
  EXPECT_EQ(d.doubleForKey("ratio"), 0.1);
  EXPECT_EQ(d.floatForKey("volume"), 0.7f);
  EXPECT_EQ(d.stringForKey("haveRate Quellane 1.0").value_or("?"), "line one\nline = two [x]");
  EXPECT_EQ(d.stringForKey("=odd[key]#").value_or("?"), "ok");
  EXPECT_FALSE(d.hasKey("missing"));
  EXPECT_EQ(d.integerForKey("missing", 9), 9);
  EXPECT_FALSE(d.stringForKey("missing").has_value());
  d.removeKey("count");
  // A new object reads the file while d still lives, so the removal must already be written.
  EXPECT_FALSE(UserDefaults(file).hasKey("count"));
}

TEST(UserDefaults, ValuesConvertBetweenTypesLikeFoundationNumbers) {
  TempDir dir;
  UserDefaults d(dir.path + "/d.ini");
  d.setBool("b", true);
  d.setString("yes", "YES");
  d.setString("zero", "0");
  // Reading stops at the first character that is not part of the number, giving 12.75.
  d.setString("num", "12.75abc");
  d.setDouble("real", -2.9);
  EXPECT_EQ(d.integerForKey("b"), 1);
  EXPECT_TRUE(d.boolForKey("yes"));
  EXPECT_FALSE(d.boolForKey("zero"));
  EXPECT_EQ(d.doubleForKey("num"), 12.75);
  // The fraction is cut off toward zero; rounding down would give -3.
  EXPECT_EQ(d.integerForKey("real"), -2);
  EXPECT_TRUE(d.boolForKey("real"));
}

TEST(UserDefaults, UnwritableFileKeepsValuesInMemory) {
  TempDir dir;
  std::string blocker = dir.path + "/file";
  std::ofstream(blocker) << "x";
  UserDefaults d(blocker + "/defaults.ini");  // its folder is a regular file
  d.setInteger("k", 5);
  EXPECT_EQ(d.integerForKey("k"), 5);
  EXPECT_FALSE(d.synchronize());
}
