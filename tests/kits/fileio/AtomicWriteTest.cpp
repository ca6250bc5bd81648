/*
 * Exercises writeFileAtomically on real files in a temporary directory that SetUp makes afresh and
 * TearDown removes for each test. Each test writes through the fixture's helper, then reads the
 * file back and compares the directory's whole listing. That listing is what shows a forgotten
 * temporary file, which the contents alone would not. The failing write runs in a forked child,
 * and its outcome comes back as an exit status.
 */
#include "kits/fileio/AtomicWrite.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace {

class AtomicWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quellane-atomic-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
    return names;
  }

  static bool write(const std::string& file, const std::string& text, std::string* error = nullptr) {
    return fileio::writeFileAtomically(file, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error);
  }

  std::string dir_;
};

TEST_F(AtomicWriteTest, CreatesAndReplacesKeepingThePermissions) {
  const std::string file = path("photo.png");
  ASSERT_TRUE(write(file, "first"));
  EXPECT_EQ(read(file), "first");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(write(file, "second, longer"));
  EXPECT_EQ(read(file), "second, longer");
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask 07777 drops the file-type bits of st_mode and leaves the permissions to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_TRUE(write(file, ""));
  EXPECT_EQ(read(file), "");
  EXPECT_EQ(entries(), std::set<std::string>{"photo.png"});
}

TEST_F(AtomicWriteTest, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  const std::string file = path("photo.png");
  ASSERT_TRUE(write(file, "old contents"));
  // The file-size limit makes the write itself fail part-way (in a child: the limit is per process).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Four bytes are fewer than the 28 of the new text, and with SIGXFSZ ignored the write gets an
    // error back instead of the signal ending the child.
    struct rlimit limit = {4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    // Expectations failing in the child would not reach the parent's results, so the verdict is
    // the exit status: 0 if the write failed and its message names the file.
    const bool ok = write(file, "new contents that do not fit", &error);
    ::_exit(!ok && error.find("photo.png") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal must fail
  // here first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(file), "old contents");
  EXPECT_EQ(entries(), std::set<std::string>{"photo.png"});
}

TEST_F(AtomicWriteTest, RefusesPathsThatCannotHoldTheFile) {
  ASSERT_TRUE(write(path("plain"), "x"));
  ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
  // In turn: a parent that is a plain file, a target that is a directory, a parent that does not
  // exist, and an empty path.
  for (const std::string& bad : {path("plain/inside.png"), path("folder"), path("missing/a.png"), std::string()}) {
    std::string error;
    EXPECT_FALSE(write(bad, "data", &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_EQ(read(path("plain")), "x");
  EXPECT_EQ(entries(), (std::set<std::string>{"folder", "plain"}));
}

}  // namespace
