#pragma once
// In-memory gzip (RFC 1952) on top of zlib's raw deflate and inflate.

#include <cstddef>
#include <vector>

// Compresses at construction into one gzip member: the 10-byte header (deflate, no flags, time 0, OS 3), the
// raw deflate stream, then the CRC-32 and the length of the input.
class CA2GZIPT {
 public:
  // length -1 means the NUL-terminated length of data; null data gives an empty output.
  CA2GZIPT(const char* data, int length);
  const unsigned char* data() const { return m_output.data(); }
  size_t size() const { return m_output.size(); }
  bool ok() const { return m_ok; }

 private:
  std::vector<unsigned char> m_output;
  bool m_ok = false;
};

// Decompresses at construction. Concatenated members are joined; input that does not start with the gzip magic
// passes through unchanged (transparent). A data error (bad header, broken deflate data, CRC mismatch, a member
// cut short) ends the reading: the output holds what was decoded so far and ok() is false.
class CGZIP2AT {
 public:
  CGZIP2AT(const unsigned char* input, size_t length);
  // The output is always followed by a zero byte (not counted in size()).
  const unsigned char* data() const { return m_output.data(); }
  size_t size() const { return m_output.size() - 1; }
  bool ok() const { return m_ok; }
  bool transparent() const { return m_transparent; }

 private:
  std::vector<unsigned char> m_output;
  bool m_ok = true;
  bool m_transparent = false;
};
