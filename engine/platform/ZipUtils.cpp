/*
 * Unpacks zlib, gzip and CCZ data into new heap buffers and reads entries out of zip archives.
 * Buffer growth and promised sizes are held against kMaxInflatedLength, so a damaged length cannot
 * ask for unlimited memory. The in-memory inflater and the zip reader allocate with new[], while
 * the gzip-file and CCZ routes use malloc, so the caller must free each result in the matching
 * way. ZipFile indexes entry names and positions first, and later reads jump to the stored
 * position instead of walking the archive.
 */
#include "engine/platform/ZipUtils.h"

#include <unzip.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "engine/platform/CCFileUtils.h"
#include "engine/platform/ZipEntryReader.h"
#include "kits/fileio/RegularFile.h"

namespace stage2d {

namespace {

constexpr unsigned int kDefaultHint = 256 * 1024;
constexpr unsigned int kGzipFirstRead = 512 * 1024;

// The bytes are widened to unsigned before shifting, so a top byte of 128 or more does not run
// into a sign bit. The bytes 0, 1, 0, 0 give 65536.
unsigned int readBigEndian32(const unsigned char* p) {
  return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

unsigned short readBigEndian16(const unsigned char* p) { return static_cast<unsigned short>((p[0] << 8) | p[1]); }

}  // namespace

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int* outLength, unsigned int outLengthHint) {
  if (!out) return Z_STREAM_ERROR;
  *out = nullptr;
  if (outLength) *outLength = 0;
  if (!in || inLength == 0) return Z_DATA_ERROR;
  // A hint of 0 must not reach the allocation: doubling an empty buffer would never enlarge it.
  unsigned long bufferSize = outLengthHint > 0 ? outLengthHint : kDefaultHint;
  if (bufferSize > kMaxInflatedLength) bufferSize = kMaxInflatedLength;
  unsigned char* buffer = new (std::nothrow) unsigned char[bufferSize];
  if (!buffer) return Z_MEM_ERROR;

  z_stream d_stream;
  // Zeroed allocator fields make zlib use its own default memory functions.
  memset(&d_stream, 0, sizeof d_stream);
  d_stream.next_in = in;
  d_stream.avail_in = inLength;
  d_stream.next_out = buffer;
  d_stream.avail_out = static_cast<uInt>(bufferSize);
  // 15 + 32: a zlib or a gzip header is recognised automatically. zlib's own macro passes the version and
  // stream size this program was built with.
  int err = inflateInit2(&d_stream, 15 + 32);
  if (err != Z_OK) {
    delete[] buffer;
    return err;
  }
  for (;;) {
    err = inflate(&d_stream, Z_NO_FLUSH);
    if (err == Z_STREAM_END) break;
    // The stream asks for a preset dictionary and there is none to give, so this counts as bad
    // data.
    if (err == Z_NEED_DICT) err = Z_DATA_ERROR;
    // Z_BUF_ERROR is not in this list: it only says that no progress was possible, and the room
    // left in the output then decides between failing and growing.
    if (err == Z_DATA_ERROR || err == Z_MEM_ERROR || err == Z_STREAM_ERROR) {
      inflateEnd(&d_stream);
      delete[] buffer;
      return err;
    }
    if (d_stream.avail_out > 0) {
      // Room left and no stream end: the input ran out before the stream ended.
      inflateEnd(&d_stream);
      delete[] buffer;
      return Z_DATA_ERROR;
    }
    // Output full: double the buffer, within the cap.
    if (bufferSize >= kMaxInflatedLength) {
      inflateEnd(&d_stream);
      delete[] buffer;
      return Z_MEM_ERROR;
    }
    unsigned long newSize = bufferSize * 2;
    if (newSize > kMaxInflatedLength) newSize = kMaxInflatedLength;
    unsigned char* bigger = new (std::nothrow) unsigned char[newSize];
    if (!bigger) {
      inflateEnd(&d_stream);
      delete[] buffer;
      return Z_MEM_ERROR;
    }
    // The output so far must be carried over, and next_out set again, because zlib still points
    // into the old buffer. Growing from 262144 to 524288 bytes, it goes on at offset 262144 with
    // 262144 bytes free.
    memcpy(bigger, buffer, bufferSize);
    delete[] buffer;
    buffer = bigger;
    d_stream.next_out = buffer + bufferSize;
    d_stream.avail_out = static_cast<uInt>(newSize - bufferSize);
    bufferSize = newSize;
  }
  // What was not used is taken off the capacity: 524288 bytes with 100000 free means 424288 were
  // written.
  if (outLength) *outLength = static_cast<unsigned int>(bufferSize - d_stream.avail_out);
  err = inflateEnd(&d_stream);
  if (err != Z_OK) {
    delete[] buffer;
    if (outLength) *outLength = 0;
    return err;
  }
  *out = buffer;
  return Z_OK;
}

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int outLengthHint) {
  // On failure the full form has already freed its buffer and set *out to null.
  unsigned int outLength = 0;
  const int err = ccInflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
  // A result of 0 also comes from a valid stream that holds no data; *out is null only on failure.
  return err == Z_OK ? static_cast<int>(outLength) : 0;
}

