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
      {"leading zeros are not the program's", {"02005", "2000-02", "00"}, 2000, "2000"},
      // The name after the largest count a second has is the next second's, never a count the parser refuses.
      {"the largest count of a second", {"2000-999999999999999999"}, 2000, "2001"},
      {"the largest second", {"999999999999999999"}, 2000, "999999999999999999-2"},
      {"no name left after those kept", {"999999999999999999-999999999999999999"}, 2000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char pattern[] = "/tmp/quellane-aside-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern, path = dir + "/doc.recovery";
    for (const char* suffix : c.there) std::ofstream(path + ".kept-" + suffix) << suffix;
    const std::string next = fileio::nextAsideName(path, ".kept-", c.now);
    if (*c.expected == '\0') {
      EXPECT_EQ("", next);
    } else {
      EXPECT_EQ(path + ".kept-" + c.expected, next);
      EXPECT_FALSE(Exists(next));
      std::ofstream(next) << "new";
      // What is written is read back as the program's own, and as the newest.
      EXPECT_EQ(next, fileio::asideFiles(path, ".kept-").front().path);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
  }
}

}  // namespace
