#pragma once
// GIF writing through giflib: colours reduced to one palette of at most 256 entries (ColourQuantizer.h);
// pixels with alpha below 128 become the transparent entry.

#include <cstdint>
#include <string>
#include <vector>

namespace imageio {

// rgba: straight alpha, rows top first, width * 4 bytes a row.
bool encodeGif(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out, std::string& error);

}  // namespace imageio
