/*
 * Helpers for finding resources, reading, copying and removing files, sleeping, and decoding
 * UTF-8. They share no state and report failure through their results, an empty string or -1,
 * except removal, which stays silent. Copying builds the new file under a temporary name and
 * renames it last.
 */
#include "document/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "kits/appkit/Folders.h"
#include "kits/fileio/RegularFile.h"

// UTF8toWchar stores one code point per wchar_t; a 16-bit type would cut off those above U+FFFF.
static_assert(sizeof(wchar_t) == 4, "wide strings hold UTF-32 code units");

// Splits at the last dot, so "a.b.png" becomes name "a.b" and type "png".
std::string getFullPathForResource(const char* nameWithExtension) {
  if (!nameWithExtension) return std::string();
  const char* dot = std::strrchr(nameWithExtension, '.');
  if (!dot) return std::string();
  std::string name(nameWithExtension, static_cast<size_t>(dot - nameWithExtension));
  return getFullPathForResource(name.c_str(), dot + 1);
}

std::string getFullPathForResource(const char* name, const char* type) {
  if (!name || !*name) return std::string();
  return appkit::resourcePath(name, type ? type : "");
}

std::string getContentOfFile(const std::string& path) {
  FILE* file = fileio::fopenRegularFile(path.c_str(), "rb");
  if (!file) return std::string();
  std::string content;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  std::fclose(file);
  return content;
}

namespace {

// write may accept fewer bytes than asked, so the loop advances by what was taken and retries when
// a signal interrupts it.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

int CopyFile(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) return -1;
  int source = fileio::openRegularFile(from);
  if (source < 0) return -1;
  struct stat info;
  if (fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(source);
    return -1;
  }
  std::filesystem::path target(to);
  // The temporary sits in the target's own folder because rename cannot cross file systems; a bare
  // file name has no parent, hence ".".
  std::string pattern = (target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path()) /
                        ("." + target.filename().string() + ".copy-XXXXXX");
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int dest = mkstemp(temp.data());
  if (dest < 0) {
    close(source);
    return -1;
  }
  // mkstemp creates the file for its owner alone, so the source's permission bits are applied
  // here.
  bool ok = fchmod(dest, info.st_mode & 0777) == 0;
  std::vector<char> buffer(1 << 16);
  while (ok) {
    ssize_t got = read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    ok = WriteAll(dest, buffer.data(), static_cast<size_t>(got));
  }
  // Flushed before the rename, so the target name does not come to stand for data not yet on disk.
  // On the next line close comes first in the condition so that it runs even after a failure.
  ok = ok && fsync(dest) == 0;
  ok = close(dest) == 0 && ok;
  close(source);
  if (ok) ok = rename(temp.data(), to) == 0;
  if (!ok) {
    unlink(temp.data());
    std::fprintf(stderr, "cannot copy %s to %s: %s\n", from, to, std::strerror(errno));
    return -1;
  }
  return 0;
}

void RemoveFile(const char* path) {
  if (!path || !*path) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void MySleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::wstring UTF8toWchar(const char* utf8) {
  std::wstring out;
  if (!utf8) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    unsigned int c = *p;
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(L'\xFFFD');
      ++p;
      continue;
    }
    unsigned int code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    int i = 1;
    for (; i <= extra; ++i) {
      // The terminating zero is no continuation byte, so a sequence cut short by the end of the
      // text stops here and nothing beyond is read.
      if ((p[i] & 0xC0) != 0x80) break;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Truncated, overlong, surrogate or out-of-range sequences are replaced; the scan resumes after the lead.
    const unsigned int smallest[] = {0, 0x80, 0x800, 0x10000};
    if (i <= extra || code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out.push_back(L'\xFFFD');
      // A broken sequence is skipped up to the byte that broke it: E2 82 41 gives one U+FFFD, then
      // "A". A complete but forbidden one advances a single byte, so C0 80 gives two.
      p += i <= extra ? i : 1;
      continue;
    }
    out.push_back(static_cast<wchar_t>(code));
    p += extra + 1;
  }
  return out;
}
