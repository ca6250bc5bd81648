#pragma once
// Pieces every decoding path shares: the size policy and the final pass over the pixels.

#include "kits/imageio/ImageDecoder.h"

#include <string>

namespace imageio {

// The upright size a decode scales the picture to (0 x 0: its own size); turned when the file's orientation
// swaps its sides, so the stored picture is scaled to height x width before it is turned upright.
struct DecodeTarget {
  int width = 0;
  int height = 0;
  bool turned = false;
};

// True when an image of this size may be allocated; otherwise puts the reason into error. encodedBytes, when
// not 0, is the size of the encoded data: a few bytes claiming a huge picture are damage, not compression.
bool acceptImageSize(long long width, long long height, uint64_t encodedBytes, std::string& error);

// Sets hasAlpha from the pixels (false when every alpha byte is 255) and premultiplies when asked.
void finishBitmap(Bitmap& bitmap, AlphaMode alpha);

}  // namespace imageio
