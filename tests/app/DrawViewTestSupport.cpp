// One private folder for the whole test program: the Caches folder (the working copy, Mesa's shader cache)
// and the home folder; removed when the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

class PrivateFolders : public testing::Environment {
 public:
  void SetUp() override {
    root_ = testsupport::makeTempFolder("quellane-drawview-XXXXXX");
    ASSERT_FALSE(root_.empty());
    setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
  }
  void TearDown() override { testsupport::removeTree(root_); }

 private:
  std::string root_;
};

testing::Environment* const kPrivateFolders = testing::AddGlobalTestEnvironment(new PrivateFolders());

}  // namespace
