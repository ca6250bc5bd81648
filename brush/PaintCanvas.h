#pragma once
// The brush engine's per-layer drawing state behind a canvas handle: its tiled surface and the text record of
// the calls made to it.

#include <cstdint>
#include <string>
#include <vector>

class TiledSurface;

// A record never holds more than this many characters, so a caller's buffer of DW_EVENT_CAPACITY bytes always
// takes one with its NUL.
constexpr int DW_EVENT_CAPACITY = 300;

struct PAINT_CANVAS {
  uint32_t id;     // seconds since 1970 at creation; printed in every record
  uint32_t fixed;  // 8 at creation; nothing reads it
  std::vector<std::string> HistoryRecord;
  TiledSurface* surface;
};

// Appends one record formatted like printf (cut to DW_EVENT_CAPACITY - 1 characters); when print is set it
// also goes to standard output.
void AddCanvasRecord(PAINT_CANVAS* canvas, bool print, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
