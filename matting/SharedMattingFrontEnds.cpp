// Segmentation front ends of the matting object: a trimap from a rectangle (GrabCut) or from scribbles
// (GrabCut in evaluation mode, or OneCut), shown through the trimap callback and then matted; region labels by
// the watershed transform; and the mask resizing helpers.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "matting/MattingAssert.h"
#include "matting/OneCut.h"
#include "matting/SharedMatting.h"

namespace matting {

void SharedMatting::grabCutInRect(int x, int y, int width, int height) {
  if (stopped()) return;
  const float s = scaleToWorking();
  cutoutWithGrabcutRect({static_cast<int>(x / s), static_cast<int>(y / s), static_cast<int>(width / s),
                         static_cast<int>(height / s)});
}

int SharedMatting::cutoutWithGrabcutRect(INT_RECT rect) {
  if (stopped()) return 0;
  setRectInMask(rect);
  if (stopped()) return 0;
  // GrabCut gets the rectangle as given and clips it to the whole image itself, so a rectangle on the last row
  // or column is cut too, although the prepared mask leaves those out. One wholly outside the image (which
  // GrabCut would refuse) has nothing to cut: the mask stays all background as prepared.
  const cv::Rect given(rect.x, rect.y, rect.width, rect.height);
  if (rect.width != 0 && rect.height != 0 && (given & cv::Rect(0, 0, m_nWidth, m_nHeight)).area() > 0) {
    try {
      cv::Mat bgdModel, fgdModel;
      cv::grabCut(colourImageForOpenCV().clone(), m_mask, given, bgdModel,
                  fgdModel, 3, cv::GC_INIT_WITH_RECT);
    } catch (const std::exception&) {
      std::printf("grabCut error\n");
      return -1;
    }
  }
  if (!softenedBinaryMask(3)) return 0;
  trimapMask();
  loadTrimapWithLowResolution(m_binaryMask.data, m_nWidth, m_nHeight, 1);
  solveAlpha();
  return 0;
}

cv::Rect SharedMatting::setRectInMask(INT_RECT rect) {
  MATTING_ASSERT(!m_mask.empty());
  m_mask.setTo(cv::Scalar(cv::GC_BGD));
  cv::Rect r = cv::Rect(rect.x, rect.y, rect.width, rect.height) & cv::Rect(0, 0, m_nWidth - 1, m_nHeight - 1);
  if (r.empty()) r = cv::Rect(0, 0, 0, 0);
  if (r.area() > 0) m_mask(r).setTo(cv::Scalar(cv::GC_PR_FGD));
  return r;
}

bool SharedMatting::softenedBinaryMask(int blurSize) {
  if (stopped()) return false;
  mapMaskTo255();
  if (stopped()) return false;
  cv::GaussianBlur(m_binaryMask, m_binaryMask, cv::Size(blurSize, blurSize), 0, 0, cv::BORDER_DEFAULT);
  return !stopped();
}

int SharedMatting::mapMaskTo255() {
  for (int i = 0; i < m_mask.rows; ++i) {
    if (stopped()) break;
    const unsigned char* labels = m_mask.ptr<unsigned char>(i);
    unsigned char* out = m_binaryMask.ptr<unsigned char>(i);
    for (int j = 0; j < m_mask.cols; ++j) out[j] = ((labels[j] | 2) == 2) ? 0 : 255;
  }
  return 0;
}

int SharedMatting::trimapMask() {
  if (!isLowResolution()) return -1;
  const int width = m_pBigImage.cols, height = m_pBigImage.rows;
  cv::Mat scaled;
  cv::resize(m_binaryMask, scaled, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  // A pass that is stopped makes no callback: the picture would not be filled.
  if (stopped()) return 0;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
  // Each row on its own: the rows are shared out among OpenCV's threads.
  cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const unsigned char* v = scaled.ptr<unsigned char>(y);
      unsigned char* out = rgba.data() + static_cast<size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        unsigned char* o = out + x * 4;
        if (v[x] == 0) {
          o[0] = 255, o[1] = 0, o[2] = 0, o[3] = 255;
        } else if (v[x] == 255) {
          o[0] = 0, o[1] = 255, o[2] = 0, o[3] = 255;
        } else {
          o[0] = o[1] = o[2] = o[3] = 0;
        }
      }
    }
  });
  if (m_fnRefreshTrimap) m_fnRefreshTrimap(std::move(rgba), width, height);
  return 0;
}

