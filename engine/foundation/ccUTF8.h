#ifndef QUELLANE_ENGINE_FOUNDATION_CCUTF8_H
#define QUELLANE_ENGINE_FOUNDATION_CCUTF8_H

// UTF-8 and the engine's 16-bit character strings: one 16-bit unit per character (characters above U+FFFF
// keep their low 16 bits; malformed sequences become 0xFFFF). A zero byte always ends a text, even inside a
// truncated multi-byte sequence.

#include <vector>

namespace stage2d {

// Bytes of a UTF-8 sequence by its first byte (1 for continuation bytes, 0xFE and 0xFF).
extern const char* const g_utf8_skip;

// Units before the terminating 0.
int cc_wcslen(const unsigned short* str);

// Characters in the text: with max < 0 up to the terminating zero; otherwise the characters that end within
// the first max bytes (a character cut by max is not counted).
long cc_utf8_strlen(const char* p, int max);

// The code point of the sequence at p, or 0xFFFFFFFF when it is malformed. Overlong forms and surrogates are
// not rejected.
unsigned int cc_utf8_get_char(const char* p);

// A new zero-terminated array of 16-bit units (free with delete[]); the number of characters goes to
// rUtf16Size when it is not null. A null text gives an empty array.
unsigned short* cc_utf8_to_utf16(const char* str_old, int length = -1, int* rUtf16Size = nullptr);

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str);

// Index of the last unit that differs from c, or -1.
int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c);

bool isspace_unicode(unsigned short ch);

// Erases from index to the end when 0 <= index < size.
void cc_utf8_trim_from(std::vector<unsigned short>* str, int index);

// Erases the trailing run of white space.
void cc_utf8_trim_ws(std::vector<unsigned short>* str);

// The UTF-8 length of c (1 to 3); writes the bytes when outbuf is not null.
int cc_unichar_to_utf8(unsigned short c, char* outbuf);

// A new zero-terminated UTF-8 text from UTF-16 (surrogate pairs combined); free with delete[]. Null on a
// lone or unpaired surrogate, and on a trailing high surrogate when items_read is null. len < 0 reads up to
// the terminating 0.
char* cc_utf16_to_utf8(const unsigned short* str, long len, long* items_read, long* items_written);

}  // namespace stage2d

#endif
