#pragma once
// Large blocks of memory go back to the system when freed. glibc serves a block from its heap once its mmap
// threshold has risen above the block's size, and the threshold rises to the size of any mapped block freed
// (up to 32 MiB): after one view-sized texture or picture is freed, the next ones land in the heap, whose free
// space is not given back (a trim reaches only the main heap's top, and the GL driver's threads allocate in
// heaps of their own). Each change of the window's size then left the freed textures of the old size resident.

namespace app {

// The size from which a block is mapped on its own: a texture or picture of a window of any useful size is
// above it, the cells, glyphs and strings the program makes by the thousand below it.
constexpr int kLargeBlockBytes = 4 << 20;

// Called first in main, before any thread: fixes glibc's mmap threshold at kLargeBlockBytes (which also stops
// it rising). False when the allocator does not take it (another allocator, a checking tool's).
bool MapLargeBlocksOnTheirOwn();

}  // namespace app
