#pragma once
// Tests that start the real program as a child process: one private session bus for the suite (the program's
// application name is never shared with a desktop's), this process's own display connection to read the
// screen, and for each test a new root folder that stands in for the program's home, caches, configuration,
// data and temporary files.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kits/appkit/Application.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempFolder.h"

namespace apptest {

// Rows of strokes in the plug-in's paint layers (its blur levels and its marks): the import's blur-type preset
// writes the first of them.
inline const char* const kPaintLayerCells =
    "SELECT count(*) FROM StrokesDataInfo s JOIN Layer l ON s.layerID = l.layerID WHERE l.layerType = 0";
// Rows of strokes in the marks' layer, the top of the plug-in's stack: the user's marks alone, never the
// preset's line, which goes into the level layer below it.
inline const char* const kMarkLayerCells =
    "SELECT count(*) FROM StrokesDataInfo WHERE layerID = "
    "(SELECT layerID FROM Layer WHERE bDelete = 0 ORDER BY dOrder DESC LIMIT 1)";

class ProgramProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = new testsupport::PrivateSessionBus();
    ASSERT_FALSE(bus_->address().empty()) << bus_->error();
    ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
  }
  static void TearDownTestSuite() {
    delete bus_;
    bus_ = nullptr;
  }

  // A new root from pattern ("name-XXXXXX"), the environment that points the program at it, and the working
  // copy's path; the tutorial is turned off so that it covers nothing the test reads.
  void makeProgramRoot(const char* pattern) {
    root = testsupport::makeTempFolder(pattern);
    env = {{"XDG_CACHE_HOME", root + "/cache"},
           {"XDG_CONFIG_HOME", root + "/config"},
           {"XDG_DATA_HOME", root + "/data"},
           {"HOME", root},
           {"TMPDIR", root},
           {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
           // The program is killed on purpose; its leaks are the in-process tests' business.
           {"ASAN_OPTIONS", "detect_leaks=0"}};
    workingCopy = root + "/cache/quellane/123123.001200.qvdb";
    hideHelpWindowUnder(root + "/config");
  }

  inline static testsupport::PrivateSessionBus* bus_ = nullptr;
  std::string root, workingCopy;
  std::map<std::string, std::string> env;
};

}  // namespace apptest