int ZipUtils::ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out) {
  return ccInflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

int ZipUtils::ccInflateGZipFile(const char* path, unsigned char** out) {
  if (!out) return -1;
  *out = nullptr;
  if (!path) return -1;
  const int fd = fileio::openRegularFile(path);
  if (fd < 0) return -1;
  gzFile in = gzdopen(fd, "rb");
  if (!in) {
    // Only a successful gzdopen takes over the descriptor, which gzclose then closes; here it
    // still has to be closed by hand.
    close(fd);
    return -1;
  }
  unsigned long total = kGzipFirstRead;
  unsigned int readLength = kGzipFirstRead;
  unsigned long offset = 0;
  unsigned char* buffer = static_cast<unsigned char*>(malloc(total));
  bool failed = buffer == nullptr;
  while (!failed) {
    int n = gzread(in, buffer + offset, readLength);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    offset += static_cast<unsigned long>(n);
    // A short read means the end of the data or an error; gzerror sorts that out after the loop.
    if (static_cast<unsigned int>(n) < readLength) break;
    // Full read: the next one is twice as long, placed right after.
    if (total + 2ul * readLength > kMaxInflatedLength) {
      failed = true;
      break;
    }
    // The reads so far were all full, so offset equals the old total and the added room fits the
    // next read exactly. The first read takes 512 KiB, the second 1024 KiB for a total of 1536
    // KiB, the third 2048 KiB for 3584 KiB.
    readLength *= 2;
    total += readLength;
    // The result goes into its own pointer because a failed realloc leaves the old block
    // allocated, and it is freed below.
    auto* grown = static_cast<unsigned char*>(realloc(buffer, total));
    if (!grown) {
      failed = true;
      break;
    }
    buffer = grown;
  }
  // A truncated or damaged file ends the reads early; gzerror tells it apart from a clean end.
  int errnum = Z_OK;
  if (!failed) {
    // This has to come before gzclose, which destroys the state that holds the error.
    gzerror(in, &errnum);
    if (errnum != Z_OK && errnum != Z_STREAM_END) failed = true;
  }
  gzclose(in);
  if (failed) {
    free(buffer);
    return -1;
  }
  *out = buffer;
  return static_cast<int>(offset);
}

int ZipUtils::ccInflateCCZFile(const char* path, unsigned char** out) {
  if (!out) return -1;
  *out = nullptr;
  if (!path) return -1;
  unsigned long fileLength = 0;
  unsigned char* compressed = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &fileLength);
  if (!compressed || fileLength == 0) {
    delete[] compressed;
    return -1;
  }
  // The header must be there before any field of it is read.
  if (fileLength < sizeof(CCZHeader)) {
    delete[] compressed;
    return -1;
  }
  const unsigned char* h = compressed;
  // The file must start with the mark CCZ!, hold 0 in the two bytes at offset 4 and at most 2 in
  // those at offset 6.
  if (h[0] != 'C' || h[1] != 'C' || h[2] != 'Z' || h[3] != '!' || readBigEndian16(h + 6) > 2 ||
      readBigEndian16(h + 4) != 0) {
    delete[] compressed;
    return -1;
  }
  const unsigned int len = readBigEndian32(h + 12);
  if (len == 0 || len > kMaxInflatedLength) {
    delete[] compressed;
    return -1;
  }
  auto* buffer = static_cast<unsigned char*>(malloc(len));
  if (!buffer) {
    delete[] compressed;
    return -1;
  }
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  uLongf destLen = len;
  int ret = uncompress(buffer, &destLen, compressed + sizeof(CCZHeader), fileLength - sizeof(CCZHeader));
  delete[] compressed;
  // The data must fill exactly what the header promised; less would hand back uninitialised bytes.
  if (ret != Z_OK || destLen != len) {
    free(buffer);
    return -1;
  }
  *out = buffer;
  return static_cast<int>(len);
}

