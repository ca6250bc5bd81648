#pragma once
// Rectangles worked out in 64 bits, handed on as a DW_RECT.

#include <algorithm>
#include <climits>

#include "document/DocumentTypes.h"

// A rectangle worked out in 64 bits (cells the canvas addresses, moved by any layer offset a document holds),
// held to what a DW_RECT carries: both edges within the int range, the width what lies between them.
inline DW_RECT ClampedRect(long long left, long long top, long long width, long long height) {
  auto toInt = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  const int l = toInt(left), t = toInt(top);
  return DW_RECT{l, t, toInt(static_cast<long long>(toInt(left + width)) - l),
                 toInt(static_cast<long long>(toInt(top + height)) - t)};
}
