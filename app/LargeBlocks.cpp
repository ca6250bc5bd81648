/*
 * Fixes the size from which malloc uses mmap.
 */
#include "app/LargeBlocks.h"

#include <malloc.h>

namespace app {

// Setting this also stops glibc adjusting the threshold itself.
bool MapLargeBlocksOnTheirOwn() { return mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes) == 1; }

}  // namespace app
