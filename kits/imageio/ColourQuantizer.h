#pragma once
// Reduces a picture's colours to one palette for GIF: boxes of the colour cube split where the squared error
// falls most (Wu's method on a 32-level histogram), the palette then refined by a few rounds of k-means over
// the histogram's cells, and every pixel mapped to its nearest entry. A picture of no more colours than the
// palette may hold keeps them exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imageio {

using PaletteColour = std::array<uint8_t, 3>;

// rgba: count pixels, straight alpha. Pixels with alpha below 128 are left out of the palette and their index
// is left 0. maxColours: 1 to 256. palette gets at most maxColours entries, indices one per pixel.
void quantizeColours(const uint8_t* rgba, size_t count, int maxColours, std::vector<PaletteColour>& palette,
                     std::vector<uint8_t>& indices);

}  // namespace imageio
