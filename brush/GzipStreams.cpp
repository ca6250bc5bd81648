/*
 * Writes and reads gzip data held in memory, handling member headers and trailers by hand around
 * zlib's raw deflate format. Compression builds one member inside the constructor. Decompression
 * goes through GunzipStream, which walks the members in turn: readHeader steps over a header,
 * inflate fills a small buffer, and each filled buffer goes to the sink before the member's CRC is
 * compared. CGZIP2AT runs the same loop with a sink that collects the bytes.
 */
#include "brush/GzipStreams.h"

#include <cstring>

#include <zlib.h>

namespace {
constexpr size_t kChunk = 4096;
constexpr unsigned char kMagic0 = 0x1F, kMagic1 = 0x8B;
constexpr int kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16, kFlagReserved = 0xE0;

void appendLittleEndian(std::vector<unsigned char>& out, uLong value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

uLong readLittleEndian(const unsigned char* p) {
  return static_cast<uLong>(p[0]) | (static_cast<uLong>(p[1]) << 8) | (static_cast<uLong>(p[2]) << 16) |
         (static_cast<uLong>(p[3]) << 24);
}

// NotGzip means the magic is absent, a single leftover byte included; Error means the magic
// matched but the rest of the header is cut short or unsupported.
enum class Header { Member, NotGzip, End, Error };

// Reads a member header at pos; on Member, pos moves past it.
Header readHeader(const unsigned char* in, size_t length, size_t& pos) {
  if (pos >= length) return Header::End;
  if (length - pos < 2 || in[pos] != kMagic0 || in[pos + 1] != kMagic1) return Header::NotGzip;
  size_t p = pos + 2;
  if (length - p < 8) return Header::Error;
  const int method = in[p], flags = in[p + 1];
  if (method != Z_DEFLATED || (flags & kFlagReserved) != 0) return Header::Error;
  p += 8;  // method, flags, time, extra flags, operating system
  if (flags & kFlagExtra) {
    if (length - p < 2) return Header::Error;
    // The length is little-endian: bytes 0x04 0x01 give 4 + 256 = 260 bytes to skip.
    size_t extra = in[p] | (in[p + 1] << 8);
    p += 2;
    if (length - p < extra) return Header::Error;
    p += extra;
  }
  for (int flag : {kFlagName, kFlagComment}) {
    if (!(flags & flag)) continue;
    const void* nul = std::memchr(in + p, 0, length - p);
    if (!nul) return Header::Error;
    p = static_cast<size_t>(static_cast<const unsigned char*>(nul) - in) + 1;
  }
  if (flags & kFlagHeaderCrc) {
    if (length - p < 2) return Header::Error;
    p += 2;
  }
  // Stored only on success, so after NotGzip the pass-through still starts at the first unread
  // byte.
  pos = p;
  return Header::Member;
}
}  // namespace

CA2GZIPT::CA2GZIPT(const char* data, int length) {
  if (!data) {
    m_ok = true;
    return;
  }
  const size_t inputLength = length < 0 ? std::strlen(data) : static_cast<size_t>(length);
  z_stream stream{};
  // Negative window bits select raw deflate without zlib's own wrapper, which is why the gzip
  // header and trailer are added here.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const unsigned char header[10] = {kMagic0, kMagic1, Z_DEFLATED, 0, 0, 0, 0, 0, 0, 3};
  m_output.assign(header, header + sizeof header);
  unsigned char work[kChunk];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream.avail_in = static_cast<uInt>(inputLength);
  int result = Z_OK;
  // All input is supplied up front, so Z_FINISH is right from the first call; Z_OK only means the
  // work buffer filled up and another round is needed.
  do {
    stream.next_out = work;
    stream.avail_out = kChunk;
    result = deflate(&stream, Z_FINISH);
    if (result == Z_STREAM_ERROR) break;
    m_output.insert(m_output.end(), work, work + (kChunk - stream.avail_out));
  } while (result != Z_STREAM_END);
  if (result == Z_STREAM_END) {
    appendLittleEndian(m_output, crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data),
                                       static_cast<uInt>(inputLength)));
    appendLittleEndian(m_output, stream.total_in);
    m_ok = true;
  }
  deflateEnd(&stream);
}

bool GunzipStream(const unsigned char* input, size_t length, const GunzipSink& sink, bool* transparent) {
  if (transparent) *transparent = false;
  size_t pos = 0;
  bool first = true;
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  bool ok = true;
  while (ok) {
    Header header = input ? readHeader(input, length, pos) : Header::End;
    if (header == Header::NotGzip && first) {
      if (transparent) *transparent = true;
      ok = length == pos || sink(input + pos, length - pos);
      break;
    }
    if (header == Header::End || header == Header::NotGzip) break;  // anything after the last member is ignored
    if (header == Header::Error) {
      ok = false;
      break;
    }
    first = false;
    inflateReset(&stream);
    uLong crc = crc32(0L, Z_NULL, 0);
    // A member does not store its compressed size, so inflate is offered all remaining input, and
    // next_in afterwards shows where the trailer begins.
    stream.next_in = const_cast<Bytef*>(input + pos);
    stream.avail_in = static_cast<uInt>(length - pos);
    unsigned char work[kChunk];
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      stream.next_out = work;
      stream.avail_out = kChunk;
      result = inflate(&stream, Z_NO_FLUSH);
      const size_t produced = kChunk - stream.avail_out;
      crc = crc32(crc, work, static_cast<uInt>(produced));
      // The sink sees every chunk as it comes, so a reader can refuse a stream long before it is whole.
      if (produced > 0 && !sink(work, produced)) {
        ok = false;
        break;
      }
      if (result == Z_STREAM_END) break;
      // Running out of input is an error only if the output buffer has room left; a full buffer
      // may mean inflate still holds bytes to deliver, so the loop goes round again.
      if (result != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
        ok = false;  // broken data, or the member ends before its deflate stream does
        break;
      }
    }
    if (!ok) break;
    pos = static_cast<size_t>(stream.next_in - input);
    // The sink has already taken this member's data by now, so its result counts only once the
    // function returns true.
    if (length - pos < 8 || crc != readLittleEndian(input + pos)) {
      ok = false;
      break;
    }
    pos += 8;  // the stored CRC and length
  }
  inflateEnd(&stream);
  return ok;
}

CGZIP2AT::CGZIP2AT(const unsigned char* input, size_t length) {
  m_ok = GunzipStream(
      input, length,
      [this](const unsigned char* bytes, size_t count) {
        m_output.insert(m_output.end(), bytes, bytes + count);
        return true;
      },
      &m_transparent);
  // Added after a failure too, because size() subtracts this byte.
  m_output.push_back(0);
}
