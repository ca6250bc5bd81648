#pragma once
// What the scribble side knows about the open document and the photo in it: the layers it made, the photo's
// size, the display scale and the current tools. Main thread only; the worker sees it through the captures
// taken when a command is queued.

#include <optional>
#include <string>

#include "document/DocumentInterface.h"
#include "plugin/ViewGeometry.h"

namespace plugin {

struct ScribbleState {
  DWD_HANDLE document = nullptr;  // not owned
  std::string imagePath;          // the file loaded (the shrunk copy when the photo was shrunk); empty: none
  int imageWidth = 0;             // photo size after shrinking
  int imageHeight = 0;
  int smallWidth = 0;  // the low-resolution working size
  int smallHeight = 0;
  int imageLayer = -1;     // the photo (an image layer)
  int levelLayer = -1;     // blur-level marks and presets
  int scribbleLayer = -1;  // subject and background marks
  float scale = 0.0f;      // display pixels per photo pixel; 0 before the first import
  float minScale = 0.0f;   // the smallest wheel zoom
  ViewRect markerInImage;  // the marker rectangle in photo pixels
  int blurMode = 0;        // 0 none, 1 subject/background marks, 2 blur-level marks
  int paintStatus = 0;     // mode 1 tool: 0 none, 1 subject, 2 background, 3 eraser
  int paintBlurLevel = 0;  // mode 2 tool: 0 none, 1 in focus, 2-6 levels 1-5, 7 level eraser
  int blurType = 0;        // the last preset applied, 0-4
  // The scribble view's frame size, which the fit scale fills, and the offset of its centre from the centre of
  // the plug-in's main view in view points (x right, y down); set by the widget.
  float viewWidth = 800.0f;
  float viewHeight = 600.0f;
  float viewCentreOffsetX = 0.0f;
  float viewCentreOffsetY = 0.0f;
  // The brush-size slider's value, when there is a slider.
  std::optional<float> brushSizeSlider;

  // The user's work on this photo (see ScribbleSide::hasUserMarks); cleared when a photo comes in.
  bool userMarks = false;

  bool photoLoaded() const { return !imagePath.empty(); }
};

}  // namespace plugin
