// A codecs module of another build: the functions the loader looks for, and a build tag that is not the
// program's (none at all when QUELLANE_TEST_NO_TAG is defined).
#include <string>

namespace cv {
class Mat;
}

extern "C" {

#ifndef QUELLANE_TEST_NO_TAG
__attribute__((visibility("default"))) const char* quellane_opencv_abi_tag() { return "quellane 0.0.1; another build"; }
#endif

__attribute__((visibility("default"))) bool quellane_opencv_decode(const cv::Mat*, int, cv::Mat*, std::string*) {
  return false;
}
__attribute__((visibility("default"))) bool quellane_opencv_read(const char*, int, cv::Mat*, std::string*) {
  return false;
}
__attribute__((visibility("default"))) bool quellane_opencv_write(const char*, const cv::Mat*, std::string*) {
  return false;
}

}  // extern "C"
