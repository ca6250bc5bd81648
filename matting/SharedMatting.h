#pragma once
// The matting object: a photo (full size, or a reduced working copy of at most 320 x 240 that also carries the
// segmentation front ends), a trimap, and the soft alpha matte computed from them by shared sampling
// (expansion of the known regions, gathering of sample pairs along rays, refinement, local smoothing). Results
// reach the owner through callbacks, on the thread that runs the operation; stopThread may be called from any
// other thread and makes every long loop give up early.

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace matting {

template <typename captype, typename tcaptype, typename flowtype>
class Graph;

// {x, y, width, height} in working-image coordinates.
struct INT_RECT {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class SharedMatting {
 public:
  // The cut-out: 8-bit BGRA, premultiplied, of the full photo's size. It stays valid for as long as the callee
  // keeps its cv::Mat (each run makes a new one).
  using DisplayCallback = std::function<void(const cv::Mat& result)>;
  // A coloured picture of the trimap at the full photo's size, RGBA, top row first: opaque red background,
  // opaque green subject, transparent unknown. The buffer becomes the callee's.
  using TrimapCallback = std::function<void(std::vector<unsigned char> rgba, int width, int height)>;
  // Status texts; the object never calls it.
  using InfoCallback = std::function<void(const char* text)>;

  SharedMatting(DisplayCallback display, TrimapCallback trimap, InfoCallback info = nullptr);
  ~SharedMatting();
  SharedMatting(const SharedMatting&) = delete;
  SharedMatting& operator=(const SharedMatting&) = delete;

  // ---- photo and trimap (0 success, -1 failure) ----
  void releaseLoadData();
  int loadImage(const char* file, int& width, int& height);
  int loadImageWithLowResolution(const char* file);
  // Buffers are RGBA, bottom row first (the image-file reader's order), width * channels bytes a row.
  int loadImageWithBuffer(const unsigned char* buffer, int width, int height, int channels);
  int loadSmallImageWithBuffer(const unsigned char* buffer, int width, int height, int channels);
  // Shrinks a size to the working size; never enlarges.
  static void resetImageSize(int& width, int& height);
  void resetMask();
  // The photo for the result: RGBA, bottom row first; kept top row first with red and blue swapped.
  int setImageBuffer(const unsigned char* rgba, int width, int height, int bytesPerPixel);
  void initTrimapData();
  int loadTrimap(const char* file);
  // 8-bit, one value a pixel in channel 0: 0 background, 255 subject, anything else unknown.
  int loadTrimap(const unsigned char* data, int width, int height, int channels);
  int loadTrimapWithLowResolution(const unsigned char* data, int width, int height, int channels);

  // ---- running ----
  void stopThread(bool stop);
  int solveAlpha();
  void getMatteAlpha();
  void matteImageWithSharedMatting();
  // Writes the matte (8-bit grey, working size) to an image file whose format follows the name's extension.
  // Returns nonzero on success, 0 when there is no matte, the format is unknown or the file cannot be written.
  int save(const char* file) const;

  // ---- segmentation front ends (low-resolution objects; rectangles in full-size photo pixels) ----
  void grabCutInRect(int x, int y, int width, int height);
  int cutoutWithGrabcutRect(INT_RECT rect);
  cv::Rect setRectInMask(INT_RECT rect);
  int mapMaskTo255();
  int trimapMask();
  // scribble: one byte a full-size pixel, top row first: 1 subject, 0 background, other values unmarked.
  // algorithm: 1 GrabCut, 2 OneCut, other values none.
  int changeGrabCutScibbleBuffer(int x, int y, int width, int height, const unsigned char* scribble,
                                 int scribbleWidth, int scribbleHeight, int algorithm);
  int changeMask(const unsigned char* scribble, int scribbleWidth, int scribbleHeight);
  static void resizeMask(const cv::Mat& src, cv::Mat& dst);
  static int resizeMask(const unsigned char* src, int width, int height, cv::Mat& dst);
  static void resizeMask(const cv::Mat& src, int width, int height, cv::Mat& dst, int factor);
  // Labels the regions of an 8-bit marker mask: each top-level blob gets compCount + 1, + 2, ...; the
  // watershed then spreads them over the working image (-1 on boundaries).
  cv::Mat watershedSegmentation(cv::Mat& markerMask, int& compCount);

  // How many threads the order-independent passes may use (0, the default: one per core). The matte does not
  // depend on it.
  void setWorkerThreads(int threads) { m_nWorkerThreads = threads < 0 ? 0 : threads; }

  // ---- results and state ----
  const cv::Mat& matte() const { return m_pMatte; }          // 8UC1, working size
  const cv::Mat& foreground() const { return m_pForeground; }  // 8UC3, working size
  const cv::Mat& result() const { return m_pResult; }        // 8UC4, full size
  const cv::Mat& trimap() const { return m_pTrimap; }
  const cv::Mat& workingImage() const { return m_pImage; }
  const cv::Mat& labelMask() const { return m_mask; }
  const cv::Mat& binaryMask() const { return m_binaryMask; }
  int width() const { return m_nWidth; }
  int height() const { return m_nHeight; }
  bool isLowResolution() const { return !m_pBigImage.empty(); }
  bool isStopped() const { return m_bStop.load(std::memory_order_relaxed); }
  // Alpha of one working pixel (0-255) as the last run left it.
  int alphaAt(int row, int column) const { return m_alpha[index(row, column)]; }

 private:
  // The stage tests drive the stages and their cost functions one at a time on small hand-made inputs.
  friend class SharedMattingStagesProbe;

  struct Point {
    int row;
    int col;
  };
  struct labelPoint {
    int row;
    int col;
    int label;
  };
  struct Tuple {
    cv::Scalar colorF;
    cv::Scalar colorB;
    float spreadF = 0.0f;
    float spreadB = 0.0f;
    int flag = -1;
  };
  struct Ftuple {
    cv::Scalar colorF;
    cv::Scalar colorB;
    float alpha = 0.0f;
    float confidence = 0.0f;
  };

  // ---- stages of the alpha estimation ----
  void expandKnown();
  void gathering();
  void refineSample();
  void localSmooth();
  void getForegoundData();
  void sample(Point p, std::vector<Point>& F, std::vector<Point>& B) const;
  float pfP(Point p, const std::vector<Point>& F, const std::vector<Point>& B) const;
  float eP(int i1, int j1, int i2, int j2) const;
  float nP(int i, int j, const cv::Scalar& f, const cv::Scalar& b) const;
  float gP(Point p, Point fp, Point bp, float dpf, float pf) const;
  float gP(Point p, Point fp, Point bp, float pf) const;
  float sigma2(Point p) const;
  // The chosen sample pair of an unknown point: its colours and spreads, flagged as found.
  Tuple pairTuple(Point f, Point b) const;
  // Variants of the sampling that the run does not use.
  void Sample(std::vector<std::vector<Point>>& F, std::vector<std::vector<Point>>& B) const;
  void sample2(Point p, Point* F, Point* B, int& nF, int& nB) const;
  void Sample2(std::vector<std::vector<Point>>& F, std::vector<std::vector<Point>>& B) const;
  float pfP2(Point p, const Point* F, const Point* B, int nF, int nB) const;
  void gathering2();

  // ---- helpers ----
  // The segmentation labels as the binary mask, blurred with a blurSize square kernel; false when stopped.
  bool softenedBinaryMask(int blurSize);
  void adoptWorkingImage(const cv::Mat& image);
  int loadLowResolution(const cv::Mat& big);
  int index(int row, int column) const { return row * m_nWidth + column; }
  static float distance(Point a, Point b) {
    return std::sqrt(static_cast<float>((a.row - b.row) * (a.row - b.row) + (a.col - b.col) * (a.col - b.col)));
  }
  const unsigned char* pixel(int row, int column) const {
    return m_pData + static_cast<size_t>(row) * m_nStep + static_cast<size_t>(column) * m_nChannels;
  }
  cv::Scalar colour(int row, int column) const {
    const unsigned char* c = pixel(row, column);
    return cv::Scalar(c[0], c[1], c[2], 0);
  }
  bool known(int row, int column) const {
    int v = m_trimapValue[index(row, column)];
    return v == 0 || v == 255;
  }
  bool stopped() const { return m_bStop.load(std::memory_order_relaxed); }
  float scaleToWorking() const;
  cv::Mat colourImageForOpenCV() const;

  DisplayCallback m_fnDisplay;
  TrimapCallback m_fnRefreshTrimap;
  InfoCallback m_fnInfo;

  cv::Mat m_pImage;       // working image (3 or 4 channels, colour bytes 0-2 used)
  cv::Mat m_pBigImage;    // full-size photo of a low-resolution object; empty in a full-size object
  cv::Mat m_pTrimap;      // working size
  cv::Mat m_pMatte;       // 8UC1, working size
  cv::Mat m_pResult;      // 8UC4, full size
  cv::Mat m_pForeground;  // 8UC3, working size
  cv::Mat m_bigMatte;       // a low-resolution object's matte and foreground scaled to the full size (scratch)
  cv::Mat m_bigForeground;
  std::vector<unsigned char> m_pImageBuffer;
  int m_nImageBufferWidth = 0;
  int m_nImageBufferHeight = 0;

  cv::Mat m_mask;
  cv::Mat m_binaryMask;
  cv::Mat m_binPerPixel;
  int m_nUsedBins = 0;
  // The OneCut graph, kept with its memory from one scribble segmentation to the next (made at the first).
  std::unique_ptr<Graph<int, int, int>> m_oneCutGraph;
  float m_fEdgeVariance = 0.0f;

  int m_nWidth = 0;
  int m_nHeight = 0;
  size_t m_nStep = 0;
  int m_nChannels = 0;
  const unsigned char* m_pData = nullptr;

  std::vector<int> m_trimapValue;
  std::vector<int> m_alpha;
  std::vector<int> m_unknownIndex;
  std::vector<Point> m_vectorUnknown;
  std::vector<Tuple> m_vectorTuple;
  std::vector<Ftuple> m_vectorFtuple;

  int m_nExpandRadius = 6;
  int m_nRayCount = 6;
  float m_fColorThreshold = 5.0f;

  int m_nWorkerThreads = 0;
  std::atomic<bool> m_bStop{false};
};

}  // namespace matting
