// The start in huge pages: the tunable a start adds to glibc's, and a small program started through it as the
// program starts (restarted at most once, under its own name, its children given the user's environment).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/HugePageStart.h"
#include "tests/app/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(HugePageStartTest, TheTunableIsAddedOnceAndAValueAlreadySetStays) {
  const struct {
    const char* current;
    const char* expected;
  } cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
      // Set already (the start after the program started itself again, or the user's choice): no change.
      {"glibc.malloc.hugetlb=1", ""},
      {"glibc.malloc.hugetlb=0", ""},
      {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", ""},
      // Another tunable whose name begins alike is not this one.
      {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::TunablesWithHugePages(c.current), c.expected) << (c.current ? c.current : "(unset)");
  }
}

class HugePageRestartTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testsupport::makeTempFolder("huge-page-start-XXXXXX"); }
  void TearDown() override { testsupport::removeTree(folder_); }

  // The probe's log after a run of program with args (the log's path added last) and env: "" and a failure
  // when it does not end in time (a start that loops never does).
  std::string Run(const std::string& name, const std::string& program, std::vector<std::string> args,
                  const std::map<std::string, std::string>& env) {
    const std::string log = folder_ + "/" + name + ".log";
    args.push_back(log);
    apptest::ChildProcess child;
    EXPECT_TRUE(child.start(program, args, env, folder_ + "/" + name)) << name;
    if (!child.waitForEnd(60)) {
      ADD_FAILURE() << name << " did not end: " << testsupport::readFile(log).substr(0, 2000);
      return "";
    }
    EXPECT_EQ(0, child.exitCode()) << name << ": " << child.err();
    return testsupport::readFile(log);
  }

  std::string folder_;
};

TEST_F(HugePageRestartTest, AStartIsRestartedOnceUnderItsOwnNameAndItsChildrenSeeTheUsersEnvironment) {
  const std::string probe = HUGE_PAGE_PROBE;
  const std::string link = folder_ + "/qlprobe";
  ASSERT_EQ(0, symlink(probe.c_str(), link.c_str()));
  const std::string probeName = std::filesystem::path(probe).filename().string().substr(0, 15);
  const std::string mark = app::kStartedAgainVariable;
  const struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string log;
  } cases[] = {
      {"plain", probe, {}, {{"GLIBC_TUNABLES", ""}, {mark, ""}},
       "start -\nstart glibc.malloc.hugetlb=1\nran " + probeName + " " + probeName + " - -\n"},
      {"user's tunables", probe, {}, {{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2"}, {mark, ""}},
       "start glibc.malloc.arena_max=2\nstart glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1\nran " + probeName +
           " " + probeName + " glibc.malloc.arena_max=2 -\n"},
      // Reached through a link of another name: the process keeps the name it was started under.
      {"link", link, {}, {{"GLIBC_TUNABLES", ""}, {mark, ""}},
       "start -\nstart glibc.malloc.hugetlb=1\nran qlprobe qlprobe - -\n"},
      {"tunable preset", probe, {}, {{"GLIBC_TUNABLES", "glibc.malloc.hugetlb=0"}, {mark, ""}},
       "start glibc.malloc.hugetlb=0\nran " + probeName + " " + probeName + " glibc.malloc.hugetlb=0 -\n"},
      {"mark set", probe, {}, {{"GLIBC_TUNABLES", ""}, {mark, probeName + "/-"}},
       "start -\nran " + probeName + " " + probeName + " - -\n"},
      // /proc/self/exe is the loader, which would take the next argument for the program: no restart.
      {"through the loader", "/lib64/ld-linux-x86-64.so.2", {probe}, {{"GLIBC_TUNABLES", ""}, {mark, ""}}, ""},
  };
  for (const Case& c : cases) {
    const std::string log = Run(c.name, c.program, c.args, c.env);
    if (c.log.empty()) {
      EXPECT_EQ(0u, log.find("start -\nran ")) << c.name << ": " << log;
      EXPECT_EQ(std::string::npos, log.find("start", 1)) << c.name << ": " << log;
    } else {
      EXPECT_EQ(c.log, log) << c.name;
    }
  }
}

// glibc ignores tunables in a secure start (file capabilities, setuid): the restart would find its tunable
// missing again. A copy of the probe with a file capability, run by a user it gives a capability to, starts once.
TEST_F(HugePageRestartTest, ASecureStartIsNotRestarted) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file a capability needs root";
  // A folder every user can reach and write: the probe runs as nobody, for whom the capability is new.
  std::string open = "/tmp/huge-page-secure-XXXXXX";
  ASSERT_TRUE(mkdtemp(open.data()));
  chmod(open.c_str(), 0777);
  const std::string copy = open + "/capprobe";
  std::filesystem::copy_file(HUGE_PAGE_PROBE, copy);
  chmod(copy.c_str(), 0755);
  ASSERT_EQ(0, system(("setcap cap_sys_nice+ep '" + copy + "'").c_str()));
  const std::string log = open + "/capprobe.log";
  apptest::ChildProcess child;
  ASSERT_TRUE(child.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", copy, log},
                          {{"GLIBC_TUNABLES", ""}, {app::kStartedAgainVariable, ""}}, folder_ + "/capprobe"));
  const bool ended = child.waitForEnd(60);
  EXPECT_TRUE(ended) << "the secure start did not end";
  EXPECT_EQ(0, child.exitCode()) << child.err();
  EXPECT_EQ("start -\nran capprobe capprobe - -\n", testsupport::readFile(log).substr(0, 2000));
  testsupport::removeTree(open);
}

}  // namespace
