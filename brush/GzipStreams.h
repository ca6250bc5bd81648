#pragma once
// In-memory gzip (RFC 1952) on top of zlib's raw deflate and inflate.

#include <cstddef>
#include <functional>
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

// Receives decompressed bytes chunk by chunk; returning false stops the decompression.
using GunzipSink = std::function<bool(const unsigned char* bytes, size_t count)>;

// Decompresses input into sink as it goes, by the rules of CGZIP2AT below (transparent tells whether the
// input was not gzip and passed through). True when everything was read without a data error and the sink
// took every chunk.
bool GunzipStream(const unsigned char* input, size_t length, const GunzipSink& sink, bool* transparent = nullptr);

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
