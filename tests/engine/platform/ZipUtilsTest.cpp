/*
 * Checks inflating from memory, from CCZ and gzip files and from zip archive entries. Inputs are
 * packed at run time with zlib and minizip, and many damaged ones are good streams cut short or
 * given a false header. Buffers from ccInflateMemory and getFileData are released with delete[],
 * those from the CCZ and gzip file calls with free; mixing them up is undefined behaviour. Failure
 * is reported differently too: 0, -1, a zlib error code or a null pointer, depending on the call.
 */
#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/ZipUtils.h"
#include "tests/engine/platform/TempFolder.h"

using namespace stage2d;

namespace {

// Repeatable test data: of every 97 bytes 60 are cycling letters and 37 pseudo-random, so it
// compresses but the packed stream stays long enough to be cut. The unsigned arithmetic wraps by
// definition.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  unsigned v = 12345;
  for (size_t i = 0; i < n; ++i) {
    v = v * 1103515245u + 12345u;
    s[i] = static_cast<char>((i % 97 < 60) ? 'a' + (i % 7) : (v >> 16) & 0xff);
  }
  return s;
}

std::string zlibOf(const std::string& data) {
  // compressBound gives the worst case; compress2 then writes the real length into len, and the
  // string is cut to it.
  uLongf len = compressBound(data.size());
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(len);
  return out;
}

