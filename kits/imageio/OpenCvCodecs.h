#pragma once
// OpenCV's image codecs, loaded the first time they are needed (see kits/opencvcodecs): only JPEG 2000 and
// OpenEXR pictures are read through them, and a start that reads neither never loads them. Any thread.

#include <string>

#include <opencv2/core.hpp>

namespace imageio {

// cv::imdecode(encoded, flags) into decoded; false with the cause in error when the codecs cannot be loaded
// or OpenCV throws. An undecodable picture is true with decoded empty, as cv::imdecode has it.
bool openCvDecode(const cv::Mat& encoded, int flags, cv::Mat& decoded, std::string& error);
// cv::imwrite(path, image); false with the cause in error.
bool openCvWrite(const std::string& path, const cv::Mat& image, std::string& error);

// The module's two functions.
using OpenCvDecodeFunction = bool (*)(const cv::Mat* encoded, int flags, cv::Mat* decoded, std::string* error);
using OpenCvWriteFunction = bool (*)(const char* path, const cv::Mat* image, std::string* error);

}  // namespace imageio
