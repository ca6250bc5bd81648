// The binary event file: a 4-byte little-endian length, then one gzip member holding the payload
//   total (4 bytes, the payload's own length) | count (4) | count x { size = length + 1 (4) | text | NUL }.

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "brush/BrushEngine.h"
#include "brush/BrushLog.h"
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

// Reads a payload as it is decompressed, so that the memory used stays that of the records it holds: a small
// file that inflates to gigabytes is refused at its first byte that does not fit, not once it is all in memory.
class PayloadReader {
 public:
  bool take(const unsigned char* bytes, size_t count) {
    m_consumed += count;
    if (m_headerRead && m_consumed > m_total) return false;  // longer than it says
    m_pending.insert(m_pending.end(), bytes, bytes + count);
    size_t offset = 0;
    bool ok = true;
    while (ok) {
      const size_t left = m_pending.size() - offset;
      if (!m_headerRead) {
        if (left < 8) break;
        m_total = getLittleEndian(m_pending.data() + offset);
        m_count = getLittleEndian(m_pending.data() + offset + 4);
        m_headerRead = true;
        offset += 8;
        if (m_total > DW_EVENT_FILE_MAX_BYTES || m_count > DW_EVENT_FILE_MAX_RECORDS) {
          DW_Log("event file refused: it holds %u records in %u bytes, more than the %u records in %u bytes one "
                 "file may hold",
                 m_count, m_total, DW_EVENT_FILE_MAX_RECORDS, DW_EVENT_FILE_MAX_BYTES);
          return false;
        }
        // Every record takes at least five bytes.
        ok = m_total >= 8 && m_count <= (m_total - 8) / 5 && m_consumed <= m_total;
        continue;
      }
      if (left < 4) break;
      const uint32_t size = getLittleEndian(m_pending.data() + offset);
      if (size < 1 || size > static_cast<uint32_t>(DW_EVENT_CAPACITY) || m_records.size() >= m_count) return false;
      if (left - 4 < size) break;
      const char* text = reinterpret_cast<const char*>(m_pending.data() + offset + 4);
      if (text[size - 1] != '\0' || std::strlen(text) + 1 != size) return false;
      m_records.emplace_back(text);
      offset += 4 + size;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(offset));
    return ok;
  }
  // True when the payload was whole: every record read and nothing left over.
  bool complete() const {
    return m_headerRead && m_consumed == m_total && m_records.size() == m_count && m_pending.empty();
  }
  std::vector<std::string>& records() { return m_records; }

 private:
  std::vector<unsigned char> m_pending;  // bytes of a record not yet whole
  std::vector<std::string> m_records;
  uint64_t m_consumed = 0;
  uint32_t m_total = 0;
  uint32_t m_count = 0;
  bool m_headerRead = false;
};
}  // namespace

int SaveEvents(void* handle, FILE* file) {
  auto* canvas = static_cast<PAINT_CANVAS*>(handle);
  if (!canvas || !file) return -1;
  size_t total = 8;
  for (const std::string& record : canvas->HistoryRecord) total += record.size() + 5;
  // Written only when it can be read back.
  if (total > DW_EVENT_FILE_MAX_BYTES || canvas->HistoryRecord.size() > DW_EVENT_FILE_MAX_RECORDS) {
    DW_Log("event file not written: %zu records in %zu bytes, more than the %u records in %u bytes one file may "
           "hold",
           canvas->HistoryRecord.size(), total, DW_EVENT_FILE_MAX_RECORDS, DW_EVENT_FILE_MAX_BYTES);
    return -1;
  }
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
  PayloadReader reader;
  bool transparent = false;
  const bool read = GunzipStream(
      compressed.data(), compressed.size(),
      [&reader](const unsigned char* bytes, size_t count) { return reader.take(bytes, count); }, &transparent);
  if (!read || transparent || !reader.complete()) return -1;
  for (std::string& record : reader.records()) canvas->HistoryRecord.push_back(std::move(record));
  return 0;
}
