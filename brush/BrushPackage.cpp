/*
 * Keeps one open archive and its key as shared state and loads brushes from archive entries.
 * BrushPackageOpen replaces both together; LoadBrushSettingFromPackage does not read that state
 * but gets handle and key from its caller. It finds the entry, checks its claimed size, reads it
 * whole into memory by the plain or the encrypted route and passes the text to ParseBrushText. The
 * minizip handle remembers a current entry, so locating, querying and reading must follow one
 * another on the same handle.
 */
#include "brush/BrushPackage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "brush/Brush.h"
#include "brush/BrushFile.h"
#include "brush/BrushLog.h"
#include "brush/ZipCrypto.h"
#include "kits/fileio/RegularFile.h"

namespace {
// The process-wide package and its key; only the main thread opens, reads and closes them.
unzFile s_ufBrushPackage = nullptr;
std::string s_packageKey;

// Brush files are a few hundred bytes; an entry claiming more than this is damaged.
constexpr unsigned long kMaxEntrySize = 1ul << 20;
constexpr size_t kMaxKeyLength = 256;
// In unzLocateFile 2 ignores case, 1 respects it and 0 takes the platform's default.
constexpr int kCaseInsensitive = 2;

void forgetKey() {
  // Overwrite the key before the string lets go of its memory.
  std::fill(s_packageKey.begin(), s_packageKey.end(), '\0');
  s_packageKey.clear();
}

// An unencrypted entry: minizip inflates it and checks its CRC when it is closed after the last byte.
bool readPlainEntry(unzFile package, unsigned long size, char* data) {
  if (unzOpenCurrentFile(package) != UNZ_OK) return false;
  unsigned long total = 0;
  while (total < size) {
    // One call may return less than asked; 0 is the end of the data and a negative count an error,
    // and both leave total short.
    int n = unzReadCurrentFile(package, data + total, static_cast<unsigned>(size - total));
    if (n <= 0) break;
    total += static_cast<unsigned long>(n);
  }
  const int closed = unzCloseCurrentFile(package);
  return total == size && closed == UNZ_OK;
}

// An encrypted entry: its raw bytes from minizip, decrypted here, inflated (or stored) and checked against
// its CRC. The key is used for nothing else.
bool readEncryptedEntry(unzFile package, const unz_file_info& info, const char* key, char* data) {
  // The lower bound keeps bodySize from wrapping below zero; the upper one limits the allocation
  // and leaves room for data that grows a little when deflated.
  if (info.compressed_size < ZIP_CRYPT_HEADER_SIZE || info.compressed_size > kMaxEntrySize + 1024) return false;
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return false;
  int method = 0, level = 0;
  // The final 1 asks for raw bytes: minizip neither inflates them nor checks the CRC, so both are
  // done below.
  if (unzOpenCurrentFile2(package, &method, &level, 1) != UNZ_OK) return false;
  std::vector<unsigned char> raw(info.compressed_size);
  unsigned long total = 0;
  while (total < raw.size()) {
    int n = unzReadCurrentFile(package, raw.data() + total, static_cast<unsigned>(raw.size() - total));
    if (n <= 0) break;
    total += static_cast<unsigned long>(n);
  }
  unzCloseCurrentFile(package);
  if (total != raw.size()) return false;

  ZipCrypto crypto(key);
  // The cipher's state moves on with every byte, so the header has to go through crypto before the
  // body does.
  if (!ZipCryptCheckHeader(crypto, static_cast<uint32_t>(info.crc), raw.data())) return false;
  unsigned char* body = raw.data() + ZIP_CRYPT_HEADER_SIZE;
  const size_t bodySize = raw.size() - ZIP_CRYPT_HEADER_SIZE;
  crypto.decrypt(body, bodySize);

  const unsigned long size = info.uncompressed_size;
  if (info.compression_method == 0) {
    if (bodySize != size) return false;
    std::memcpy(data, body, size);
  } else {
    z_stream stream{};
    // Negative window bits select a bare deflate stream, as ZIP entries carry no zlib header.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = body;
    stream.avail_in = static_cast<uInt>(bodySize);
    // One spare byte of room shows an entry that inflates to more than it claims.
    std::vector<unsigned char> out(size + 1);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const unsigned long produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != size) return false;
    std::memcpy(data, out.data(), size);
  }
  return crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)) == info.crc;
}

