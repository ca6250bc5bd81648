#pragma once
// The program's memory for large blocks in huge pages. A software GL (llvmpipe) keeps each 2048 x 2048 texture
// in 16 MB it takes from malloc, and a photo's buffers are as large: touched first in 4 KB pages, each one a
// page fault, that costs tens of milliseconds a texture (~20 us a fault in a virtual machine), which is most
// of the time from the start to the photo on screen. glibc backs its large blocks with transparent huge pages
// when its tunable glibc.malloc.hugetlb is 1, and reads tunables only when a program starts.

#include <string>

namespace app {

// GLIBC_TUNABLES with glibc.malloc.hugetlb=1 added to `current` (null or empty: none set), or "" when nothing
// is to change: the tunable is already set, to any value (a user's choice stays).
std::string TunablesWithHugePages(const char* current);

// Called first in main: starts this program again, same process and arguments, with the tunable set, unless
// it is set already; returns (and the start goes on without it) when the program cannot be started again.
void StartWithHugePages(char** argv);

}  // namespace app
