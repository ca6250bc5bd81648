#pragma once
// A tracking area (the stand-in for NSTrackingArea): a rectangle of a view whose owner hears the pointer
// entering and leaving it.

#include "kits/appkit/Geometry.h"

namespace appkit {

class Responder;

// AppKit's option bits.
enum TrackingOption : unsigned {
  kTrackingMouseEnteredAndExited = 0x01,
  kTrackingMouseMoved = 0x02,
  kTrackingActiveInActiveApp = 0x40,
  kTrackingActiveAlways = 0x80,
  kTrackingInVisibleRect = 0x200,
};

struct TrackingArea {
  Rect rect;  // in the view's coordinates (bottom-left origin)
  unsigned options = kTrackingMouseEnteredAndExited | kTrackingActiveInActiveApp;
  Responder* owner = nullptr;  // not owned; null: the view itself
};

inline bool rectContains(const Rect& r, const Point& p) {
  return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
         p.y < r.origin.y + r.size.height;
}

}  // namespace appkit
