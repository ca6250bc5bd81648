#pragma once
// The program's memory for large blocks in huge pages. A software GL (llvmpipe) keeps each 2048 x 2048 texture
// in 16 MB it takes from malloc, and a photo's buffers are as large: touched first in 4 KB pages, each one a
// page fault, that costs tens of milliseconds a texture (~20 us a fault in a virtual machine), which is most
// of the time from the start to the photo on screen. glibc backs its large blocks with transparent huge pages
// when its tunable glibc.malloc.hugetlb is 1, and reads tunables only when a program starts: the program
// starts itself again, once, with the tunable set.

#include <string>

namespace app {

// GLIBC_TUNABLES with glibc.malloc.hugetlb=1 added to `current` (null or empty: none set), or "" when nothing
// is to change: the tunable is already set, to any value (a user's choice stays).
std::string TunablesWithHugePages(const char* current);

// The variable that marks the program started again: it holds the name and the GLIBC_TUNABLES (or none) the
// first start had. A start that finds it set never starts again.
constexpr const char* kStartedAgainVariable = "QUELLANE_STARTED_AGAIN";

// Called first in main, before any thread. In the first start: starts this program again (same process, same
// arguments, argv[0] kept) with the tunable added, unless it is set already, the start is secure (setuid, file
// capabilities: glibc drops tunables there), the process is traced (a debugger), or /proc/self/exe is not the
// program (run through the dynamic loader or a checking tool); when it does not, or cannot, the start goes on
// in small pages with nothing changed. In the start that follows: gives the process its first name again and
// GLIBC_TUNABLES the user's value (or none), glibc having read it, so the processes it starts inherit nothing
// of it.
void StartWithHugePages(char** argv);

}  // namespace app
