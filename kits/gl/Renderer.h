#ifndef QUELLANE_KITS_GL_RENDERER_H
#define QUELLANE_KITS_GL_RENDERER_H

#include <string>

namespace glkit {

// Whether a GL_RENDERER string names one of Mesa's software rasterisers (llvmpipe, softpipe).
bool namesSoftwareRenderer(const std::string& renderer);

// GL_RENDERER of a headless context ("" when none can be made). The context is made, read and destroyed on a
// thread of its own, so the calling thread keeps no EGL state; it costs the driver's loading, once.
std::string probeHeadlessRenderer();

}  // namespace glkit

#endif
