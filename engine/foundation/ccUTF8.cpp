/*
 * Converts text between UTF-8 bytes and 16-bit units, and measures and trims it. Reading UTF-8
 * uses g_utf8_skip for the step and cc_utf8_get_char for the value; cc_utf8_to_utf16 counts
 * characters with cc_utf8_strlen first, so its array is sized before the same stepping fills it.
 * The way back, cc_utf16_to_utf8, also makes two passes, one to validate and measure and one to
 * write. The arrays these two conversions return come from new[] and belong to the caller.
 */
#include "engine/foundation/ccUTF8.h"

#include <cstring>

namespace stage2d {

namespace {

// clang-format off
const char utf8_skip_data[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 1, 1};
// clang-format on

// Bytes from p to the next character: the sequence length, cut short at a zero byte so that a truncated
// sequence at the end of a text never steps over the terminator.
int stepLength(const char* p)
{
    int skip = g_utf8_skip[static_cast<unsigned char>(*p)];
    int step = 1;
    while (step < skip && p[step] != '\0')
        ++step;
    return step;
}

}  // namespace

// The header's extern declaration gives this const pointer external linkage. Its initialiser is a
// constant address, so it is set before any dynamic initialisation can call stepLength.
const char* const g_utf8_skip = utf8_skip_data;

int cc_wcslen(const unsigned short* str)
{
    int i = 0;
    while (str[i])
        ++i;
    return i;
}

long cc_utf8_strlen(const char* p, int max)
{
    if (!p)
        return 0;
    long len = 0;
    if (max < 0) {
        while (*p) {
            p += stepLength(p);
            ++len;
        }
        return len;
    }
    if (max == 0 || !*p)
        return 0;
    // The buffer may end at max without a terminator: no byte at or past max is read.
    const char* const end = p + max;
    while (p < end && *p) {
        const long remaining = end - p;
        const int skip = g_utf8_skip[static_cast<unsigned char>(*p)];
        // For C3 A9 with max 1, skip is 2 and limit 1, so the loop breaks with len 0. A sequence
        // ended early by a zero byte stops below limit and still counts as one character.
        const long limit = skip < remaining ? skip : remaining;
        int step = 1;
        while (step < limit && p[step] != '\0')
            ++step;
        if (step == limit && limit < skip)
            break;  // this character is cut by max
        ++len;
        p += step;
    }
    return len;
}

// Takes the length and the payload bits from the first byte, then adds six bits per continuation
// byte: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9. A continuation byte in first place is malformed.
unsigned int cc_utf8_get_char(const char* p)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    int len;
    unsigned int mask;
    if (c < 0x80) {
        len = 1;
        mask = 0x7F;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        mask = 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        mask = 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        mask = 0x07;
    } else if ((c & 0xFC) == 0xF8) {
        len = 5;
        mask = 0x03;
    } else if ((c & 0xFE) == 0xFC) {
        len = 6;
        mask = 0x01;
    } else {
        return 0xFFFFFFFFu;
    }
    unsigned int value = c & mask;
    for (int i = 1; i < len; ++i) {
        // A zero byte (the end of the text) fails here too, so a truncated sequence reads no further.
        const unsigned char next = static_cast<unsigned char>(p[i]);
        if ((next & 0xC0) != 0x80)
            return 0xFFFFFFFFu;
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

unsigned short* cc_utf8_to_utf16(const char* str_old, int length, int* rUtf16Size)
{
    // Counts characters, not bytes. The loop below repeats the stepping of cc_utf8_strlen, so
    // reading n characters also respects length. A null text counts as 0, so p is never read.
    long n = cc_utf8_strlen(str_old, length);
    if (rUtf16Size)
        *rUtf16Size = static_cast<int>(n);
    unsigned short* str = new unsigned short[n + 1];
    str[n] = 0;
    const char* p = str_old;
    for (long i = 0; i < n; ++i) {
        str[i] = static_cast<unsigned short>(cc_utf8_get_char(p) & 0xFFFF);
        p += stepLength(p);
    }
    return str;
}

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str)
{
    std::vector<unsigned short> str_new;
    if (!str)
        return str_new;
    int len = cc_wcslen(str);
    str_new.assign(str, str + len);
    return str_new;
}

int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c)
{
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i) {
        if (str[static_cast<size_t>(i)] != c)
            return i;
    }
    return -1;
}

