/*
 * Keeps one EGL context, with its compiled programs, for each thread that filters. current() makes
 * it on demand in a thread-local slot and reads the renderer facts once; program() makes GL calls,
 * so it must follow current() on the same thread. The thread's end or releaseForThisThread()
 * destroys context and programs together. Threads share only two atomics, the live count and the
 * flag that limits the failure message to one.
 */
#include "kits/gpufilter/FilterContext.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace gpufilter {
namespace {

// One per thread: destroyed (and its EGL context with it) on that thread when the thread ends.
struct ThreadSlot {
  std::unique_ptr<FilterContext> context;
  // Makes later calls return null at once instead of trying EGL again; releaseForThisThread clears
  // it.
  bool failed = false;
};
thread_local ThreadSlot t_slot;

std::atomic<bool> g_failureLogged{false};
std::atomic<int> g_live{0};

// Returns a shader the caller must delete, or 0 with the driver's message in log.
GLuint compile(GLenum type, const std::string& source, std::string& log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so data() is a valid empty string even when the driver reports no
  // log.
  std::vector<char> text_log(size_t(length > 1 ? length : 1));
  glGetShaderInfoLog(shader, GLsizei(text_log.size()), nullptr, text_log.data());
  log = text_log.data();
  glDeleteShader(shader);
  return 0;
}

// Whether the current context's EGL device is a software one (Mesa marks those with EGL_MESA_device_software).
bool currentDeviceIsSoftware() {
  const EGLDisplay display = eglGetCurrentDisplay();
  // The extension is a client one, hence the query without a display; the two EXT calls below
  // depend on it.
  if (display == EGL_NO_DISPLAY || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_query")) return false;
  EGLAttrib device = 0;
  if (!eglQueryDisplayAttribEXT(display, EGL_DEVICE_EXT, &device) || device == 0) return false;
  const char* extensions = eglQueryDeviceStringEXT(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS);
  return extensions != nullptr && std::strstr(extensions, "EGL_MESA_device_software") != nullptr;
}

}  // namespace

bool FilterContext::existsOnThisThread() { return t_slot.context != nullptr; }

FilterContext* FilterContext::current() {
  ThreadSlot& slot = t_slot;
  if (slot.context != nullptr) {
    // GL calls act on whichever context is current, and other code on this thread may have
    // switched it since the last pass.
    if (!slot.context->egl_.isCurrent()) slot.context->egl_.makeCurrent();
    return slot.context.get();
  }
  if (slot.failed) return nullptr;
  std::unique_ptr<FilterContext> made(new FilterContext());
  if (!made->egl_.create() || !made->egl_.makeCurrent()) {
    slot.failed = true;
    // exchange returns the old value, so of several threads failing together just one sees false
    // and prints.
    if (!g_failureLogged.exchange(true)) {
      std::fprintf(stderr, "gpufilter: no OpenGL context for image filters (%s); filtering on the CPU\n",
                   made->egl_.error().c_str());
    }
    return nullptr;
  }
  // Both facts are read from the current context, so this has to come after makeCurrent.
  const GLubyte* renderer = glGetString(GL_RENDERER);
  made->renderer_ = renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "";
  made->softwareDevice_ = currentDeviceIsSoftware();
  slot.context = std::move(made);
  return slot.context.get();
}

void FilterContext::releaseForThisThread() {
  t_slot.context.reset();
  t_slot.failed = false;
}

int FilterContext::liveCount() { return g_live.load(); }

FilterContext::FilterContext() { ++g_live; }

FilterContext::~FilterContext() {
  // Program names belong to this context, so they are deleted while it is current and before it is
  // destroyed. An object whose create() failed skips this step.
  if (egl_.isCreated() && egl_.makeCurrent()) {
    for (const auto& entry : programs_) glDeleteProgram(entry.second);
  }
  egl_.destroy();
  glkit::HeadlessContext::releaseThread();
  --g_live;
}

GLuint FilterContext::program(const std::string& vertexShader, const std::string& fragmentShader) {
  // The zero byte marks where the vertex source ends: without it "ab" + "c" and "a" + "bc" would
  // share a key.
  const std::string key = vertexShader + '\0' + fragmentShader;
  auto found = programs_.find(key);
  if (found != programs_.end()) return found->second;
  std::string log;
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertexShader, log);
  // Skipped after a vertex failure, so log keeps the vertex shader's message.
  const GLuint fragment = vertex != 0 ? compile(GL_FRAGMENT_SHADER, fragmentShader, log) : 0;
  GLuint program = 0;
  if (vertex != 0 && fragment != 0) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations take effect at linking, so they are bound before glLinkProgram.
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "inputTextureCoordinate");
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      char text[1024] = {};
      glGetProgramInfoLog(program, sizeof text, nullptr, text);
      log = text;
      glDeleteProgram(program);
      program = 0;
    }
  }
  // A shader still attached to the linked program is only marked here and goes when the program
  // does.
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  // A failure is not stored: the next request for the same pair compiles and logs again.
  if (program == 0) {
    std::fprintf(stderr, "gpufilter: shader program failed: %s\n", log.c_str());
    return 0;
  }
  programs_.emplace(key, program);
  return program;
}

}  // namespace gpufilter
