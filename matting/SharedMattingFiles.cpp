// Loading of photos and trimaps from image files, through the program's one image decoder (so that the matting
// objects see a photo at the same size and orientation as every other part of the program).

#include <cstdio>
#include <string>

#include <opencv2/imgproc.hpp>

#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/OpenCvCodecs.h"
#include "matting/SharedMatting.h"

namespace matting {

namespace {

// Three-channel BGR, as the matting code has always received colour photos; alpha is dropped, not composited.
bool decodeToBGR(const char* file, cv::Mat& out) {
  if (!file) return false;
  imageio::Bitmap bitmap;
  if (!imageio::decodeFile(file, bitmap, imageio::AlphaMode::Straight)) return false;
  if (bitmap.width <= 0 || bitmap.height <= 0) return false;
  cv::Mat rgba(bitmap.height, bitmap.width, CV_8UC4, bitmap.rgba.data(), static_cast<size_t>(bitmap.width) * 4);
  cv::cvtColor(rgba, out, cv::COLOR_RGBA2BGR);
  return true;
}

}  // namespace

int SharedMatting::loadImage(const char* file, int& width, int& height) {
  releaseLoadData();
  cv::Mat image;
  if (!decodeToBGR(file, image)) {
    std::printf("Loading Image Failed!\n");
    return -1;
  }
  adoptWorkingImage(image);
  width = m_nWidth;
  height = m_nHeight;
  return 0;
}

int SharedMatting::loadImageWithLowResolution(const char* file) {
  releaseLoadData();
  cv::Mat big;
  if (!decodeToBGR(file, big)) {
    std::printf("Loading Image Failed!\n");
    return -1;
  }
  return loadLowResolution(big);
}

int SharedMatting::loadTrimap(const char* file) {
  initTrimapData();
  if (stopped()) return 0;
  m_pTrimap.release();
  cv::Mat trimap;
  if (!decodeToBGR(file, trimap)) {
    std::printf("Loading m_pTrimap Failed!\n");
    return -1;
  }
  // The stages read the trimap at the working size.
  if (trimap.cols != m_nWidth || trimap.rows != m_nHeight) {
    if (m_nWidth <= 0 || m_nHeight <= 0) {
      std::printf("Loading m_pTrimap Failed!\n");
      return -1;
    }
    cv::resize(trimap, trimap, cv::Size(m_nWidth, m_nHeight), 0, 0, cv::INTER_LINEAR);
  }
  m_pTrimap = trimap;
  return 0;
}

int SharedMatting::save(const char* file) const {
  if (!file || !*file || m_pMatte.empty()) return 0;
  // An unknown extension or an unwritable folder is a failed save, not a reason to stop the program.
  std::string error;
  if (imageio::openCvWrite(file, m_pMatte, error)) return 1;
  std::fprintf(stderr, "matting: cannot save the matte to %s: %s\n", file, error.c_str());
  return 0;
}

}  // namespace matting
