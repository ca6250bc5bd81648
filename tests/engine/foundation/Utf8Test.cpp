/*
 * Pins down the conversions between UTF-8 and UTF-16 and the helpers that trim vectors of UTF-16
 * units. Many cases sit on an edge: a sequence cut by a byte limit or by the terminator, malformed
 * bytes, unpaired surrogates, null or empty text. The caller owns the converted buffers, which
 * unique_ptr frees here with delete[]. The two directions are not symmetric: decoding UTF-8 gives
 * one unit per character, while encoding from UTF-16 joins surrogate pairs.
 */
#include "engine/foundation/ccUTF8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace stage2d;

namespace {

using Units = std::vector<unsigned short>;

// The vector is built from the bare pointer without a length, so its end depends on the zero unit
// that closes the converted buffer. The buffer is freed on return, after the vector has been
// built.
Units toUtf16(const char* text, int length = -1, int* count = nullptr)
{
    std::unique_ptr<unsigned short[]> units(cc_utf8_to_utf16(text, length, count));
    return cc_utf16_vec_from_utf16_str(units.get());
}

TEST(Utf8, LengthsAndCharacters)
{
    const char* text = "a\xC3\xA9\xE2\x82\xAC";  // a, e-acute, euro: 6 bytes, 3 characters
    EXPECT_EQ(cc_utf8_strlen(text, -1), 3);
    // A limit beyond the 6 bytes changes nothing, because the terminator stops the count first.
    EXPECT_EQ(cc_utf8_strlen(text, 10), 3);
    EXPECT_EQ(cc_utf8_strlen(text, 0), 0);
    EXPECT_EQ(cc_utf8_strlen(text, 5), 2) << "the euro sign is cut by the limit";
    EXPECT_EQ(cc_utf8_strlen(nullptr, -1), 0);

    // A buffer that ends at max without a terminator: nothing past it is read (ASan watches the heap copy).
    for (int max = 1; max <= 6; ++max) {
        std::unique_ptr<char[]> exact(new char[max]);
        std::memcpy(exact.get(), text, static_cast<size_t>(max));
        // The characters are complete after 1, 3 and 6 bytes, so limits 1 and 2 count one, 3 to 5
        // count two, and 6 counts all three.
        EXPECT_EQ(cc_utf8_strlen(exact.get(), max), max < 3 ? 1 : (max < 6 ? 2 : 3)) << max;
    }

    EXPECT_EQ(cc_utf8_get_char("\xE2\x82\xAC"), 0x20ACu);
    EXPECT_EQ(cc_utf8_get_char("\xF0\x9F\x98\x80"), 0x1F600u);
    EXPECT_EQ(cc_utf8_get_char("\xC3\x41"), 0xFFFFFFFFu) << "second byte without the 10 prefix";
    EXPECT_EQ(cc_utf8_get_char("\x80"), 0xFFFFFFFFu) << "lone continuation byte";

    EXPECT_EQ(toUtf16(text), (Units{'a', 0xE9, 0x20AC}));
    // 0x1F600 does not fit in 16 bits. Keeping the low 16 leaves 0xF600, and no surrogate pair is
    // made.
    EXPECT_EQ(toUtf16("\xF0\x9F\x98\x80!"), (Units{0xF600, '!'})) << "one unit per character, low 16 bits";
    // 0xC3 announces two bytes, so the 0x41 after it is swallowed by the bad sequence and decoding
    // resumes at 'y'.
    EXPECT_EQ(toUtf16("x\xC3\x41y"), (Units{'x', 0xFFFF, 'y'})) << "a malformed sequence spans its declared length";
}

TEST(Utf8, TruncatedSequenceStopsAtTheTerminator)
{
    // Each text ends inside a multi-byte sequence; the bytes after the terminator must never be read.
    for (const char* cut : {"ab\xE2\x82", "ab\xE2", "ab\xF0\x9F\x98", "ab\xFC\x80"}) {
        std::string storage(cut);
        // Guard bytes after the terminator that would parse as more characters if the walk ran past it.
        std::vector<char> buf(storage.begin(), storage.end());
        buf.push_back('\0');
        buf.insert(buf.end(), {'Z', 'Z', 'Z', 'Z', 'Z', 'Z', '\0'});
        // The cut sequence counts as one character, so 'a', 'b' and the remainder make 3. Reading
        // on into the Z bytes would change the count.
        EXPECT_EQ(cc_utf8_strlen(buf.data(), -1), 3) << cut;
        EXPECT_EQ(cc_utf8_strlen(buf.data(), 100), 3) << cut;
        int count = -1;
        Units units = toUtf16(buf.data(), -1, &count);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(units, (Units{'a', 'b', 0xFFFF})) << cut;
    }
    // Exactly sized heap copy: a walk past the terminator is an out-of-bounds read under the sanitizer.
    std::unique_ptr<char[]> exact(new char[3]{'a', '\xE2', '\0'});
    EXPECT_EQ(cc_utf8_strlen(exact.get(), -1), 2);
    EXPECT_EQ(toUtf16(exact.get()), (Units{'a', 0xFFFF}));
}

TEST(Utf8, EmptyAndNullTexts)
{
    int count = -1;
    std::unique_ptr<unsigned short[]> units(cc_utf8_to_utf16("", -1, &count));
    EXPECT_EQ(count, 0);
    // Even a text without characters yields a buffer, holding just the closing zero.
    EXPECT_EQ(units[0], 0);
    count = -1;
    units.reset(cc_utf8_to_utf16(nullptr, -1, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(units[0], 0);
}

TEST(Utf8, TrimmingWhiteSpace)
{
    // Only the trailing run is removed, so the space before 'c' stays. Unicode spaces count as
    // well as ASCII ones, and a text of nothing but spaces becomes empty.
    const struct {
        Units in, out;
    } cases[] = {
        {{'a', 'b', ' ', '\t'}, {'a', 'b'}},
        {{'a', 'b', ' ', 'c'}, {'a', 'b', ' ', 'c'}},
        {{'a', 0x3000, 0x00A0, 0x2028}, {'a'}},
        {{' ', ' '}, {}},
        {{}, {}},
    };
    for (auto c : cases) {
        Units v = c.in;
        cc_utf8_trim_ws(&v);
        EXPECT_EQ(v, c.out);
    }
    // The result is the index of the last unit that differs from the given one, or -1 when there
    // is none, as in an empty vector.
    EXPECT_EQ(cc_utf8_find_last_not_char(Units{' ', ' '}, ' '), -1);
    EXPECT_EQ(cc_utf8_find_last_not_char(Units{'x', ' '}, ' '), 0);
    EXPECT_EQ(cc_utf8_find_last_not_char(Units{}, ' '), -1);
    Units v{'a', 'b', 'c'};
    // The index names the first unit to drop. 3 equals the size and -1 is negative, so both calls
    // leave the vector as it is.
    cc_utf8_trim_from(&v, 3);
    cc_utf8_trim_from(&v, -1);
    EXPECT_EQ(v.size(), 3u);
    cc_utf8_trim_from(&v, 1);
    EXPECT_EQ(v, Units{'a'});
    EXPECT_FALSE(isspace_unicode('x'));
    EXPECT_FALSE(isspace_unicode(8203));
    EXPECT_TRUE(isspace_unicode(5760));
}

TEST(Utf16, ToUtf8)
{
    char buf[4] = {};
    EXPECT_EQ(cc_unichar_to_utf8(0x20AC, buf), 3);
    EXPECT_EQ(std::memcmp(buf, "\xE2\x82\xAC", 3), 0);
    // A null buffer asks only for the number of bytes. 0x7FF below is the last code point that
    // fits in two.
    EXPECT_EQ(cc_unichar_to_utf8(0x20AC, nullptr), 3);
    EXPECT_EQ(cc_unichar_to_utf8('A', nullptr), 1);
    EXPECT_EQ(cc_unichar_to_utf8(0x7FF, nullptr), 2);

    // 0xD83D and 0xDE00 form a pair: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600, which takes four
    // bytes. So five units are read and 1 + 2 + 4 + 3 = 10 bytes written.
    const unsigned short mixed[] = {'a', 0xE9, 0xD83D, 0xDE00, 0x20AC, 0};
    long read = -1, written = -1;
    std::unique_ptr<char[]> out(cc_utf16_to_utf8(mixed, -1, &read, &written));
    ASSERT_TRUE(out);
    EXPECT_STREQ(out.get(), "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xAC");
    EXPECT_EQ(read, 5);
    EXPECT_EQ(written, 10);

    out.reset(cc_utf16_to_utf8(mixed, 2, nullptr, &written));
    EXPECT_STREQ(out.get(), "a\xC3\xA9");
}

TEST(Utf16, BrokenSurrogates)
{
    long read = -1;
    const unsigned short loneLow[] = {0xDC00, 'a', 0};
    EXPECT_EQ(cc_utf16_to_utf8(loneLow, -1, &read, nullptr), nullptr);
    EXPECT_EQ(read, 0);

    const unsigned short highThenLetter[] = {'x', 0xD800, 'a', 0};
    EXPECT_EQ(cc_utf16_to_utf8(highThenLetter, -1, &read, nullptr), nullptr);
    // The reported position is that of the letter where the low surrogate was due, not that of the
    // high surrogate at index 1.
    EXPECT_EQ(read, 2);

    const unsigned short trailingHigh[] = {'x', 0xD800, 0};
    // Without a place to report the units read, the caller could not learn that the last one was
    // left over, so the result is null. With one, the same input gives the part before it.
    EXPECT_EQ(cc_utf16_to_utf8(trailingHigh, -1, nullptr, nullptr), nullptr);
    long written = -1;
    std::unique_ptr<char[]> out(cc_utf16_to_utf8(trailingHigh, -1, &read, &written));
    ASSERT_TRUE(out);
    EXPECT_STREQ(out.get(), "x");
    EXPECT_EQ(read, 1) << "the pending high surrogate is not consumed";
    EXPECT_EQ(written, 1);

    EXPECT_EQ(cc_utf16_to_utf8(nullptr, -1, &read, &written), nullptr);
}

}  // namespace
