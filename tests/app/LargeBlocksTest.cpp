// Large blocks are mapped on their own, so that freeing one gives its memory back, however large the blocks
// freed before it were.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include "app/LargeBlocks.h"

namespace {

size_t MappedBlocks() { return mallinfo2().hblks; }

TEST(LargeBlocksTest, BlocksFromTheThresholdUpAreMappedAfterALargerOneWasFreed) {
  if (!app::MapLargeBlocksOnTheirOwn()) GTEST_SKIP() << "the allocator is not glibc's";
  // Freeing a mapped block of 24 MiB raises glibc's own threshold to 24 MiB (volatile: the pair is not left out).
  void* volatile larger = std::malloc(24 << 20);
  std::free(larger);
  const struct {
    size_t bytes;
    bool mapped;
  } cases[] = {{app::kLargeBlockBytes, true},
               {8 << 20, true},  // a 1920 x 1080 texture
               {16 << 20, true},
               {app::kLargeBlockBytes / 2, false}};
  for (const auto& c : cases) {
    const size_t before = MappedBlocks();
    void* volatile block = std::malloc(c.bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MappedBlocks(), before + (c.mapped ? 1 : 0)) << c.bytes << " bytes";
    std::free(block);
    EXPECT_EQ(MappedBlocks(), before) << c.bytes << " bytes";
  }
}

}  // namespace
