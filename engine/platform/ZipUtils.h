#pragma once
// Inflating resources: zlib or gzip streams in memory, gzip files, CCZ files (a 16-byte header and a zlib
// stream), and entries of zip archives.

#include <string>

namespace stage2d {

// The CCZ header, all fields big-endian on disk.
struct CCZHeader {
  unsigned char sig[4];        // 'C', 'C', 'Z', '!'
  unsigned short compression_type;  // 0: zlib
  unsigned short version;           // 0, 1 or 2
  unsigned int reserved;
  unsigned int len;                 // uncompressed length
};
static_assert(sizeof(CCZHeader) == 16, "the CCZ header is 16 bytes");

class ZipUtils {
 public:
  // Largest output any of these functions produces; bigger claims are refused.
  static constexpr unsigned long kMaxInflatedLength = 256ul << 20;

  // The inflated length, or 0 on failure (then *out is null). *out is an array the caller frees (delete[]).
  static int ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);
  static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int outLengthHint);
  // The zlib result (0 on success); a stream that ends early fails with Z_DATA_ERROR.
  static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                     unsigned int* outLength, unsigned int outLengthHint);
  // The inflated length, or -1; *out is a malloc block the caller frees.
  static int ccInflateGZipFile(const char* filename, unsigned char** out);
  // The uncompressed length from the header, or -1; *out is a malloc block the caller frees.
  static int ccInflateCCZFile(const char* filename, unsigned char** out);
};

class ZipFilePrivate;

// Read access to the entries of a zip archive, optionally only those whose names begin with a filter.
class ZipFile {
 public:
  ZipFile(const std::string& zipFile, const std::string& filter = std::string());
  virtual ~ZipFile();
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;

  bool setFilter(const std::string& filter);
  bool fileExists(const std::string& fileName) const;
  // The entry's bytes (delete[]), or null; every byte must arrive and the entry must pass its CRC check.
  unsigned char* getFileData(const std::string& fileName, unsigned long* pSize);

 private:
  ZipFilePrivate* m_data;
};

}  // namespace stage2d
