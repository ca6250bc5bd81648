#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "kits/appkit/WorkingCopyLock.h"
#include "tests/support/TempFolder.h"

using appkit::WorkingCopyLock;

namespace {

class WorkingCopyLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::makeTempFolder("working-copy-lock-XXXXXX");
    dir_ = root_ + "/caches";
  }
  void TearDown() override { testsupport::removeTree(root_); }
  std::string contents() const { return testsupport::readFile(dir_ + "/" + WorkingCopyLock::kFileName); }
  std::string root_, dir_;
};

TEST_F(WorkingCopyLockTest, ASecondHolderIsRefusedWithAReasonUntilTheFirstLetsGo) {
  std::string error;
  auto first = WorkingCopyLock::acquire(dir_, &error);
  ASSERT_TRUE(first) << error;
  EXPECT_TRUE(first->previousEndWasClean());  // a new file: nothing left behind
  EXPECT_EQ(first->path(), dir_ + "/working-copy.lock");

  // flock conflicts between two opens even within one process, as between two processes.
  auto second = WorkingCopyLock::acquire(dir_, &error);
  EXPECT_FALSE(second);
  EXPECT_NE(error.find("Another Quellane is running"), std::string::npos) << error;
  EXPECT_NE(error.find(dir_), std::string::npos) << error;
  // The refused start leaves the holder's record alone.
  EXPECT_EQ(contents(), "running " + std::to_string(getpid()) + "\n");

  ASSERT_TRUE(first->markCleanAndRelease());
  EXPECT_TRUE(WorkingCopyLock::acquire(dir_, &error)) << error;
}

TEST_F(WorkingCopyLockTest, OnlyAnOrderlyEndCountsAsClean) {
  {
    auto lock = WorkingCopyLock::acquire(dir_);
    ASSERT_TRUE(lock);
  }  // released without the mark: a crash or a kill
  auto afterCrash = WorkingCopyLock::acquire(dir_);
  ASSERT_TRUE(afterCrash);
  EXPECT_FALSE(afterCrash->previousEndWasClean());
  ASSERT_TRUE(afterCrash->markCleanAndRelease());
  EXPECT_EQ(contents(), "clean\n");

  auto afterOrderlyEnd = WorkingCopyLock::acquire(dir_);
  ASSERT_TRUE(afterOrderlyEnd);
  EXPECT_TRUE(afterOrderlyEnd->previousEndWasClean());
  // Once taken, the file says "running" again until the next orderly end.
  EXPECT_NE(contents(), "clean\n");
}

TEST_F(WorkingCopyLockTest, AFolderThatCannotBeMadeIsReported) {
  std::ofstream(root_ + "/file") << "x";  // a regular file where the folder should be
  std::string error;
  EXPECT_FALSE(WorkingCopyLock::acquire(root_ + "/file/caches", &error));
  EXPECT_NE(error.find(root_ + "/file/caches"), std::string::npos) << error;
}

TEST_F(WorkingCopyLockTest, DefaultsToTheCachesFolder) {
  setenv("XDG_CACHE_HOME", root_.c_str(), 1);
  auto lock = WorkingCopyLock::acquire();
  unsetenv("XDG_CACHE_HOME");
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->path(), root_ + "/quellane/working-copy.lock");
}

}  // namespace
