// OpenCV's image codecs in a module of their own. libopencv_imgcodecs brings GDAL, HDF5, poppler, OpenEXR and
// OpenJPEG with it, over a hundred libraries that a start would load for nothing: kits/imageio loads this module
// the first time a picture needs OpenCV (a JPEG 2000 or OpenEXR file, a matte saved by OpenCV).
#include <exception>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "kits/imageio/OpenCvCodecs.h"

extern "C" {

__attribute__((visibility("default"))) bool quellane_opencv_decode(const cv::Mat* encoded, int flags, cv::Mat* decoded,
                                                                    std::string* error) {
  try {
    *decoded = cv::imdecode(*encoded, flags);
    return true;
  } catch (const cv::Exception& e) {
    *error = e.err;
  } catch (const std::exception& e) {
    *error = e.what();
  }
  return false;
}

__attribute__((visibility("default"))) bool quellane_opencv_write(const char* path, const cv::Mat* image,
                                                                   std::string* error) {
  try {
    if (cv::imwrite(path, *image)) return true;
    *error = "OpenCV could not write the file";
  } catch (const cv::Exception& e) {
    *error = e.what();
  } catch (const std::exception& e) {
    *error = e.what();
  }
  return false;
}

}  // extern "C"

// The loader names the functions by these types: a change on one side fails to build.
static_assert(std::is_same_v<decltype(&quellane_opencv_decode), imageio::OpenCvDecodeFunction>);
static_assert(std::is_same_v<decltype(&quellane_opencv_write), imageio::OpenCvWriteFunction>);