bool isspace_unicode(unsigned short ch)
{
    return (ch >= 9 && ch <= 13) || ch == 32 || ch == 133 || ch == 160 || ch == 5760 ||
           (ch >= 8192 && ch <= 8202) || ch == 8232 || ch == 8233 || ch == 8239 || ch == 8287 || ch == 12288;
}

void cc_utf8_trim_from(std::vector<unsigned short>* str, int index)
{
    int size = static_cast<int>(str->size());
    if (index >= size || index < 0)
        return;
    str->erase(str->begin() + index, str->end());
}

void cc_utf8_trim_ws(std::vector<unsigned short>* str)
{
    int len = static_cast<int>(str->size());
    if (len <= 0 || !isspace_unicode((*str)[static_cast<size_t>(len - 1)]))
        return;
    // Moves to the start of the trailing run: for a, space, space it goes from 2 to 1, and
    // trimming from 1 leaves a. A text of white space alone brings it to 0 and is emptied.
    int first = len - 1;
    while (first > 0 && isspace_unicode((*str)[static_cast<size_t>(first - 1)]))
        --first;
    cc_utf8_trim_from(str, first);
}

int cc_unichar_to_utf8(unsigned short c, char* outbuf)
{
    unsigned int value = c;
    int len;
    unsigned int first;
    if (value < 0x80) {
        first = 0;
        len = 1;
    } else if (value < 0x800) {
        first = 0xC0;
        len = 2;
    } else {
        first = 0xE0;
        len = 3;
    }
    // Fills the bytes from the back, six bits at a time: 0xE9 gives 0xA9, then the remaining 3
    // joins 0xC0 as 0xC3. No terminator is written.
    if (outbuf) {
        for (int i = len - 1; i > 0; --i) {
            outbuf[i] = static_cast<char>((value & 0x3F) | 0x80);
            value >>= 6;
        }
        outbuf[0] = static_cast<char>(value | first);
    }
    return len;
}

namespace {

bool isHighSurrogate(unsigned int u) { return u >= 0xD800 && u < 0xDC00; }
bool isLowSurrogate(unsigned int u) { return u >= 0xDC00 && u < 0xE000; }
// Each half carries ten bits: D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
unsigned int combine(unsigned int high, unsigned int low) { return 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00); }

}  // namespace

char* cc_utf16_to_utf8(const unsigned short* str, long len, long* items_read, long* items_written)
{
    if (!str)
        return nullptr;

    // First pass: validate and measure.
    long n_bytes = 0;
    // The pending high surrogate, or 0 for none; a surrogate is never 0, so the value doubles as a
    // flag.
    unsigned int high = 0;
    const unsigned short* in = str;
    const unsigned short* consumedEnd = str;  // just after the last unit that completed a character
    bool error = false;
    // The length is tested before the unit is read, and a zero unit ends the text even when len
    // allows more.
    while ((len < 0 || in - str < len) && *in) {
        unsigned int c = *in;
        if (isLowSurrogate(c)) {
            if (!high) {
                error = true;
                break;
            }
            high = 0;
            n_bytes += 4;
        } else if (high) {
            error = true;
            break;
        } else if (isHighSurrogate(c)) {
            high = c;
        } else {
            n_bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
        ++in;
        if (!high)
            consumedEnd = in;
    }

    // On an error this is the index of the offending unit. Otherwise a trailing high surrogate is
    // left out: for 0x41, 0xD83D it is 1 and the result is "A", which tells the caller that a unit
    // remains.
    if (items_read)
        *items_read = (error ? in : consumedEnd) - str;
    if (error || (high && !items_read))
        return nullptr;

    // Second pass: write the characters that the first pass accepted.
    char* result = new char[n_bytes + 1];
    char* out = result;
    high = 0;
    // Stopping at consumedEnd means that each high surrogate met here is followed by its low one.
    for (const unsigned short* p = str; p < consumedEnd; ++p) {
        unsigned int c = *p;
        if (isHighSurrogate(c)) {
            high = c;
            continue;
        }
        if (isLowSurrogate(c)) {
            unsigned int cp = combine(high, c);
            high = 0;
            out[0] = static_cast<char>(0xF0 | (cp >> 18));
            out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[3] = static_cast<char>(0x80 | (cp & 0x3F));
            out += 4;
        } else {
            out += cc_unichar_to_utf8(static_cast<unsigned short>(c), out);
        }
    }
    *out = '\0';
    if (items_written)
        *items_written = out - result;
    return result;
}

}  // namespace stage2d
