#pragma once
// Rasterises a string in a system font into a white-on-transparent bitmap, with the engine's rules for
// wrapping, box size and placement. Safe to call from any thread.

#include "kits/imageio/ImageDecoder.h"

#include <string>

namespace imageio {

// Alignment code: low four bits horizontal (1 left, 2 right, 3 centre), next four vertical (1 top, 2 bottom,
// 3 centre); 0x11 to 0x33 are the codes in use. Other horizontal values act as left, other vertical values as
// centre.
constexpr int kAlignHorizontalMask = 0x0F;
constexpr int kAlignVerticalShift = 4;

struct TextRequest {
  std::string text;      // UTF-8; "\n", "\r\n", "\r", U+2028 and U+2029 break lines
  std::string fontName;  // a family name ("Arial", "Marker Felt"...) or a path to a font file
  int fontSize = 12;     // in pixels (points at one pixel a point); 0 or less means 12
  int boxWidth = 0;      // 0: as wide as the text
  int boxHeight = 0;     // 0: as high as the text
  int alignment = 0x11;
};

// On success out holds the bitmap: the box (or the text's measured size, integer parts) wide, at least as high
// as the text, colour premultiplied white (every channel equals the glyph coverage), hasAlpha and premultiplied
// both true. A box of width 0 with a height gives a bitmap of width 0 and no pixels. Fails, leaving out
// untouched, for text that measures nothing (empty, or line breaks only), when no font can be loaded, or when
// the bitmap would exceed the image size limits.
bool rasterizeText(const TextRequest& request, Bitmap& out, std::string* error = nullptr);

// The measured size of the text as it would be laid out (wrapping included), before the box is applied.
bool measureText(const TextRequest& request, float& width, float& height, std::string* error = nullptr);

}  // namespace imageio
