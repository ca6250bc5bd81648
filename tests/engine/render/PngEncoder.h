// Encodes RGBA pixels as a PNG file's bytes, so tests and benchmarks write the images they read without
// keeping binary fixtures.
#ifndef QUELLANE_TESTS_ENGINE_RENDER_PNGENCODER_H
#define QUELLANE_TESTS_ENGINE_RENDER_PNGENCODER_H

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rendertest {

// A PNG file of 8-bit RGBA rows, top row first.
inline std::string encodePng(int width, int height, const std::vector<unsigned char>& rgba) {
    auto be32 = [](std::string* out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto chunk = [&](std::string* out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string typed = std::string(type, 4) + data;
        out->append(typed);
        be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                              static_cast<uInt>(typed.size()))));
    };
    std::string header;
    be32(&header, static_cast<uint32_t>(width));
    be32(&header, static_cast<uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(&rgba[static_cast<size_t>(y) * width * 4]), static_cast<size_t>(width) * 4);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(&png, "IHDR", header);
    chunk(&png, "IDAT", packed);
    chunk(&png, "IEND", "");
    return png;
}

}  // namespace rendertest

#endif
