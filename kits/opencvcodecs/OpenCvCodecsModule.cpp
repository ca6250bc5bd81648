// OpenCV's image codecs in a module of their own. libopencv_imgcodecs brings GDAL, HDF5, poppler, OpenEXR and
// OpenJPEG with it, over a hundred libraries that a start would load for nothing: kits/imageio loads this module
// the first time a picture needs OpenCV (a JPEG 2000 or OpenEXR file, a matte saved by OpenCV).
#include <cstdlib>
#include <exception>
#include <string>
#include <type_traits>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "kits/imageio/OpenCvCodecs.h"

namespace {

// Runs an OpenCV call; an exception becomes false with its message in error (none crosses the module's edge).
template <class Call>
bool guarded(std::string* error, Call&& call) {
  try {
    return call();
  } catch (const cv::Exception& e) {
    *error = e.err;
  } catch (const std::exception& e) {
    *error = e.what();
  }
  return false;
}

}  // namespace

extern "C" {

// The build this module belongs to; the loader refuses it for any other.
__attribute__((visibility("default"))) const char* quellane_opencv_abi_tag() { return QUELLANE_OPENCV_CODECS_ABI_TAG; }

__attribute__((visibility("default"))) bool quellane_opencv_decode(const cv::Mat* encoded, int flags, cv::Mat* decoded,
                                                                    std::string* error) {
  return guarded(error, [&] {
    *decoded = cv::imdecode(*encoded, flags);
    return true;
  });
}

// Reads from the path itself: cv::imdecode copies OpenEXR data into a temporary file first.
__attribute__((visibility("default"))) bool quellane_opencv_read(const char* path, int flags, cv::Mat* decoded,
                                                                  std::string* error) {
  return guarded(error, [&] {
    *decoded = cv::imread(path, flags);
    return true;
  });
}

__attribute__((visibility("default"))) bool quellane_opencv_write(const char* path, const cv::Mat* image,
                                                                   std::string* error) {
  return guarded(error, [&] {
    if (cv::imwrite(path, *image)) return true;
    *error = "OpenCV could not write the file";
    return false;
  });
}

// OpenCV reads whether it may read OpenEXR from its environment once, when it first makes an EXR codec. Made
// here, with the switch in the environment for this call alone: no process the program starts inherits it. A
// value the user set stands, and is read as they set it.
__attribute__((visibility("default"))) void quellane_opencv_enable_exr() {
  constexpr const char* kSwitch = "OPENCV_IO_ENABLE_OPENEXR";
  if (std::getenv(kSwitch)) return;
  setenv(kSwitch, "1", 1);
  try {
    cv::haveImageWriter(".exr");
  } catch (const std::exception&) {
  }
  unsetenv(kSwitch);
}

}  // extern "C"

// The loader names the functions by these types: a change on one side fails to build.
static_assert(std::is_same_v<decltype(&quellane_opencv_decode), imageio::OpenCvDecodeFunction>);
static_assert(std::is_same_v<decltype(&quellane_opencv_read), imageio::OpenCvReadFunction>);
static_assert(std::is_same_v<decltype(&quellane_opencv_write), imageio::OpenCvWriteFunction>);
static_assert(std::is_same_v<decltype(&quellane_opencv_abi_tag), imageio::OpenCvAbiTagFunction>);
static_assert(std::is_same_v<decltype(&quellane_opencv_enable_exr), imageio::OpenCvEnableExrFunction>);