std::string gzipOf(const std::string& data) {
  z_stream s{};
  // 15 is the largest window, and adding 16 asks zlib for a gzip wrapper in place of its own.
  deflateInit2(&s, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // Room for the whole result, so a single deflate call with Z_FINISH can complete the stream.
  std::string out(deflateBound(&s, data.size()) + 32, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(&out[0]);
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Builds a 16-byte header: signature, type, version, four bytes left at zero, then the length,
// with numbers high byte first. 70000 becomes 00 01 11 70. The length is a separate argument so
// that a test can make it disagree with the stream.
std::string cczOf(const std::string& stream, unsigned len, unsigned short version = 2,
                  const char* sig = "CCZ!", unsigned short type = 0) {
  std::string h(16, '\0');
  for (int i = 0; i < 4; ++i) h[i] = sig[i];
  h[4] = static_cast<char>(type >> 8);
  h[5] = static_cast<char>(type & 0xff);
  h[6] = static_cast<char>(version >> 8);
  h[7] = static_cast<char>(version & 0xff);
  h[12] = static_cast<char>(len >> 24);
  h[13] = static_cast<char>(len >> 16);
  h[14] = static_cast<char>(len >> 8);
  h[15] = static_cast<char>(len);
  return h + stream;
}

}  // namespace

TEST(ZipUtils, MemoryStreamsOfBothKindsInflateWholeBeyondTheFirstBuffer) {
  const std::string data = pattern(600 * 1024);  // more than the 256 KiB first buffer
  for (const std::string& packed : {zlibOf(data), gzipOf(data)}) {
    unsigned char* out = nullptr;
    int n = ZipUtils::ccInflateMemory(reinterpret_cast<unsigned char*>(const_cast<char*>(packed.data())),
                                      static_cast<unsigned>(packed.size()), &out);
    // Stops the test on a wrong length, before n is used to read the buffer.
    ASSERT_EQ(n, static_cast<int>(data.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), data);
    delete[] out;
  }
}

TEST(ZipUtils, TruncatedOrDamagedMemoryStreamsFailWithoutGrowing) {
  const std::string packed = gzipOf(pattern(300 * 1024));
  const std::vector<std::string> bad = {
      packed.substr(0, packed.size() / 2),  // stream cut short
      packed.substr(0, 10),                 // header only
      std::string("not compressed at all"),
  };
  for (const std::string& b : bad) {
    // Start values that are neither null nor 0 prove that a failure really resets both outputs.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    unsigned int outLen = 77;
    int err = ZipUtils::ccInflateMemoryWithHint(reinterpret_cast<unsigned char*>(const_cast<char*>(b.data())),
                                                static_cast<unsigned>(b.size()), &out, &outLen, 1024);
    EXPECT_NE(err, Z_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLen, 0u);
    EXPECT_EQ(ZipUtils::ccInflateMemory(reinterpret_cast<unsigned char*>(const_cast<char*>(b.data())),
                                        static_cast<unsigned>(b.size()), &out),
              0);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(ZipUtils, CczFilesRoundTripAndLyingHeadersFail) {
  TempFolder dir;
  const std::string ten = "0123456789";
  const std::string big = pattern(70000);
  struct Case {
    const char* what;
    std::string file;
    int expected;  // length, or -1
  };
  // The stated length must match exactly: ten packed bytes fail with a claim of 11 as well as 9.
  // Versions 0 and 2 are accepted and 3 is refused.
  const std::vector<Case> cases = {
      {"ten bytes", cczOf(zlibOf(ten), 10), 10},
      {"version 0", cczOf(zlibOf(big), 70000, 0), 70000},
      {"header claims more than the data holds", cczOf(zlibOf(ten), 11), -1},
      {"header claims less than the data holds", cczOf(zlibOf(ten), 9), -1},
      {"stream cut short", cczOf(zlibOf(big).substr(0, 200), 70000), -1},
      {"absurd length", cczOf(zlibOf(ten), 0xFFFFFFF0u), -1},
      {"fourth signature byte", cczOf(zlibOf(ten), 10, 2, "CCZ?"), -1},
      {"version 3", cczOf(zlibOf(ten), 10, 3), -1},
      {"compression type 1", cczOf(zlibOf(ten), 10, 2, "CCZ!", 1), -1},
      {"shorter than a header", std::string("CCZ!\0\0", 6), -1},
      {"empty file", std::string(), -1},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string path = dir.write("f" + std::to_string(i) + ".ccz", cases[i].file);
    unsigned char* out = nullptr;
    int n = ZipUtils::ccInflateCCZFile(path.c_str(), &out);
    EXPECT_EQ(n, cases[i].expected) << cases[i].what;
    if (n > 0) {
      // Only two contents occur in the good cases, so the length tells which one to compare with.
      const std::string& want = n == 10 ? ten : big;
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), want) << cases[i].what;
    } else {
      EXPECT_EQ(out, nullptr) << cases[i].what;
    }
    // After a failure out is null, and free does nothing with it.
    free(out);
  }
}

TEST(ZipUtils, GzipFilesRoundTripAndTruncatedOnesFail) {
  TempFolder dir;
  // Covers an empty file, a round 512 KiB and 1572881 bytes, which ends in an odd tail. For the
  // empty file 0 means success, whereas ccInflateMemory returns 0 for failure.
  for (size_t size : {size_t(0), size_t(524288), size_t(524288 * 3 + 17)}) {
    const std::string data = pattern(size);
    const std::string path = dir.write("d.gz", gzipOf(data));
    unsigned char* out = nullptr;
    int n = ZipUtils::ccInflateGZipFile(path.c_str(), &out);
    ASSERT_EQ(n, static_cast<int>(size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), data);
    free(out);
  }
  const std::string packed = gzipOf(pattern(200000));
  // 40 bytes are more than the 8-byte gzip trailer, so the compressed data itself loses its end.
  const std::string cut = dir.write("cut.gz", packed.substr(0, packed.size() - 40));
  unsigned char* out = reinterpret_cast<unsigned char*>(1);
  EXPECT_EQ(ZipUtils::ccInflateGZipFile(cut.c_str(), &out), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ZipUtils::ccInflateGZipFile((dir.path() + "/none.gz").c_str(), &out), -1);
}

TEST(ZipFile, FilterListsEntriesAndReadsThem) {
  TempFolder dir;
  const std::string path = dir.path() + "/a.zip";
  zipFile z = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const char* name : {"images/a.png", "images/b.png", "shaders/x.fsh"}) {
    zipOpenNewFileInZip(z, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
    std::string body = std::string("body of ") + name;
    zipWriteInFileInZip(z, body.data(), static_cast<unsigned>(body.size()));
    zipCloseFileInZip(z);
  }
  // Closing writes the central directory, so the archive cannot be read before this.
  zipClose(z, nullptr);

  // The filter is a name prefix; entries outside it are hidden from fileExists and from
  // getFileData alike.
  ZipFile zf(path, "images/");
  EXPECT_TRUE(zf.fileExists("images/a.png"));
  EXPECT_FALSE(zf.fileExists("shaders/x.fsh"));
  unsigned long size = 0;
  unsigned char* data = zf.getFileData("images/b.png", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "body of images/b.png");
  delete[] data;
  EXPECT_EQ(zf.getFileData("shaders/x.fsh", &size), nullptr);
  // The filter can be changed on an open archive: the shader entry, hidden until now, is found
  // afterwards.
  EXPECT_TRUE(zf.setFilter(""));
  EXPECT_TRUE(zf.fileExists("shaders/x.fsh"));

  // Constructing on a missing archive raises nothing; the failure shows in the later calls, which
  // return false or null.
  ZipFile missing(dir.path() + "/none.zip");
  EXPECT_FALSE(missing.fileExists("images/a.png"));
  EXPECT_FALSE(missing.setFilter(""));
  EXPECT_EQ(missing.getFileData("images/a.png", &size), nullptr);
}
