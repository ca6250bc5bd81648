#pragma once
// OpenCV's image codecs, loaded the first time they are needed (see kits/opencvcodecs): only JPEG 2000 and
// OpenEXR pictures are read through them, and a start that reads neither never loads them. Any thread.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imageio {

// cv::imdecode(encoded, flags) into decoded; false with the cause in error when the codecs cannot be loaded
// or OpenCV throws. An undecodable picture is true with decoded empty, as cv::imdecode has it.
bool openCvDecode(const cv::Mat& encoded, int flags, cv::Mat& decoded, std::string& error);
// cv::imread(path, flags) into decoded, the same way.
bool openCvRead(const std::string& path, int flags, cv::Mat& decoded, std::string& error);
// cv::imwrite(path, image); false with the cause in error.
bool openCvWrite(const std::string& path, const cv::Mat& image, std::string& error);

// The module's functions.
using OpenCvDecodeFunction = bool (*)(const cv::Mat* encoded, int flags, cv::Mat* decoded, std::string* error);
using OpenCvReadFunction = bool (*)(const char* path, int flags, cv::Mat* decoded, std::string* error);
using OpenCvWriteFunction = bool (*)(const char* path, const cv::Mat* image, std::string* error);
using OpenCvAbiTagFunction = const char* (*)();
using OpenCvEnableExrFunction = void (*)();

#define QUELLANE_CODECS_STRINGIFY2(x) #x
#define QUELLANE_CODECS_STRINGIFY(x) QUELLANE_CODECS_STRINGIFY2(x)
// cv::Mat and std::string cross between the program and the module: both must come from one build of the
// program with one compiler, one OpenCV and one string layout. The module answers its tag; the loader refuses a
// module whose tag is not its own.
#ifndef QUELLANE_OPENCV_CODECS_ABI_TAG
#define QUELLANE_OPENCV_CODECS_ABI_TAG                                                                  \
  "quellane " QUELLANE_VERSION "; compiler " __VERSION__ "; OpenCV " CV_VERSION "; cxx11 strings " \
  QUELLANE_CODECS_STRINGIFY(_GLIBCXX_USE_CXX11_ABI)
#endif

// The files the module is looked for in, for the program at executablePath: its own ../lib/quellane, and the
// build tree's lib/quellane when the program lies inside that build tree. Never a folder of another prefix.
std::vector<std::string> openCvCodecsModuleCandidates(const std::string& executablePath);

// Loads the module at path, checks its tag and functions, and lets OpenCV read OpenEXR; false with the cause in
// error.
struct OpenCvCodecsModule {
  OpenCvDecodeFunction decode = nullptr;
  OpenCvReadFunction read = nullptr;
  OpenCvWriteFunction write = nullptr;
};
bool loadOpenCvCodecsModule(const std::string& path, OpenCvCodecsModule& module, std::string& error);

}  // namespace imageio
