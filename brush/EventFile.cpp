// The binary event file: a 4-byte little-endian length, then one gzip member holding the payload
//   total (4 bytes, the payload's own length) | count (4) | count x { size = length + 1 (4) | text | NUL }.

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "brush/BrushEngine.h"
#include "brush/GzipStreams.h"
#include "brush/PaintCanvas.h"

namespace {
void putLittleEndian(std::vector<char>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t getLittleEndian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Bytes left from the current position of a regular file, or -1 when the stream cannot tell.
long long bytesLeft(FILE* file) {
  struct stat status;
  long position = std::ftell(file);
  if (position < 0 || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<long long>(status.st_size) - position;
}

// Splits a decompressed payload into its records; false when any length disagrees.
bool parsePayload(const unsigned char* payload, size_t length, std::vector<std::string>& records) {
  if (length < 8 || getLittleEndian(payload) != length) return false;
  const uint32_t count = getLittleEndian(payload + 4);
  size_t offset = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (length - offset < 4) return false;
    const uint32_t size = getLittleEndian(payload + offset);
    offset += 4;
    if (size < 1 || size > static_cast<uint32_t>(DW_EVENT_CAPACITY) || length - offset < size) return false;
    const char* text = reinterpret_cast<const char*>(payload + offset);
    if (text[size - 1] != '\0' || std::strlen(text) + 1 != size) return false;
    records.emplace_back(text);
    offset += size;
  }
  return offset == length;
}
}  // namespace

int SaveEvents(void* handle, FILE* file) {
  auto* canvas = static_cast<PAINT_CANVAS*>(handle);
  if (!canvas || !file) return -1;
  size_t total = 8;
  for (const std::string& record : canvas->HistoryRecord) total += record.size() + 5;
  if (total > INT32_MAX) return -1;
  std::vector<char> payload;
  payload.reserve(total);
  putLittleEndian(payload, static_cast<uint32_t>(total));
  putLittleEndian(payload, static_cast<uint32_t>(canvas->HistoryRecord.size()));
  for (const std::string& record : canvas->HistoryRecord) {
    putLittleEndian(payload, static_cast<uint32_t>(record.size() + 1));
    payload.insert(payload.end(), record.c_str(), record.c_str() + record.size() + 1);
  }
  CA2GZIPT compressed(payload.data(), static_cast<int>(payload.size()));
  if (!compressed.ok()) return -1;
  std::vector<char> length;
  putLittleEndian(length, static_cast<uint32_t>(compressed.size()));
  if (std::fwrite(length.data(), 1, 4, file) != 4) return -1;
  if (std::fwrite(compressed.data(), 1, compressed.size(), file) != compressed.size()) return -1;
  return std::fflush(file) == 0 ? 0 : -1;
}

int GetEventsFromFile(void* handle, FILE* file) {
  auto* canvas = static_cast<PAINT_CANVAS*>(handle);
  if (!canvas || !file) return -1;
  unsigned char lengthBytes[4];
  if (std::fread(lengthBytes, 1, 4, file) != 4) return -1;
  const uint32_t length = getLittleEndian(lengthBytes);
  const long long left = bytesLeft(file);
  if (length > INT32_MAX || (left >= 0 && length > left)) return -1;
  std::vector<unsigned char> compressed(length);
  if (length > 0 && std::fread(compressed.data(), 1, length, file) != length) return -1;
  CGZIP2AT payload(compressed.data(), compressed.size());
  if (!payload.ok() || payload.transparent()) return -1;
  std::vector<std::string> records;
  if (!parsePayload(payload.data(), payload.size(), records)) return -1;
  for (std::string& record : records) canvas->HistoryRecord.push_back(std::move(record));
  return 0;
}
