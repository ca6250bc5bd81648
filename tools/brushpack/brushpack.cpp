// Packs brush files into the brush package: a ZIP archive whose entries are deflated and encrypted
// (traditional PKWARE encryption) with the package key. minizip only stores the prepared bytes (raw mode):
// the system's minizip writes an encryption that other ZIP tools reject. The key is read from a file, never from the command line, so it shows in
// no process list and no build log.
//
//   brushpack --key-file <file> --output <package> <brush file>...
//
// Each entry is named after its file's base name. The package is written beside the output and renamed into
// place, so a failed run never leaves a half-written package.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <zip.h>
#include <zlib.h>

#include "brush/ZipCrypto.h"

namespace {

bool readFile(const std::string& path, std::vector<char>& data) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + n);
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool addEntry(zipFile zip, const std::string& path, const std::string& key) {
  std::vector<char> data;
  if (!readFile(path, data)) {
    std::fprintf(stderr, "brushpack: cannot read %s\n", path.c_str());
    return false;
  }
  // Raw deflate, then the encryption header and the encrypted stream.
  std::vector<unsigned char> stored(ZIP_CRYPT_HEADER_SIZE);
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  stream.next_in = reinterpret_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  int result;
  do {
    unsigned char chunk[4096];
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    result = deflate(&stream, Z_FINISH);
    stored.insert(stored.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  } while (result == Z_OK);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return false;

  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uInt>(data.size()));
  ZipCrypto crypto(key.c_str());
  ZipCryptHeader(crypto, static_cast<uint32_t>(crc), stored.data());
  crypto.encrypt(stored.data() + ZIP_CRYPT_HEADER_SIZE, stored.size() - ZIP_CRYPT_HEADER_SIZE);

  zip_fileinfo info;
  std::memset(&info, 0, sizeof info);
  // A fixed date keeps the package the same from build to build (apart from the random encryption header).
  info.tmz_date.tm_year = 2024;
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_mday = 1;
  const std::string name = baseName(path);
  const uLong encryptedFlag = 1;
  if (zipOpenNewFileInZip4(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                           Z_BEST_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                           encryptedFlag) != ZIP_OK) {
    std::fprintf(stderr, "brushpack: cannot add %s\n", name.c_str());
    return false;
  }
  bool ok = zipWriteInFileInZip(zip, stored.data(), static_cast<unsigned>(stored.size())) == ZIP_OK;
  ok = zipCloseFileInZipRaw(zip, data.size(), crc) == ZIP_OK && ok;
  if (!ok) std::fprintf(stderr, "brushpack: cannot write %s\n", name.c_str());
  return ok;
}

int usage() {
  std::fprintf(stderr, "usage: brushpack --key-file <file> --output <package> <brush file>...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keyFile, output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key-file") == 0 && i + 1 < argc)
      keyFile = argv[++i];
    else if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc)
      output = argv[++i];
    else if (argv[i][0] == '-')
      return usage();
    else
      inputs.push_back(argv[i]);
  }
  if (keyFile.empty() || output.empty() || inputs.empty()) return usage();

  std::vector<char> keyData;
  if (!readFile(keyFile, keyData)) {
    std::fprintf(stderr, "brushpack: cannot read the key file %s\n", keyFile.c_str());
    return 1;
  }
  std::string key(keyData.begin(), keyData.end());
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  if (key.empty()) {
    std::fprintf(stderr, "brushpack: the key file %s is empty\n", keyFile.c_str());
    return 1;
  }

  const std::string temporary = output + ".part";
  zipFile zip = zipOpen(temporary.c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    std::fprintf(stderr, "brushpack: cannot create %s\n", temporary.c_str());
    return 1;
  }
  bool ok = true;
  for (const std::string& input : inputs) ok = ok && addEntry(zip, input, key);
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  std::fill(key.begin(), key.end(), '\0');
  if (!ok || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "brushpack: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