// ---- ZipFile

struct ZipEntryInfo {
  unz_file_pos pos;
  uLong uncompressed_size;
};

// The open archive and its index, keyed by full entry name. The index holds only entries that
// passed the last filter.
class ZipFilePrivate {
 public:
  unzFile zipFile = nullptr;
  std::map<std::string, ZipEntryInfo> fileList;
};

ZipFile::ZipFile(const std::string& zipFile, const std::string& filter) : m_data(new ZipFilePrivate) {
  // When the archive cannot be opened the handle stays null and the index empty, so lookups find
  // nothing and reads return null.
  m_data->zipFile = fileio::isRegularFile(zipFile.c_str()) ? unzOpen(zipFile.c_str()) : nullptr;
  if (m_data->zipFile) setFilter(filter);
}

ZipFile::~ZipFile() {
  if (m_data && m_data->zipFile) unzClose(m_data->zipFile);
  delete m_data;
}

// Rebuilds the index from scratch by walking the whole archive. It answers true even when no entry
// matches; false means there is no open archive.
bool ZipFile::setFilter(const std::string& filter) {
  if (!m_data || !m_data->zipFile) return false;
  m_data->fileList.clear();
  char name[257];
  unz_file_info info;
  int err = unzGoToFirstFile(m_data->zipFile);
  while (err == UNZ_OK) {
    // One byte is held back for the terminator, because a name that fills the buffer is not
    // terminated by the library. Longer names are indexed by their first 256 bytes.
    if (unzGetCurrentFileInfo(m_data->zipFile, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) == UNZ_OK) {
      name[sizeof name - 1] = '\0';
      unz_file_pos pos;
      if (unzGetFilePos(m_data->zipFile, &pos) == UNZ_OK) {
        std::string entry = name;
        // The filter is a plain prefix: "a/" keeps "a/b.png" but not "c/a/b.png".
        if (filter.empty() || entry.compare(0, filter.size(), filter) == 0) {
          m_data->fileList[entry] = ZipEntryInfo{pos, info.uncompressed_size};
        }
      }
    }
    err = unzGoToNextFile(m_data->zipFile);
  }
  return true;
}

bool ZipFile::fileExists(const std::string& fileName) const {
  return m_data && m_data->fileList.count(fileName) > 0;
}

unsigned char* ZipFile::getFileData(const std::string& fileName, unsigned long* pSize) {
  if (pSize) *pSize = 0;
  if (!m_data || !m_data->zipFile || fileName.empty()) return nullptr;
  auto it = m_data->fileList.find(fileName);
  if (it == m_data->fileList.end()) return nullptr;
  ZipEntryInfo& entry = it->second;
  if (entry.uncompressed_size > ZipUtils::kMaxInflatedLength) return nullptr;
  // This moves the handle's current entry, which the next call opens, so two reads on one ZipFile
  // must not overlap.
  if (unzGoToFilePos(m_data->zipFile, &entry.pos) != UNZ_OK) return nullptr;
  unsigned char* buffer = readCurrentZipEntry(m_data->zipFile, entry.uncompressed_size);
  // On failure the size stays 0; an empty entry also gives 0 but with a buffer that is not null.
  if (buffer && pSize) *pSize = entry.uncompressed_size;
  return buffer;
}

}  // namespace stage2d
