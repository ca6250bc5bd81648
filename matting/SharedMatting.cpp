// The matting object: loading of the photo and the trimap, the run, the matte and the cut-out.

#include "matting/SharedMatting.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "matting/MattingProgress.h"
#include "matting/OneCut.h"

namespace matting {

SharedMatting::SharedMatting(DisplayCallback display, TrimapCallback trimap, InfoCallback info)
    : m_fnDisplay(std::move(display)), m_fnRefreshTrimap(std::move(trimap)), m_fnInfo(std::move(info)) {}

SharedMatting::~SharedMatting() {
  releaseLoadData();
  m_mask.release();
  m_binaryMask.release();
  m_binPerPixel.release();
}

void SharedMatting::releaseLoadData() {
  m_pImage.release();
  m_pBigImage.release();
  m_pTrimap.release();
  m_pMatte.release();
  m_pResult.release();
  m_pForeground.release();
  m_bigMatte.release();
  m_bigForeground.release();
  m_mask.release();
  m_binaryMask.release();
  m_oneCutGraph.reset();
  // The photo's working arrays go with it, memory and all.
  std::vector<Point>().swap(m_vectorUnknown);
  std::vector<Tuple>().swap(m_vectorTuple);
  std::vector<Ftuple>().swap(m_vectorFtuple);
  m_trimapValue.clear();
  m_alpha.clear();
  m_unknownIndex.clear();
  m_pImageBuffer.clear();
  m_pImageBuffer.shrink_to_fit();
  m_nImageBufferWidth = m_nImageBufferHeight = 0;
  m_nWidth = m_nHeight = 0;
  m_nStep = 0;
  m_nChannels = 0;
  m_pData = nullptr;
}

void SharedMatting::resetImageSize(int& width, int& height) {
  if (width <= 0 || height <= 0) return;
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  if (width < height) {
    if (ratio > 0.75f && width >= 241) {
      height = height * 240 / width;
      width = 240;
    } else if (ratio <= 0.75f && height >= 321) {
      width = width * 320 / height;
      height = 320;
    }
  } else {
    if (ratio > 1.3333334f && width >= 321) {
      height = height * 320 / width;
      width = 320;
    } else if (ratio <= 1.3333334f && height >= 241) {
      width = width * 240 / height;
      height = 240;
    }
  }
}

void SharedMatting::adoptWorkingImage(const cv::Mat& image) {
  m_pImage = image;
  m_nWidth = image.cols;
  m_nHeight = image.rows;
  m_nStep = image.step[0];
  m_nChannels = image.channels();
  m_pData = image.data;
  const size_t pixels = static_cast<size_t>(m_nWidth) * m_nHeight;
  m_trimapValue.assign(pixels, 0);
  m_alpha.assign(pixels, 0);
  m_unknownIndex.assign(pixels, -1);
  m_pMatte = cv::Mat(m_nHeight, m_nWidth, CV_8UC1, cv::Scalar(0));
  m_pForeground = cv::Mat(m_nHeight, m_nWidth, CV_8UC3, cv::Scalar::all(0));
}

int SharedMatting::loadLowResolution(const cv::Mat& big) {
  m_pBigImage = big;
  int w = big.cols, h = big.rows;
  resetImageSize(w, h);
  cv::Mat small;
  cv::resize(big, small, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  adoptWorkingImage(small);

  if (m_mask.rows != h || m_mask.cols != w || m_mask.type() != CV_8UC1) m_mask.create(h, w, CV_8UC1);
  if (m_binaryMask.rows != h || m_binaryMask.cols != w || m_binaryMask.type() != CV_8UC1)
    m_binaryMask.create(h, w, CV_8UC1);
  resetMask();
  if (m_binPerPixel.rows != h || m_binPerPixel.cols != w || m_binPerPixel.type() != CV_32FC1)
    m_binPerPixel.create(h, w, CV_32FC1);
  cv::Mat copy = m_pImage.clone();
  getBinPerPixel(m_binPerPixel, copy, 64, m_nUsedBins);
  getEdgeVariance(copy, 1, m_fEdgeVariance);
  return 0;
}

namespace {

// A caller's buffer (RGBA, bottom row first) as a top-row-first image with channels 0 and 2 swapped; an
// unusable buffer is reported and gives an empty image.
cv::Mat imageFromBuffer(const unsigned char* buffer, int width, int height, int channels) {
  if (!buffer || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
    std::printf("Loading Image Failed!\n");
    return cv::Mat();
  }
  cv::Mat view(height, width, CV_8UC(channels), const_cast<unsigned char*>(buffer),
               static_cast<size_t>(width) * channels);
  cv::Mat swapped;
  cv::cvtColor(view, swapped, channels == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
  cv::flip(swapped, swapped, 0);
  return swapped;
}

}  // namespace

int SharedMatting::loadImageWithBuffer(const unsigned char* buffer, int width, int height, int channels) {
  cv::Mat image = imageFromBuffer(buffer, width, height, channels);
  if (image.empty()) return -1;
  if (!m_pImage.empty()) releaseLoadData();
  adoptWorkingImage(image);
  return 0;
}

int SharedMatting::loadSmallImageWithBuffer(const unsigned char* buffer, int width, int height, int channels) {
  cv::Mat image = imageFromBuffer(buffer, width, height, channels);
  if (image.empty()) return -1;
  if (!m_pImage.empty()) releaseLoadData();
  m_mask.release();
  m_binaryMask.release();
  return loadLowResolution(image);
}

void SharedMatting::resetMask() {
  if (!m_mask.empty()) m_mask.setTo(cv::Scalar(0));
  if (!m_binaryMask.empty()) m_binaryMask.setTo(cv::Scalar(0));
}

int SharedMatting::setImageBuffer(const unsigned char* rgba, int width, int height, int bytesPerPixel) {
  m_pImageBuffer.clear();
  m_nImageBufferWidth = m_nImageBufferHeight = 0;
  if (height < 1 || width < 1) return 0;
  // The result reads four bytes a pixel; a pixel of three bytes gets an opaque alpha instead of reading past it.
  if (!rgba || bytesPerPixel < 3) return -1;
  m_pImageBuffer.resize(static_cast<size_t>(width) * height * 4);
  const size_t sourceRow = static_cast<size_t>(width) * bytesPerPixel;
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = rgba + static_cast<size_t>(height - 1 - y) * sourceRow;
    unsigned char* dst = m_pImageBuffer.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const unsigned char* s = src + static_cast<size_t>(x) * bytesPerPixel;
      dst[x * 4 + 0] = s[2];
      dst[x * 4 + 1] = s[1];
      dst[x * 4 + 2] = s[0];
      dst[x * 4 + 3] = bytesPerPixel >= 4 ? s[3] : 255;
    }
  }
  m_nImageBufferWidth = width;
  m_nImageBufferHeight = height;
  return 0;
}

void SharedMatting::initTrimapData() {
  m_vectorUnknown.clear();
  m_vectorTuple.clear();
  // The per-pixel refinement entries stay for the next run to overwrite (see refineSample): at full size they
  // are some hundred megabytes, and making them anew each run costs more than the stage's own work.
}

int SharedMatting::loadTrimap(const unsigned char* data, int width, int height, int channels) {
  initTrimapData();
  if (stopped()) return 0;
  if (!data || width <= 0 || height <= 0 || channels < 1 || channels > 4) {
    std::printf("Loading Trimap Failed!\n");
    return -1;
  }
  cv::Mat view(height, width, CV_8UC(channels), const_cast<unsigned char*>(data), static_cast<size_t>(width) * channels);
  m_pTrimap.release();
  // The stages read the trimap at the working size; one of another size is scaled to it.
  if (width == m_nWidth && height == m_nHeight)
    m_pTrimap = view.clone();
  else if (m_nWidth > 0 && m_nHeight > 0)
    cv::resize(view, m_pTrimap, cv::Size(m_nWidth, m_nHeight), 0, 0, cv::INTER_LINEAR);
  return 0;
}

int SharedMatting::loadTrimapWithLowResolution(const unsigned char* data, int width, int height, int channels) {
  initTrimapData();
  if (!data || width <= 0 || height <= 0 || channels < 1 || channels > 4) {
    m_pTrimap.release();
    std::printf("Loading Trimap Failed!\n");
    return -1;
  }
  m_pTrimap.release();
  if (stopped()) return 0;
  if (m_nWidth <= 0 || m_nHeight <= 0) {
    std::printf("Loading Trimap Failed!\n");
    return -1;
  }
  cv::Mat view(height, width, CV_8UC(channels), const_cast<unsigned char*>(data), static_cast<size_t>(width) * channels);
  cv::resize(view, m_pTrimap, cv::Size(m_nWidth, m_nHeight), 0, 0, cv::INTER_LINEAR);
  return 0;
}

void SharedMatting::stopThread(bool stop) {
  m_bStop.store(stop, std::memory_order_relaxed);
  stopOneCut();
}

namespace {

void printStage(const char* name) {
  if (progressShown()) std::printf("%s\n", name);
}

void printStageTime(std::clock_t start) {
  if (!progressShown()) return;
  std::printf("    over!!!\n");
  std::printf("%g\n", static_cast<float>(std::clock() - start) / 2500000.0f);
}

}  // namespace

int SharedMatting::solveAlpha() {
  // Without a photo or a trimap (a trimap load that was stopped leaves none) there is nothing to solve.
  if (m_pImage.empty() || m_pTrimap.empty() || m_pTrimap.rows != m_nHeight || m_pTrimap.cols != m_nWidth) {
    std::printf("No trimap to solve\n");
    return -1;
  }
  std::clock_t start = std::clock();
  printStage("Expanding...");
  if (!stopped()) expandKnown();
  printStageTime(start);

  start = std::clock();
  printStage("Gathering...");
  gathering();
  printStageTime(start);

  start = std::clock();
  printStage("Refining...");
  refineSample();
  printStageTime(start);

  start = std::clock();
  printStage("LocalSmoothing...");
  localSmooth();
  printStageTime(start);

  if (stopped()) return 0;
  getMatteAlpha();
  if (!stopped()) matteImageWithSharedMatting();
  return 0;
}

void SharedMatting::getMatteAlpha() {
  for (int i = 0; i < m_nHeight; ++i) {
    unsigned char* row = m_pMatte.ptr<unsigned char>(i);
    for (int j = 0; j < m_nWidth; ++j) row[j] = static_cast<unsigned char>(m_alpha[index(i, j)]);
  }
  // The smoothing border replicates the edge pixels, as the original smoothing call did.
  if (isLowResolution()) {
    cv::GaussianBlur(m_pMatte, m_pMatte, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
  } else {
    int k = static_cast<int>(std::ceil(2.0f * std::sqrt(static_cast<float>(m_nHeight * m_nWidth) / 76800.0f)));
    k = k + (k & 1) - 1;
    if (k >= 1) cv::GaussianBlur(m_pMatte, m_pMatte, cv::Size(k, k), 0, 0, cv::BORDER_REPLICATE);
  }
}

void SharedMatting::matteImageWithSharedMatting() {
  const int outWidth = isLowResolution() ? m_pBigImage.cols : m_nWidth;
  const int outHeight = isLowResolution() ? m_pBigImage.rows : m_nHeight;
  m_pResult = cv::Mat(outHeight, outWidth, CV_8UC4);  // a new image: a result handed out earlier stays intact
  if (m_nImageBufferWidth != outWidth || m_nImageBufferHeight != outHeight) {
    std::printf("Matting result needs the photo buffer of %d x %d\n", outWidth, outHeight);
    return;
  }

  cv::Mat matte = m_pMatte, foreground = m_pForeground;
  if (isLowResolution()) {
    // Scaled into matrices the object keeps, whose pages are already there at the next run. Each scaling is a
    // whole photo's worth of work that hears no stop: the flag is read before each.
    if (stopped()) return;
    cv::resize(m_pMatte, m_bigMatte, cv::Size(outWidth, outHeight), 0, 0, cv::INTER_LINEAR);
    if (stopped()) return;
    cv::resize(m_pForeground, m_bigForeground, cv::Size(outWidth, outHeight), 0, 0, cv::INTER_LINEAR);
    matte = m_bigMatte;
    foreground = m_bigForeground;
  }

  // Each row on its own: the rows are shared out among OpenCV's threads.
  std::atomic<bool> halted{false};
  cv::parallel_for_(cv::Range(0, outHeight), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      if (stopped()) {
        halted = true;
        return;
      }
      const unsigned char* a = matte.ptr<unsigned char>(y);
      const unsigned char* fg = foreground.ptr<unsigned char>(y);
      const unsigned char* photo = m_pImageBuffer.data() + static_cast<size_t>(y) * outWidth * 4;
      unsigned char* out = m_pResult.ptr<unsigned char>(y);
      for (int x = 0; x < outWidth; ++x) {
        const int alpha = a[x];
        unsigned char* o = out + x * 4;
        if (alpha < 6) {
          o[0] = o[1] = o[2] = o[3] = 0;
        } else if (alpha < 250) {
          for (int ch = 0; ch < 3; ++ch) o[ch] = static_cast<unsigned char>(fg[x * 3 + ch] * alpha / 255);
          o[3] = static_cast<unsigned char>(alpha);
        } else {
          for (int ch = 0; ch < 3; ++ch) o[ch] = photo[x * 4 + ch];
          o[3] = 255;
        }
      }
    }
  });
  if (!halted && !stopped() && m_fnDisplay) m_fnDisplay(m_pResult);
}

float SharedMatting::scaleToWorking() const {
  if (isLowResolution() && m_nHeight > 0) return static_cast<float>(m_pBigImage.rows) / static_cast<float>(m_nHeight);
  return 1.0f;
}

cv::Mat SharedMatting::colourImageForOpenCV() const {
  if (m_pImage.channels() == 3) return m_pImage;
  cv::Mat bgr;
  cv::cvtColor(m_pImage, bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

}  // namespace matting
