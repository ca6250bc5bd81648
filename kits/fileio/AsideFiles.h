#pragma once
// Files the program renames out of a path's way rather than deleting them (work it could not use, kept for the
// user): "<path><marker><seconds>" or "<path><marker><seconds>-<n>", n counting files put aside in one second.
// Only names exactly of this form are the program's own; a user's copy beside them ("… (copy)", "….bak") is
// never counted, never renamed over and never pruned.

#include <string>
#include <vector>

namespace fileio {

struct AsideFile {
  long long seconds = 0;
  long long n = 1;
  std::string path;
};

// True when name (a file name, no folder) is "<base><marker><seconds>[-<n>]" with numbers exactly as
// nextAsideName writes them (plain decimal, no leading zero, at most 18 digits) and n of 2 or more; seconds and
// n are filled then.
bool parseAsideName(const std::string& name, const std::string& base, const std::string& marker, AsideFile* file);

// The files put aside from path with this marker, newest first.
std::vector<AsideFile> asideFiles(const std::string& path, const std::string& marker);

// A free name for the next file put aside from path at the time now (seconds): it sorts after every one kept
// (several in one second, or a clock set back), so pruning never takes the file just put aside. Empty when no
// name of the form sorts after those kept (numbers of 18 nines): a rename to it fails, and nothing is pruned.
std::string nextAsideName(const std::string& path, const std::string& marker, long long now);

// Deletes all but the newest keep files put aside from path (each with its journal).
void pruneAsideFiles(const std::string& path, const std::string& marker, int keep);

}  // namespace fileio
