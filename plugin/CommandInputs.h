#pragma once
// What a command of the processing worker reads, captured on the main thread when the command is queued, and
// the two sides the worker talks to: the document (a source of captures, main thread only) and the views that
// show its results.

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

namespace plugin {

class BlurLevelMap;

using PixelBlock = std::shared_ptr<const std::vector<unsigned char>>;

// One capture. Layer copies cover the photo layer's bounding rectangle, RGBA, in the order the document copies
// layers out (bottom row first); the steps flip them into the matting images' order (top row first).
struct CommandInputs {
  int boundLeft = 0;  // the photo layer's bounding rectangle in canvas pixels
  int boundTop = 0;
  int boundWidth = 0;
  int boundHeight = 0;
  PixelBlock scribbleLayer;  // subject (red 255) and background marks
  PixelBlock levelLayer;     // blur-level marks
  float markerX = 0.0f;      // the marker rectangle in photo pixels
  float markerY = 0.0f;
  float markerWidth = 0.0f;
  float markerHeight = 0.0f;
  int blurMode = 1;  // 1 subject/background marks, 2 blur-level marks

  // Filled by the processor itself: the loaded photo and the newest trimap mask.
  bool photoLoaded = false;
  int imageWidth = 0;
  int imageHeight = 0;
  int smallWidth = 0;
  int smallHeight = 0;
  PixelBlock trimapMask;  // RGBA, photo size, matting rows
  int trimapMaskWidth = 0;
  int trimapMaskHeight = 0;
};

// Whether the chain that starts with a command reads the scribble layer (the segmentations) or the level
// layer (the watershed steps, and 9, whose successor in blur mode 2 is one). Successors reuse their
// predecessor's capture.
inline bool chainReadsScribbles(int code) { return code == 1 || code == 5; }
inline bool chainReadsLevels(int code) { return code == 6 || code == 8 || code == 9 || code == 11; }

// The document side, asked on the main thread whenever a command is queued there. Only the layers the command's
// chain reads need to be copied.
class CommandSource {
 public:
  virtual ~CommandSource() = default;
  virtual CommandInputs captureInputs(int code) = 0;
};

// The views the results go to. stopThread and blurBackground are called on the worker, the rest on the main
// thread (never for a command that was stopped).
class ResultViews {
 public:
  virtual ~ResultViews() = default;
  virtual void stopThread(bool stop) = 0;
  // 2 for OneCut, anything else GrabCut (main thread).
  virtual int imageCutAlgorithm() const = 0;
  // The background blur of the preview; reads its radii from levels (worker).
  virtual void blurBackground(bool fast, const BlurLevelMap& levels) = 0;
  // A new matte: the cut-out of the photo, RGBA premultiplied, photo size; the pixels are the view's own.
  virtual void setMatte(std::shared_ptr<const cv::Mat> rgba) = 0;
  // The region outlines (RGBA), or an empty matrix to drop them.
  virtual void setContour(std::shared_ptr<const cv::Mat> rgba) = 0;
  // A photo has been imported (main thread): RGBA, premultiplied, top row first, photo size; a failed import
  // leaves the views as they were. The preview starts every photo with the
  // OneCut algorithm for the scribbles (imageCutAlgorithm then answers 2), blur type 1 and blur strength 2.
  virtual void photoImported(std::shared_ptr<const cv::Mat> rgba) { (void)rgba; }
  // A session taken up again comes with the strength its document keeps (after photoImported, main thread).
  virtual void setBlurStrength(int strength) { (void)strength; }
};

}  // namespace plugin
