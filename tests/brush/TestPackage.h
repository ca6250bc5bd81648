/*
 * Builds a zip archive from in-memory entries. Each text is deflated here, encrypted if its entry
 * asks for it, and handed to minizip as finished bytes, so minizip neither compresses nor
 * encrypts. WriteTextFile writes a plain file beside such packages.
 */
#pragma once
// Writes small brush packages for tests: entries deflated and, when asked, encrypted with a key.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include "brush/ZipCrypto.h"

struct TestEntry {
  std::string name, text;
  bool encrypted;
};

// The key is used only for encrypted entries. After a failure the remaining writes are skipped,
// but the archive is still closed.
inline bool WriteTestPackage(const std::string& path, const std::vector<TestEntry>& entries, const char* key) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const TestEntry& entry : entries) {
    // Reserves room in front of the data for the encryption header; plain entries have none.
    std::vector<unsigned char> stored(entry.encrypted ? ZIP_CRYPT_HEADER_SIZE : 0);
    uLongf bound = compressBound(static_cast<uLong>(entry.text.size())) + 64;
    std::vector<unsigned char> deflated(bound);
    z_stream stream{};
    // Negative window bits give raw deflate without a zlib header, as zip entries require.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.text.data()));
    stream.avail_in = static_cast<uInt>(entry.text.size());
    stream.next_out = deflated.data();
    stream.avail_out = static_cast<uInt>(deflated.size());
    deflate(&stream, Z_FINISH);
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    stored.insert(stored.end(), deflated.begin(), deflated.end());
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.text.data()),
                            static_cast<uInt>(entry.text.size()));
    if (entry.encrypted) {
      // Each entry starts from a fresh key state. The header must be made first, because it
      // advances the state that the data is then encrypted with.
      ZipCrypto crypto(key);
      ZipCryptHeader(crypto, static_cast<uint32_t>(crc), stored.data());
      crypto.encrypt(stored.data() + ZIP_CRYPT_HEADER_SIZE, stored.size() - ZIP_CRYPT_HEADER_SIZE);
    }
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    ok = ok && zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                    entry.encrypted ? 1 : 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, stored.data(), static_cast<unsigned>(stored.size())) == ZIP_OK;
    // In raw mode minizip never sees the text, so its uncompressed size and CRC are supplied here.
    ok = ok && zipCloseFileInZipRaw(zip, entry.text.size(), crc) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline bool WriteTextFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first so that the file is closed even after a short write.
  return std::fclose(file) == 0 && ok;
}
