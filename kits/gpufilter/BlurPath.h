#pragma once
// Where a background-blur pass runs. A real GPU runs the shader fastest; where OpenGL renders in software
// (Mesa's llvmpipe or softpipe, or an EGL device marked as software) the CPU blur gives the same pixels several
// times sooner, and where no OpenGL context can be made it is the only way. The environment variable
// QUELLANE_BLUR_PATH ("cpu" or "gpu") forces either path, for tests and benchmarks; it is read at every pass.

#include <optional>
#include <string>

namespace gpufilter {

enum class BlurPath { Gpu, Cpu };

// What the filters' OpenGL context says about the machine.
struct RendererFacts {
  bool contextMade = false;     // false: no OpenGL context could be made
  std::string renderer;         // GL_RENDERER
  bool softwareDevice = false;  // EGL reports a software device
};

struct BlurPathChoice {
  BlurPath path = BlurPath::Cpu;
  std::string reason;  // for the log: why this path
};

// The path QUELLANE_BLUR_PATH forces: "cpu" or "gpu" (any case); nothing when unset or anything else.
std::optional<BlurPath> forcedBlurPath();

// Whether GL_RENDERER names one of Mesa's software rasterisers.
bool namesSoftwareRenderer(const std::string& renderer);

// The rule: a forced CPU path is taken as it is; otherwise without a context the CPU; a forced GPU path then
// the GPU; otherwise the CPU where the renderer is a software one, else the GPU.
BlurPathChoice chooseBlurPath(std::optional<BlurPath> forced, const RendererFacts& facts);

// Writes the choice to the log unless it is the one logged last (so a steady choice is said once).
void logBlurPath(const BlurPathChoice& choice);

}  // namespace gpufilter
