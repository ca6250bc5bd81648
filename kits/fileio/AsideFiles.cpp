#include "kits/fileio/AsideFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fileio {

namespace {

// The largest number of a name: 18 digits, so that no number read can overflow.
constexpr long long kLargest = 999999999999999999LL;

// A number as std::to_string writes it, and nothing else: plain decimal digits without a sign, a space or a
// leading zero (000 and 01 are not the program's), at most kLargest.
bool ParseNumber(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 18 || (text[0] == '0' && text.size() > 1)) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// The name after file's in the order of asideFiles; false when there is none the parser would read back.
bool Advance(AsideFile* file) {
  if (file->n < kLargest) {
    ++file->n;
  } else if (file->seconds < kLargest) {
    ++file->seconds;
    file->n = 1;
  } else {
    return false;
  }
  return true;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

bool parseAsideName(const std::string& name, const std::string& base, const std::string& marker, AsideFile* file) {
  const std::string prefix = base + marker;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  const size_t dash = rest.find('-');
  long long seconds = 0, n = 1;
  if (!ParseNumber(rest.substr(0, dash), &seconds)) return false;
  if (dash != std::string::npos && (!ParseNumber(rest.substr(dash + 1), &n) || n < 2)) return false;
  file->seconds = seconds;
  file->n = n;
  return true;
}

std::vector<AsideFile> asideFiles(const std::string& path, const std::string& marker) {
  const std::filesystem::path place(path);
  const std::string base = place.filename().string();
  const std::filesystem::path folder = place.has_parent_path() ? place.parent_path() : std::filesystem::path(".");
  std::vector<AsideFile> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    AsideFile file;
    if (!parseAsideName(it->path().filename().string(), base, marker, &file)) continue;
    file.path = it->path().string();
    found.push_back(file);
  }
  std::sort(found.begin(), found.end(), [](const AsideFile& a, const AsideFile& b) {
    return a.seconds != b.seconds ? a.seconds > b.seconds : a.n > b.n;
  });
  return found;
}

std::string nextAsideName(const std::string& path, const std::string& marker, long long now) {
  AsideFile next;
  next.seconds = std::min(std::max(now, 0LL), kLargest);
  const std::vector<AsideFile> before = asideFiles(path, marker);
  if (!before.empty() && before[0].seconds >= next.seconds) {
    next = before[0];
    if (!Advance(&next)) return "";
  }
  // A file of the user's (or one that appeared meanwhile) is never renamed over.
  for (;;) {
    std::string name = path + marker + std::to_string(next.seconds);
    if (next.n > 1) name += "-" + std::to_string(next.n);
    if (!Exists(name)) return name;
    if (!Advance(&next)) return "";
  }
}

void pruneAsideFiles(const std::string& path, const std::string& marker, int keep) {
  const std::vector<AsideFile> files = asideFiles(path, marker);
  for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < files.size(); ++i) {
    std::remove(files[i].path.c_str());
    // A journal left without its file would be taken for another file's.
    std::remove((files[i].path + "-journal").c_str());
  }
}

}  // namespace fileio
