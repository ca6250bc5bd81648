#include "kits/imageio/OpenCvCodecs.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <mutex>

namespace imageio {

namespace {

struct Module {
  OpenCvDecodeFunction decode = nullptr;
  OpenCvWriteFunction write = nullptr;
  std::string error;
};

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, size_t(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

// The module lies in lib/quellane beside the program's folder or one of the folders above it: <prefix>/bin
// installed, <build>/app or <build>/tests/... in the build tree.
Module Load() {
  Module m;
  std::string dir = ExecutableFolder();
  void* library = nullptr;
  for (int up = 0; up < 6 && !dir.empty() && !library; ++up) {
    const std::string candidate = dir + "/lib/quellane/" QUELLANE_OPENCV_CODECS_MODULE;
    if (access(candidate.c_str(), R_OK) == 0) {
      // Kept to the end of the process: OpenCV's codecs keep state of their own.
      library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
      if (!library) {
        const char* why = dlerror();
        m.error = std::string("OpenCV's image codecs cannot be loaded: ") + (why ? why : candidate);
        return m;
      }
    }
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos || slash == 0 ? "" : dir.substr(0, slash);
  }
  if (!library) {
    m.error = "OpenCV's image codecs are missing (" QUELLANE_OPENCV_CODECS_MODULE " beside the program)";
    return m;
  }
  m.decode = reinterpret_cast<OpenCvDecodeFunction>(dlsym(library, "quellane_opencv_decode"));
  m.write = reinterpret_cast<OpenCvWriteFunction>(dlsym(library, "quellane_opencv_write"));
  if (!m.decode || !m.write) m.error = "OpenCV's image codecs module is incomplete";
  return m;
}

const Module& TheModule() {
  static std::once_flag once;
  static Module module;
  std::call_once(once, [] { module = Load(); });
  return module;
}

}  // namespace

bool openCvDecode(const cv::Mat& encoded, int flags, cv::Mat& decoded, std::string& error) {
  const Module& m = TheModule();
  if (!m.decode) {
    error = m.error;
    return false;
  }
  return m.decode(&encoded, flags, &decoded, &error);
}

bool openCvWrite(const std::string& path, const cv::Mat& image, std::string& error) {
  const Module& m = TheModule();
  if (!m.write) {
    error = m.error;
    return false;
  }
  return m.write(path.c_str(), &image, &error);
}

}  // namespace imageio