int SharedMatting::changeGrabCutScibbleBuffer(int x, int y, int width, int height, const unsigned char* scribble,
                                              int scribbleWidth, int scribbleHeight, int algorithm) {
  if (stopped()) return 0;
  const float s = scaleToWorking();
  cv::Rect rect = setRectInMask({static_cast<int>(x / s), static_cast<int>(y / s), static_cast<int>(width / s),
                                 static_cast<int>(height / s)});
  if (stopped()) return 0;
  changeMask(scribble, scribbleWidth, scribbleHeight);
  if (stopped()) return 0;

  if (rect.width != 0 && rect.height != 0) {
    try {
      if (algorithm == 1) {
        cv::Mat bgdModel, fgdModel;
        cv::grabCut(colourImageForOpenCV(), m_mask, rect, bgdModel, fgdModel, 3, cv::GC_EVAL);
      } else if (algorithm == 2) {
        const int pixels = m_nWidth * m_nHeight;
        if (!m_oneCutGraph) m_oneCutGraph = std::make_unique<OneCutGraph>(pixels + m_nUsedBins, pixels * 12);
        oneCut(m_pImage, m_mask, m_binPerPixel, m_nUsedBins, m_fEdgeVariance, rect, 20.0f, 1.0f, 1, *m_oneCutGraph);
      }
    } catch (...) {
      std::printf("grabCut error\n");
      return -1;
    }
  }
  if (!softenedBinaryMask(1)) return 0;
  loadTrimapWithLowResolution(m_binaryMask.data, m_nWidth, m_nHeight, 1);
  solveAlpha();
  trimapMask();
  return 0;
}

int SharedMatting::changeMask(const unsigned char* scribble, int scribbleWidth, int scribbleHeight) {
  (void)scribbleWidth;
  (void)scribbleHeight;
  if (!scribble || !isLowResolution()) return 0;
  // The scribble covers the full-size photo, whatever sizes the caller names.
  cv::Mat view(m_pBigImage.rows, m_pBigImage.cols, CV_8UC1, const_cast<unsigned char*>(scribble));
  cv::Mat small(m_nHeight, m_nWidth, CV_8UC1);
  resizeMask(view, small);
  for (int i = 0; i < m_nHeight; ++i) {
    if (stopped()) break;
    const unsigned char* marks = small.ptr<unsigned char>(i);
    unsigned char* labels = m_mask.ptr<unsigned char>(i);
    for (int j = 0; j < m_nWidth; ++j) {
      if (marks[j] == 1)
        labels[j] = cv::GC_FGD;
      else if (marks[j] == 0)
        labels[j] = cv::GC_BGD;
    }
  }
  return 0;
}

void SharedMatting::resizeMask(const cv::Mat& src, cv::Mat& dst) {
  if (dst.rows == 0 || src.empty()) return;
  const float f = static_cast<float>(src.rows) / static_cast<float>(dst.rows);
  for (int i = 0; i < dst.rows; ++i) {
    const int si = std::min(static_cast<int>(i * f), src.rows - 1);
    for (int j = 0; j < dst.cols; ++j) {
      const int sj = std::min(static_cast<int>(j * f), src.cols - 1);
      if (dst.type() == CV_32SC1)
        dst.at<int>(i, j) = src.at<int>(si, sj);
      else if (dst.type() == CV_8UC1)
        dst.at<unsigned char>(i, j) = src.at<unsigned char>(si, sj);
      else
        return;
    }
  }
}

int SharedMatting::resizeMask(const unsigned char* src, int width, int height, cv::Mat& dst) {
  if (!src || width <= 0 || height <= 0 || dst.empty() || dst.type() != CV_8UC1) return 0;
  const float fx = static_cast<float>(width) / dst.cols;
  const float fy = static_cast<float>(height) / dst.rows;
  for (int c = 0; c < dst.cols; ++c)
    for (int r = 0; r < dst.rows; ++r)
      dst.at<unsigned char>(r, c) =
          src[static_cast<size_t>(std::min(height - 1, static_cast<int>(std::floor(r * fy)))) * width +
              std::min(width - 1, static_cast<int>(std::floor(c * fx)))];
  return 0;
}

void SharedMatting::resizeMask(const cv::Mat& src, int width, int height, cv::Mat& dst, int factor) {
  cv::resize(src, dst, cv::Size(width, height), factor, 0, cv::INTER_LINEAR);
}

cv::Mat SharedMatting::watershedSegmentation(cv::Mat& markerMask, int& compCount) {
  cv::Mat markers(markerMask.size(), CV_32SC1, cv::Scalar(0));
  // None of the OpenCV calls below hears a stop, so the flag is read between them; a stopped labelling is left
  // as far as it got, and the caller, which reads the flag too, throws it away.
  std::vector<std::vector<cv::Point>> contours;
  std::vector<cv::Vec4i> hierarchy;
  if (stopped()) return markers;
  cv::findContours(markerMask, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
  if (contours.empty()) return markers;
  for (int idx = 0; idx >= 0; idx = hierarchy[static_cast<size_t>(idx)][0]) {
    if (stopped()) return markers;
    cv::drawContours(markers, contours, idx, cv::Scalar::all(compCount + 1), cv::FILLED, cv::LINE_8, hierarchy, INT_MAX);
    ++compCount;
  }
  if (compCount == 0 || stopped()) return markers;
  const cv::Mat colour = colourImageForOpenCV();
  if (stopped()) return markers;
  cv::watershed(colour, markers);
  return markers;
}

}  // namespace matting
