// The tunable a start adds to glibc's: added beside the user's, never over a value already set.
#include <gtest/gtest.h>

#include "app/HugePageStart.h"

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
