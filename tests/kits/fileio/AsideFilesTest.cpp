#include "kits/fileio/AsideFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The next name put aside is always free and always the newest: several in one second, a clock set back, and
// a file of exactly the program's form that is not one of its own (the user's, or one that appeared meanwhile)
// are never renamed over.
TEST(AsideFiles, TheNextNameIsFreeAndTheNewest) {
  struct Case {
    const char* name;
    std::vector<const char*> there;  // suffixes after "<path>.kept-"
    long long now;
    const char* expected;
  };
  const Case cases[] = {
      {"none yet", {}, 2000, "2000"},
      {"an older one", {"1999"}, 2000, "2000"},
      {"one of the same second", {"2000"}, 2000, "2000-2"},
      {"several of the same second", {"2000", "2000-2", "2000-3"}, 2000, "2000-4"},
      {"the clock set back", {"2005"}, 2000, "2005-2"},
      {"the user's look-alikes do not count", {"2000 (copy)", "2000.bak", "3000x"}, 2000, "2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char pattern[] = "/tmp/quellane-aside-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern, path = dir + "/doc.recovery";
    for (const char* suffix : c.there) std::ofstream(path + ".kept-" + suffix) << suffix;
    const std::string next = fileio::nextAsideName(path, ".kept-", c.now);
    EXPECT_EQ(path + ".kept-" + c.expected, next);
    EXPECT_FALSE(Exists(next));
    std::ofstream(next) << "new";
    EXPECT_EQ(next, fileio::asideFiles(path, ".kept-").front().path);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
}

}  // namespace
