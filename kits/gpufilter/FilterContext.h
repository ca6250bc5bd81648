#pragma once
// The OpenGL context the image filters of one thread draw in: a surfaceless EGL context that the thread makes
// at its first filter pass and destroys itself when it ends (or earlier, by releaseForThisThread). Contexts of
// different threads share nothing, so a worker filters while the window's context draws on the main thread.
// The compiled programs are kept per context: every pass makes new filter objects, but a shader is compiled
// once per thread.

#include "kits/gl/HeadlessContext.h"

#include <epoxy/gl.h>

#include <map>
#include <string>

namespace gpufilter {

class FilterContext {
 public:
  ~FilterContext();
  FilterContext(const FilterContext&) = delete;
  FilterContext& operator=(const FilterContext&) = delete;

  // The calling thread's context, current on it; made on first use. Null when no EGL context can be made
  // on this thread (the cause is logged once per process; the thread does not try again).
  static FilterContext* current();
  // Destroys the calling thread's context and frees EGL's state for the thread; the next pass makes a new one.
  static void releaseForThisThread();
  // The contexts alive in the process (one per thread that filtered and has neither ended nor released it).
  static int liveCount();

  // GL_RENDERER of the context, and whether EGL says its device renders in software (EGL_MESA_device_software).
  const std::string& renderer() const { return renderer_; }
  bool softwareDevice() const { return softwareDevice_; }

  // Whether the calling thread holds a context now (without making one).
  static bool existsOnThisThread();

  // The linked program of these two shaders, compiled at the first request in this context. The vertex
  // attributes are "position" (0) and "inputTextureCoordinate" (1). 0 when compiling fails (logged).
  GLuint program(const std::string& vertexShader, const std::string& fragmentShader);

 private:
  FilterContext();

  glkit::HeadlessContext egl_;
  std::string renderer_;
  bool softwareDevice_ = false;
  std::map<std::string, GLuint> programs_;
};

}  // namespace gpufilter
