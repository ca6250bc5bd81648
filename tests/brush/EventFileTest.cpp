/*
 * Checks gzip compression in memory and the event files stored with it. An event file is a 4-byte
 * little-endian length and one gzip member, whose payload holds a 4-byte total, a 4-byte record
 * count and, per record, a 4-byte size, the text and a NUL. The fixture supplies a canvas and a
 * temporary file: SaveEvents writes the canvas's HistoryRecord, tests inspect or replace the
 * bytes, and GetEventsFromFile appends records from the rewound file. Oversized files are deflated
 * piece by piece, and those that must be refused are read in a child process with a data limit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "brush/BrushEngine.h"
#include "brush/GzipStreams.h"
#include "brush/PaintCanvas.h"

namespace {

std::vector<unsigned char> bytesOf(const CA2GZIPT& z) { return {z.data(), z.data() + z.size()}; }

// Built from pointer and size, so a NUL inside the inflated data would not cut the text short.
std::string textOf(const CGZIP2AT& z) { return std::string(reinterpret_cast<const char*>(z.data()), z.size()); }

TEST(GzipStreams, MembersRoundTripAndConcatenatedMembersJoin) {
  std::string big;
  // 7919 leaves 15 modulo 26, so the letters step by 15 (a, p, e, t, ...) and repeat after 26.
  for (int i = 0; i < 20000; ++i) big += static_cast<char>('a' + (i * 7919) % 26);
  // A length of -1 takes the text up to its NUL; "tail" passes its length explicitly.
  CA2GZIPT first(big.c_str(), -1), second("tail", 4);
  ASSERT_TRUE(first.ok());
  std::vector<unsigned char> joined = bytesOf(first), tail = bytesOf(second);
  // A gzip member starts with 0x1F, and byte 9 names the operating system, where 3 means Unix.
  EXPECT_EQ(joined[0], 0x1F);
  EXPECT_EQ(joined[9], 3);
  joined.insert(joined.end(), tail.begin(), tail.end());
  CGZIP2AT out(joined.data(), joined.size());
  EXPECT_TRUE(out.ok());
  EXPECT_FALSE(out.transparent());
  EXPECT_EQ(textOf(out), big + "tail");
  // The output keeps a zero byte just past its size, which size() does not count.
  EXPECT_EQ(out.data()[out.size()], 0);

  CA2GZIPT empty(nullptr, 0);
  EXPECT_EQ(empty.size(), 0u);
}

TEST(GzipStreams, HeaderFieldsOfOtherWritersAreSkipped) {
  CA2GZIPT member("payload", -1);
  std::vector<unsigned char> plain = bytesOf(member);
  // Flags: header CRC, extra field, file name, comment.
  std::vector<unsigned char> fancy = {0x1F, 0x8B, 8, 2 | 4 | 8 | 16, 0, 0, 0, 0, 0, 3, 3, 0, 'x', 'y', 'z'};
  // Optional fields must follow in the order gzip fixes: the extra field (length 3, then xyz) is
  // already in place, next come the name and the comment, each ended by a NUL, and last the
  // two-byte header CRC.
  for (char c : std::string("name.txt")) fancy.push_back(static_cast<unsigned char>(c));
  fancy.push_back(0);
  for (char c : std::string("a comment")) fancy.push_back(static_cast<unsigned char>(c));
  fancy.push_back(0);
  // These two CRC bytes are fixed, not computed from the header, so the expected success means the
  // reader steps over them without comparing.
  fancy.push_back(0xAB);
  fancy.push_back(0xCD);
  // The first 10 bytes are the plain member's fixed header, which the fancy one replaces; deflate
  // data and trailer are reused unchanged.
  fancy.insert(fancy.end(), plain.begin() + 10, plain.end());
  CGZIP2AT out(fancy.data(), fancy.size());
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(textOf(out), "payload");
}

TEST(GzipStreams, DamageEndsReadingAndPlainInputPassesThrough) {
  const std::string text = "plain text, not gzip";
  CGZIP2AT plain(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  EXPECT_TRUE(plain.transparent());
  EXPECT_EQ(textOf(plain), text);

  CA2GZIPT member("some payload that compresses", -1);
  std::vector<unsigned char> good = bytesOf(member);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"cut in the header", {good.begin(), good.begin() + 6}},
      {"cut in the data", {good.begin(), good.begin() + 14}},
      {"cut in the trailer", {good.begin(), good.end() - 3}},
      {"wrong method", good},
      {"reserved flag", good},
      {"wrong CRC", good},
  };
  // The indexes below follow the table's order. Byte 2 is the compression method, where only 8
  // (deflate) is accepted; byte 3 holds the flags, whose bit 0x20 is reserved; the trailer's last
  // 8 bytes are the CRC and then the length, so size - 8 hits the CRC's first byte.
  cases[3].bytes[2] = 7;
  cases[4].bytes[3] = 0x20;
  cases[5].bytes[good.size() - 8] ^= 0xFF;
  for (const Case& c : cases) {
    CGZIP2AT out(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(out.ok()) << c.what;
  }
}

class EventFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only one capture of stdout may be active at a time, so TearDown has to end this one before
    // the next test's SetUp runs.
    testing::internal::CaptureStdout();
    canvas = DW_CreateCanvas();
    file = std::tmpfile();
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override {
    std::fclose(file);
    DW_DestroyCanvas(canvas);
    testing::internal::GetCapturedStdout();
  }
  // The file's bytes after a save.
  std::vector<unsigned char> saved() {
    std::vector<unsigned char> bytes;
    // Rewinding also flushes what was just written. Afterwards the position is at the end, so a
    // test must rewind again before reading events.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
  }
  // Replaces the file's content and rewinds it.
  void replace(const std::vector<unsigned char>& bytes) {
    // A fresh temporary file leaves no tail of longer earlier content behind, and replace({})
    // gives an empty file to save into.
    std::fclose(file);
    file = std::tmpfile();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  // Reads the file in a child whose data may grow by megabytes only: "refused" when the reading failed and
  // appended nothing, else what went wrong.
  std::string ReadUnderDataLimit(int megabytes) {
    // The limit is set in a forked child so that it ends with that child and never touches the
    // test process. The child inherits the canvas and the open file, whose position it shares with
    // the parent, so each call needs a freshly rewound file.
    pid_t child = fork();
    if (child == 0) {
      long long dataKb = 0;
      std::ifstream status("/proc/self/status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmData:", 0) == 0) dataKb = std::atoll(line.c_str() + 7);
      }
      // VmData is in kB, so the limit is what the child already uses plus the allowance, in bytes:
      // with 1000 kB in use and 64 allowed, (1000 + 65536) * 1024 = 68132864.
      const rlim_t limit = static_cast<rlim_t>(dataKb + (megabytes << 10)) * 1024;
      struct rlimit data = {limit, limit};
      // Exit code 2 keeps a missing limit from passing as a refusal. _exit skips the exit handlers
      // and stdio buffers copied from the parent.
      if (dataKb <= 0 || setrlimit(RLIMIT_DATA, &data) != 0) _exit(2);
      auto* records = static_cast<PAINT_CANVAS*>(canvas);
      const size_t before = records->HistoryRecord.size();
      _exit(GetEventsFromFile(canvas, file) == -1 && records->HistoryRecord.size() == before ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return "no child";
    // A child that did not exit by itself was ended by a signal, as happens when an uncaught
    // std::bad_alloc aborts it.
    if (!WIFEXITED(status)) return "the reading ran out of memory";
    const int code = WEXITSTATUS(status);
    return code == 0 ? "refused" : code == 1 ? "read, or records appended" : "no memory limit";
  }
  void* canvas = nullptr;
  FILE* file = nullptr;
};

TEST_F(EventFileTest, RecordsRoundTripThroughTheCompressedFile) {
  auto* records = static_cast<PAINT_CANVAS*>(canvas);
  // Assigning the list drops the record that creating the canvas put there, so exactly two are
  // saved.
  records->HistoryRecord = {"abc", "defg"};
  ASSERT_EQ(SaveEvents(canvas, file), 0);
  std::vector<unsigned char> bytes = saved();
  ASSERT_GE(bytes.size(), 4u);
  uint32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
  ASSERT_EQ(length, bytes.size() - 4);
  CGZIP2AT payload(bytes.data() + 4, length);
  ASSERT_EQ(payload.size(), 25u);  // 8 + (3 + 5) + (4 + 5)
  // The total counts its own 4 bytes and the count's 4 bytes as well as the records; the count
  // follows at offset 4.
  EXPECT_EQ(payload.data()[0], 25);
  EXPECT_EQ(payload.data()[4], 2);

  void* other = DW_CreateCanvas();
  std::rewind(file);
  ASSERT_EQ(GetEventsFromFile(other, file), 0);
  const auto& read = static_cast<PAINT_CANVAS*>(other)->HistoryRecord;
  ASSERT_EQ(read.size(), 3u);  // its own CreateCanvas record, then the two read
  EXPECT_EQ(read[1], "abc");
  EXPECT_EQ(read[2], "defg");
  DW_DestroyCanvas(other);

  // An empty history still makes a valid file: it is read with success and adds nothing.
  records->HistoryRecord.clear();
  replace({});
  ASSERT_EQ(SaveEvents(canvas, file), 0);
  std::rewind(file);
  ASSERT_EQ(GetEventsFromFile(canvas, file), 0);
  EXPECT_TRUE(records->HistoryRecord.empty());
}

TEST_F(EventFileTest, DamagedFilesAreRejectedWithoutAppendingRecords) {
  auto* records = static_cast<PAINT_CANVAS*>(canvas);
  records->HistoryRecord = {"first record", "second record", "third"};
  ASSERT_EQ(SaveEvents(canvas, file), 0);
  const std::vector<unsigned char> good = saved();
  records->HistoryRecord.clear();

  // Wraps a handmade payload in a correct length and gzip member, so that only the payload can be
  // at fault. Two length bytes are enough for members below 64 KiB.
  auto withPayload = [](const std::vector<unsigned char>& payload) {
    CA2GZIPT z(reinterpret_cast<const char*>(payload.data()), static_cast<int>(payload.size()));
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(z.size()), static_cast<unsigned char>(z.size() >> 8),
                                        0, 0};
    bytes.insert(bytes.end(), z.data(), z.data() + z.size());
    return bytes;
  };
  std::vector<unsigned char> huge = good;
  huge[3] = 0x7F;
  // Each payload breaks one rule. "total disagrees" has 9 bytes and says 9, but zero records
  // account for only 8. "record past the end" claims 9 bytes where 5 remain. A size counts the
  // NUL, so 0 is impossible, and the only NUL allowed is the last byte.
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut in the length", {good.begin(), good.begin() + 2}},
      {"cut in the data", {good.begin(), good.begin() + good.size() / 2}},
      {"cut before the trailer ends", {good.begin(), good.end() - 1}},
      {"length beyond the file", huge},
      {"not gzip", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
      {"total disagrees", withPayload({9, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"record past the end", withPayload({17, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 'a', 'b', 'c', 'd', 0})},
      {"record without its NUL", withPayload({16, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 'd'})},
      {"record with an inner NUL", withPayload({16, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 'a', 0, 'c', 0})},
      {"empty record size", withPayload({12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"more records claimed", withPayload({8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
  };
  std::vector<unsigned char> tooLong = {0, 0, 0, 0, 1, 0, 0, 0, 0x2D, 0x01, 0, 0};  // a 301-byte record
  tooLong.insert(tooLong.end(), 300, 'r');
  tooLong.push_back(0);
  // The total is patched in once the size is known: 12 + 300 + 1 = 313, stored as 0x39, 0x01.
  // Everything but the record's length is therefore consistent.
  tooLong[0] = static_cast<unsigned char>(tooLong.size());
  tooLong[1] = static_cast<unsigned char>(tooLong.size() >> 8);
  for (const Case& c : cases) {
    replace(c.bytes);
    // The history has to stay empty even where whole records precede the damage, as in the file
    // that lacks only its last byte.
    EXPECT_EQ(GetEventsFromFile(canvas, file), -1) << c.what;
    EXPECT_TRUE(records->HistoryRecord.empty()) << c.what;
  }
  replace(withPayload(tooLong));
  EXPECT_EQ(GetEventsFromFile(canvas, file), -1);

  // The untouched file is still read into the same canvas, so the earlier refusals came from the
  // damage and left nothing behind.
  replace(good);
  EXPECT_EQ(GetEventsFromFile(canvas, file), 0);
  EXPECT_EQ(records->HistoryRecord.size(), 3u);
}

// An event file of a quarter megabyte whose payload inflates to 256 MiB: its first record is already wrong, so
// it is refused long before the payload is in memory. The reading runs in a child whose data may grow by 64 MiB.
TEST_F(EventFileTest, InflationBombIsRefusedWithinASmallMemoryLimit) {
  constexpr uint32_t kInflated = 256u << 20;
  std::vector<unsigned char> member;
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);  // 16: a gzip member
  std::vector<unsigned char> chunk(1 << 20, 0), out(1 << 16);
  // The payload claims its real length and a thousand records; every byte after that is zero.
  for (int i = 0; i < 4; ++i) chunk[i] = static_cast<unsigned char>(kInflated >> (8 * i));
  chunk[4] = 1000 & 0xFF;
  chunk[5] = 1000 >> 8;
  for (uint32_t done = 0; done < kInflated; done += static_cast<uint32_t>(chunk.size())) {
    z.next_in = chunk.data();
    z.avail_in = static_cast<uInt>(chunk.size());
    // The last of the 256 chunks, at done = 255 MiB, finishes the stream; the others leave it
    // open.
    const int flush = done + chunk.size() >= kInflated ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      member.insert(member.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
    // Only the first chunk carries the total and the count. Cleared here, the remaining chunks are
    // all zeros, and the first record's size reads as 0.
    std::fill(chunk.begin(), chunk.begin() + 6, 0);
  }
  deflateEnd(&z);
  // Staying below 1 MiB also lets the length fit the three bytes filled in below.
  ASSERT_LT(member.size(), 1u << 20);
  std::vector<unsigned char> bytes = {static_cast<unsigned char>(member.size()),
                                      static_cast<unsigned char>(member.size() >> 8),
                                      static_cast<unsigned char>(member.size() >> 16), 0};
  bytes.insert(bytes.end(), member.begin(), member.end());
  replace(bytes);

  EXPECT_EQ("refused", ReadUnderDataLimit(64));
}

// An event file of `count` well-formed records, each `text` with its NUL, made as one gzip member without the
// payload ever being in memory whole: the file is small however many records it holds.
std::vector<unsigned char> eventFileOf(uint32_t count, const std::string& text) {
  const uint32_t size = static_cast<uint32_t>(text.size() + 1);
  // Computed in 64 bits, since count times record size may pass 32 bits. Three records of "x" give
  // 8 + 3 * (2 + 4) = 26.
  const uint64_t total = 8 + uint64_t{count} * (size + 4);
  auto put = [](std::vector<unsigned char>& to, uint32_t v) {
    for (int i = 0; i < 4; ++i) to.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  std::vector<unsigned char> header, record;
  put(header, static_cast<uint32_t>(total));
  put(header, count);
  put(record, size);
  record.insert(record.end(), text.begin(), text.end());
  record.push_back(0);

  std::vector<unsigned char> member, out(1 << 16), chunk;
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);  // 16: a gzip member
  // Continues the one open stream, so calls must come in payload order. Output left unfilled means
  // deflate has taken all the input.
  auto feed = [&](const std::vector<unsigned char>& bytes, int flush) {
    z.next_in = const_cast<unsigned char*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      member.insert(member.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  feed(header, Z_NO_FLUSH);
  // About 1 MiB of whole records per chunk, at least one: "x" makes 6-byte records, hence 174762
  // of them.
  const uint32_t perChunk = std::max<uint32_t>(1, (1u << 20) / static_cast<uint32_t>(record.size()));
  for (uint32_t i = 0; i < perChunk; ++i) chunk.insert(chunk.end(), record.begin(), record.end());
  for (uint32_t done = 0; done < count; done += perChunk) {
    // Only the last round can be short: 200000 such records take one full chunk and one of 25238.
    if (count - done < perChunk) chunk.resize(static_cast<size_t>(count - done) * record.size());
    feed(chunk, Z_NO_FLUSH);
  }
  feed({}, Z_FINISH);
  deflateEnd(&z);
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(member.size() >> (8 * i)));
  bytes.insert(bytes.end(), member.begin(), member.end());
  return bytes;
}

// Well-formed files beyond the records or the bytes one file may hold are refused from their header, in a child
// whose data may grow by 16 MiB only; a file right at the record cap is read whole.
TEST_F(EventFileTest, RecordBombsAreRefusedAndARecordingAtTheCapIsRead) {
  const std::string longest(DW_EVENT_CAPACITY - 1, 'r');
  // The quotient plus one is the smallest count whose records exceed the byte cap by themselves.
  // With a cap of 1000 and 104 bytes per record it would be 9 + 1 = 10, or 1040 bytes.
  const uint32_t overBytes = DW_EVENT_FILE_MAX_BYTES / (DW_EVENT_CAPACITY + 4) + 1;
  struct Case {
    const char* what;
    uint32_t count;
    std::string text;
    bool read;
  } cases[] = {
      {"one record more than the cap", DW_EVENT_FILE_MAX_RECORDS + 1, "x", false},
      {"longest records beyond the byte cap", overBytes, longest, false},
      {"short records at the record cap", DW_EVENT_FILE_MAX_RECORDS, "x", true},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char> bytes = eventFileOf(c.count, c.text);
    // Guards the point of the test: the file itself must be small although its contents are not.
    ASSERT_LT(bytes.size(), 2u << 20) << c.what;
    replace(bytes);
    auto* records = static_cast<PAINT_CANVAS*>(canvas);
    records->HistoryRecord.clear();
    if (c.read) {
      ASSERT_EQ(GetEventsFromFile(canvas, file), 0) << c.what;
      EXPECT_EQ(records->HistoryRecord.size(), c.count) << c.what;
      EXPECT_EQ(records->HistoryRecord.back(), c.text) << c.what;
      // What can be read can be written, and one record more cannot.
      replace({});
      EXPECT_EQ(SaveEvents(canvas, file), 0) << c.what;
      records->HistoryRecord.push_back(c.text);
      replace({});
      EXPECT_EQ(SaveEvents(canvas, file), -1) << c.what;
      continue;
    }
    EXPECT_EQ("refused", ReadUnderDataLimit(16)) << c.what;
  }
}

}  // namespace
