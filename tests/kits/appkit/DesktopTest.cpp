/*
 * Tests opening an address in the user's chosen program and keeping the list of recent documents,
 * against desktop folders made for this run. The suite setup writes the folders, a handler script
 * and its registration, then starts the application, and both tests share that root folder.
 * Results arrive through other processes or the main loop, so the tests wait for files and list
 * entries to appear.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kits/appkit/Application.h"
#include "kits/appkit/Desktop.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

using appkit::Application;

namespace {

// Private data and config folders (set before GLib caches them), holding a handler program for a scheme of
// the test's own, so opening an address runs it instead of anything of the user's.
class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(testsupport::makeTempFolder("appkit-desktop-XXXXXX"));
    setenv("XDG_DATA_HOME", (*root_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (*root_ + "/config").c_str(), 1);
    // Nothing creates this folder, so programs installed on the machine are not found as handlers.
    setenv("XDG_DATA_DIRS", (*root_ + "/system").c_str(), 1);
    g_mkdir_with_parents((*root_ + "/data/applications").c_str(), 0700);
    g_mkdir_with_parents((*root_ + "/config").c_str(), 0700);
    std::string script = *root_ + "/handler.sh";
    // The script writes to a temporary name and then renames it. The test waits only for the final
    // name to exist, so it cannot read a half-written file.
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > '" << *root_ << "/opened.tmp' && mv '" << *root_
                          << "/opened.tmp' '" << *root_ << "/opened'\n";
    g_chmod(script.c_str(), 0700);
    std::ofstream(*root_ + "/data/applications/quellane-test-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" << script
        << " %u\nMimeType=x-scheme-handler/quellane-test;\nNoDisplay=true\n";
    std::ofstream(*root_ + "/config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/quellane-test=quellane-test-handler.desktop\n";
    ASSERT_TRUE(Application::shared().initialize()) << "needs a display";
  }
  static void TearDownTestSuite() {
    testsupport::removeTree(*root_);
    delete root_;
  }
  static std::string* root_;
};
std::string* DesktopTest::root_ = nullptr;

TEST_F(DesktopTest, AnAddressOpensInTheUsersProgramForIt) {
  std::string error;
  ASSERT_TRUE(appkit::showURI("quellane-test://help/index.html", nullptr, &error)) << error;
  std::string opened = *root_ + "/opened";
  EXPECT_TRUE(testsupport::waitFor("the handler's file", [&] { return g_file_test(opened.c_str(), G_FILE_TEST_EXISTS); }));
  EXPECT_EQ(testsupport::readFile(opened), "quellane-test://help/index.html\n");

  // No handler is registered for this scheme, so the call must return false and leave a message in
  // error.
  EXPECT_FALSE(appkit::showURI("quellane-nobody://x", nullptr, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(DesktopTest, RecentDocumentsAreTheProgramsOwnExistingFilesAndAreSaved) {
  std::string a = *root_ + "/a picture.png", b = *root_ + "/b.qvdb";
  std::ofstream(a) << "x";
  std::ofstream(b) << "y";
  EXPECT_TRUE(appkit::noteNewRecentDocument(a));
  EXPECT_TRUE(appkit::noteNewRecentDocument(b));
  // Neither a missing file, a folder nor a relative name goes on the list.
  EXPECT_FALSE(appkit::noteNewRecentDocument(*root_ + "/missing.png"));
  EXPECT_FALSE(appkit::noteNewRecentDocument(*root_));
  EXPECT_FALSE(appkit::noteNewRecentDocument("b.qvdb"));

  // Fetches the list anew on every call, so a wait or a later check sees its current state.
  auto has = [](const std::string& p) {
    auto list = appkit::recentDocuments();
    return std::find(list.begin(), list.end(), p) != list.end();
  };
  EXPECT_TRUE(testsupport::waitFor("both on the list", [&] { return has(a) && has(b); }));
  // Exactly two also shows that the three refused names left no entry.
  EXPECT_EQ(appkit::recentDocuments().size(), 2u);
  // The desktop's list file gets the entries, so other programs and the next start see them.
  std::string xbel = *root_ + "/data/recently-used.xbel";
  EXPECT_TRUE(testsupport::waitFor("the list file names b.qvdb", [&] { return testsupport::readFile(xbel).find("b.qvdb") != std::string::npos; }));

  g_remove(a.c_str());
  // Nothing told the list about the deletion: an entry whose file is gone is left out when the
  // list is read.
  EXPECT_FALSE(has(a));
  EXPECT_TRUE(has(b));
}

}  // namespace
