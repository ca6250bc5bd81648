/*
 * Finds a shared library beside the program or in its build tree, loads it with dlopen and
 * forwards decode, read and write calls to the functions it exports. The first such call runs the
 * search and the load under a once-flag; later calls share the stored result, whether function
 * pointers or the cause of failure. A library is accepted only after its build tag matches and its
 * functions are found, and OpenEXR is enabled before the pointers are handed out.
 */
#include "kits/imageio/OpenCvCodecs.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace imageio {

namespace {

// readlink adds no terminator, so the string is built from the returned length; a failure gives an
// empty string, which yields no candidates.
std::string executablePath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n <= 0 ? std::string() : std::string(path, size_t(n));
}

// "/opt/q/bin/quellane" gives "/opt/q/bin", and a second call gives "/opt/q". A path without a
// slash gives an empty string, and so does "/quellane".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Either the functions are set, or they are all null and error holds the cause.
struct Module {
  OpenCvCodecsModule functions;
  std::string error;
};

Module Load() {
  Module m;
  const std::vector<std::string> candidates = openCvCodecsModuleCandidates(executablePath());
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), F_OK) != 0) continue;
    // The first module present is the program's: a wrong one is refused, not passed over for another.
    if (!loadOpenCvCodecsModule(candidate, m.functions, m.error)) m.functions = OpenCvCodecsModule();
    return m;
  }
  m.error = "OpenCV's image codecs are missing (" QUELLANE_OPENCV_CODECS_MODULE
            " in ../lib/quellane beside the program)";
  return m;
}

// A failed load is kept too: later calls report the same error without looking at the disk again.
const Module& TheModule() {
  static std::once_flag once;
  static Module module;
  std::call_once(once, [] { module = Load(); });
  return module;
}

}  // namespace

std::vector<std::string> openCvCodecsModuleCandidates(const std::string& executable) {
  std::vector<std::string> found;
  // <prefix>/bin/quellane finds <prefix>/lib/quellane.
  const std::string bin = folderOf(executable);
  if (!bin.empty()) {
    const std::string prefix = folderOf(bin);
    found.push_back(prefix + "/lib/quellane/" QUELLANE_OPENCV_CODECS_MODULE);
  }
  // Programs of the build tree (its app, its tests in folders of their own) use the tree's module.
  const std::string tree = QUELLANE_BUILD_TREE;
  // The slash check keeps a sibling folder out: with the tree "/b", "/b2/app" matches the first
  // two characters but has '2' where '/' must be. The size test comes first, so that index is in
  // range.
  if (!tree.empty() && executable.size() > tree.size() + 1 && executable.compare(0, tree.size(), tree) == 0 &&
      executable[tree.size()] == '/') {
    const std::string built = tree + "/lib/quellane/" QUELLANE_OPENCV_CODECS_MODULE;
    // A program in the tree's own bin folder has already produced this path above.
    if (std::find(found.begin(), found.end(), built) == found.end()) found.push_back(built);
  }
  return found;
}

bool loadOpenCvCodecsModule(const std::string& path, OpenCvCodecsModule& module, std::string& error) {
  // Kept to the end of the process: OpenCV's codecs keep state of their own.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    const char* why = dlerror();
    error = std::string("OpenCV's image codecs cannot be loaded: ") + (why ? why : path);
    return false;
  }
  const auto tag = reinterpret_cast<OpenCvAbiTagFunction>(dlsym(library, "quellane_opencv_abi_tag"));
  const char* theirs = tag ? tag() : nullptr;
  // Compared before any function that takes a cv::Mat or std::string is looked up, as those types
  // must have the same layout on both sides.
  if (theirs == nullptr || std::strcmp(theirs, QUELLANE_OPENCV_CODECS_ABI_TAG) != 0) {
    error = "OpenCV's image codecs at " + path + " belong to another build of the program (" +
            (theirs ? theirs : "no build tag") + ")";
    return false;
  }
  OpenCvCodecsModule loaded;
  loaded.decode = reinterpret_cast<OpenCvDecodeFunction>(dlsym(library, "quellane_opencv_decode"));
  loaded.read = reinterpret_cast<OpenCvReadFunction>(dlsym(library, "quellane_opencv_read"));
  loaded.write = reinterpret_cast<OpenCvWriteFunction>(dlsym(library, "quellane_opencv_write"));
  const auto enableExr = reinterpret_cast<OpenCvEnableExrFunction>(dlsym(library, "quellane_opencv_enable_exr"));
  if (!loaded.decode || !loaded.read || !loaded.write || !enableExr) {
    error = "OpenCV's image codecs module at " + path + " is incomplete";
    return false;
  }
  enableExr();
  // Assigned only once every check has passed, so a failed load leaves the caller's module as it
  // was.
  module = loaded;
  return true;
}

bool openCvDecode(const cv::Mat& encoded, int flags, cv::Mat& decoded, std::string& error) {
  const Module& m = TheModule();
  // A null pointer here means the load failed, so the stored cause is passed on.
  if (!m.functions.decode) {
    error = m.error;
    return false;
  }
  return m.functions.decode(&encoded, flags, &decoded, &error);
}

bool openCvRead(const std::string& path, int flags, cv::Mat& decoded, std::string& error) {
  const Module& m = TheModule();
  if (!m.functions.read) {
    error = m.error;
    return false;
  }
  return m.functions.read(path.c_str(), flags, &decoded, &error);
}

bool openCvWrite(const std::string& path, const cv::Mat& image, std::string& error) {
  const Module& m = TheModule();
  if (!m.functions.write) {
    error = m.error;
    return false;
  }
  return m.functions.write(path.c_str(), &image, &error);
}

}  // namespace imageio
