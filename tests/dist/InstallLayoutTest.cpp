/*
 * Installs the finished build into a temporary prefix with CMake and checks that the program, its
 * resources, icon, help page and desktop entry arrive where they belong.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

bool isFile(const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_IS_REGULAR); }

// Keeps a path with spaces or a dollar sign one literal word for the shell.
std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

TEST(InstallLayout, APrefixGetsTheResourcesAndAValidDesktopEntry) {
  std::string prefix = testsupport::makeTempFolder("quellane-prefix-XXXXXX");
  std::string cmd = shellQuoted(QUELLANE_CMAKE_COMMAND) + " --install " + shellQuoted(QUELLANE_BUILD_DIR) + " --prefix " +
                    shellQuoted(prefix) + " > /dev/null";
  // Everything below reads the installed tree, so a failed install ends the test here.
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;

  const std::string share = prefix + "/share/quellane";
  // The brush package cannot be used without its key; both go with the shaders.
  for (const char* name : {"brush.dat", "brush.key", "BrightnessFilter.fsh"}) EXPECT_TRUE(isFile(share + "/" + name)) << name;
  // CMake's own files from the build tree must not be installed along with the resources.
  EXPECT_FALSE(g_file_test((share + "/CMakeFiles").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(isFile(share + "/cmake_install.cmake"));

  EXPECT_TRUE(g_file_test((prefix + "/bin/quellane").c_str(), G_FILE_TEST_IS_EXECUTABLE));
  EXPECT_NE(testsupport::readFile(prefix + "/share/icons/hicolor/scalable/apps/org.quellane.Quellane.svg").find("<svg"),
            std::string::npos);
  EXPECT_TRUE(isFile(share + "/quellane-help.html"));

  const std::string entry = prefix + "/share/applications/org.quellane.Quellane.desktop";
  ASSERT_TRUE(isFile(entry));
  // A missing desktop-file-validate also gives a non-zero status, so the test needs that tool
  // installed.
  EXPECT_EQ(system(("desktop-file-validate " + shellQuoted(entry)).c_str()), 0);
  testsupport::removeTree(prefix);
}

}  // namespace