void readKeyFile(const char* packagePath) {
  char keyPath[4096];
  BrushPackageKeyPath(packagePath, keyPath, sizeof keyPath);
  FILE* file = fileio::fopenRegularFile(keyPath, "rb");
  if (!file) return;
  // One byte more than the longest key is read: 256 characters and a line feed fit and are
  // trimmed, while 257 characters stay 257 and are refused.
  char buffer[kMaxKeyLength + 2] = {};
  size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) --length;
  if (length > kMaxKeyLength) {
    DW_Log("the brush package key file %s is too long; ignored", keyPath);
  } else {
    s_packageKey.assign(buffer, length);
  }
  std::memset(buffer, 0, sizeof buffer);
}
}  // namespace

void BrushPackageKeyPath(const char* packagePath, char* keyPath, size_t capacity) {
  std::string path = packagePath;
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // Only a dot in the last path component starts an extension: "a.b/brush" and "a.b/brush.dat"
  // both become "a.b/brush.key".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  path += ".key";
  std::snprintf(keyPath, capacity, "%s", path.c_str());
}

int BrushPackageOpen(const char* path) {
  // A package that cannot be opened leaves the one already open in place.
  unzFile package = fileio::isRegularFile(path) ? unzOpen(path) : nullptr;
  if (!package) {
    DW_Log("cannot open the brush package %s", path);
    return -1;
  }
  // Closing comes first because it clears both the handle and the key; done after the assignment
  // it would close the new package.
  BrushPackageClose();
  s_ufBrushPackage = package;
  readKeyFile(path);
  return 0;
}

// Handles from BrushPackageHandle and pointers from BrushPackageKey must not be used after this.
// The key is wiped even when no package is open.
void BrushPackageClose() {
  if (s_ufBrushPackage) {
    unzClose(s_ufBrushPackage);
    s_ufBrushPackage = nullptr;
  }
  forgetKey();
}

unzFile BrushPackageHandle() { return s_ufBrushPackage; }

const char* BrushPackageKey() { return s_packageKey.empty() ? nullptr : s_packageKey.c_str(); }

int LoadBrushSettingFromPackage(unzFile package, char* entry, size_t capacity, const char* key, Brush* brush) {
  if (!package) {
    DW_Log("no brush package is open; cannot load %s", entry);
    return -1;
  }
  if (unzLocateFile(package, entry, kCaseInsensitive) != UNZ_OK) {
    DW_Log("the brush package has no entry %s", entry);
    return -1;
  }
  unz_file_info info;
  char name[256];
  if (unzGetCurrentFileInfo(package, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
    DW_Log("cannot read the directory record of brush package entry %s", entry);
    return -1;
  }
  std::snprintf(entry, capacity, "%s", name);
  if (info.uncompressed_size > kMaxEntrySize) {
    DW_Log("brush package entry %s claims %lu bytes; refused", entry, info.uncompressed_size);
    return -1;
  }
  // Bit 0 of a ZIP entry's flags marks it as encrypted.
  const bool encrypted = (info.flag & 1) != 0;
  if (encrypted && (!key || !*key)) {
    DW_Log("brush package entry %s is encrypted and no package key was found beside the package", entry);
    return -1;
  }
  const unsigned long size = info.uncompressed_size;
  std::vector<char> data(size + 1, '\0');
  const bool read = encrypted ? readEncryptedEntry(package, info, key, data.data())
                              : readPlainEntry(package, size, data.data());
  if (!read) {
    DW_Log("cannot read brush package entry %s: it is damaged or the package key does not match", entry);
    return -1;
  }
  data[size] = '\0';
  // On failure the lines before the over-long one have already changed the brush; its name is not
  // replaced.
  if (ParseBrushText(data.data(), brush) != 0) {
    DW_Log("brush package entry %s is refused", entry);
    return -1;
  }
  brush->set_name(entry);
  return 0;
}
