// Files the rendering tests write for the loaders to read: images, property lists and font descriptors in a
// temporary folder that goes with the test.
#ifndef QUELLANE_TESTS_ENGINE_RENDER_RENDERFILES_H
#define QUELLANE_TESTS_ENGINE_RENDER_RENDERFILES_H

#include <functional>
#include <string>
#include <vector>

#include "PngEncoder.h"
#include "RenderTestSupport.h"
#include "tests/engine/platform/TempFolder.h"

namespace rendertest {

// Writes a width x height PNG whose pixel (x, y), counted from the top left, is colour(x, y).
inline std::string writePng(const TempFolder& folder, const std::string& relative, int width, int height,
                            const std::function<RGBA(int, int)>& colour) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RGBA c = colour(x, y);
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return folder.write(relative, encodePng(width, height, pixels));
}

inline std::string writeSolidPng(const TempFolder& folder, const std::string& relative, int width, int height,
                                 RGBA colour) {
    return writePng(folder, relative, width, height, [colour](int, int) { return colour; });
}

// An XML property list around the given body (a <dict> ... </dict>).
inline std::string plistText(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

}  // namespace rendertest

#endif
