/*
 * Settles where a blur pass runs and reports it. An environment override and the facts of the
 * OpenGL context go into chooseBlurPath, which touches no shared state and returns the path with
 * its reason. logBlurPath then turns that pair into one line, and the last line written is the
 * only thing kept between calls.
 */
#include "kits/gpufilter/BlurPath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kits/gl/Renderer.h"

namespace gpufilter {
namespace {

std::string lowerCase(std::string text) {
  // tolower is undefined for negative values other than EOF, so bytes above 127 must arrive as
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<BlurPath> forcedBlurPath() {
  const char* value = std::getenv("QUELLANE_BLUR_PATH");
  if (value == nullptr) return std::nullopt;
  const std::string path = lowerCase(value);
  if (path == "cpu") return BlurPath::Cpu;
  if (path == "gpu") return BlurPath::Gpu;
  return std::nullopt;
}

bool namesSoftwareRenderer(const std::string& renderer) { return glkit::namesSoftwareRenderer(renderer); }

BlurPathChoice chooseBlurPath(std::optional<BlurPath> forced, const RendererFacts& facts) {
  if (forced == BlurPath::Cpu) return {BlurPath::Cpu, "QUELLANE_BLUR_PATH=cpu"};
  // Tested before the forced GPU path, so "gpu" without a context still ends on the CPU.
  if (!facts.contextMade) return {BlurPath::Cpu, "no OpenGL context can be made"};
  const std::string renderer = "renderer \"" + facts.renderer + "\"";
  if (forced == BlurPath::Gpu) return {BlurPath::Gpu, "QUELLANE_BLUR_PATH=gpu, " + renderer};
  if (namesSoftwareRenderer(facts.renderer)) return {BlurPath::Cpu, renderer + " renders in software"};
  if (facts.softwareDevice) return {BlurPath::Cpu, renderer + " is on a software EGL device"};
  return {BlurPath::Gpu, renderer};
}

void logBlurPath(const BlurPathChoice& choice) {
  static std::mutex loggedMutex;  // guards logged
  static std::string logged;
  const std::string line = std::string("gpufilter: background blur on the ") +
                           (choice.path == BlurPath::Gpu ? "GPU" : "CPU") + " (" + choice.reason + ")";
  std::lock_guard<std::mutex> lock(loggedMutex);
  // Only the latest line is remembered: GPU, CPU, GPU prints three lines.
  if (line == logged) return;
  logged = line;
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace gpufilter
