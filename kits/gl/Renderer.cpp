/*
 * Reads the renderer's name on a short-lived thread and recognises software renderers by a
 * lower-case substring search.
 */
#include "kits/gl/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <thread>

#include "kits/gl/HeadlessContext.h"

namespace glkit {

bool namesSoftwareRenderer(const std::string& renderer)
{
    std::string name = renderer;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
}

std::string probeHeadlessRenderer()
{
    std::string renderer;
    std::thread probe([&renderer] {
        HeadlessContext context;
        if (context.create() && context.makeCurrent()) {
            const GLubyte* name = glGetString(GL_RENDERER);
            // Copied while the context lives, since the string belongs to GL.
            if (name)
                renderer = reinterpret_cast<const char*>(name);
        }
        // Destroyed explicitly, because the destructor would run only after releaseThread.
        context.destroy();
        HeadlessContext::releaseThread();
    });
    // The thread writes to a local of this function, so it must end before the return.
    probe.join();
    return renderer;
}

}  // namespace glkit
