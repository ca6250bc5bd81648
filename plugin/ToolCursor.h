#pragma once
// The cursor the scribble view shows for the current tool: the move cursor while the marker can be moved,
// else by blur mode the level tool's or the marking tool's image, or for the eraser a circle the size of the
// brush on screen.

#include <memory>
#include <string>

namespace appkit {
class Cursor;
}

namespace plugin {

struct ToolCursorChoice {
  std::string image;  // a resource image; empty for the eraser's drawn circle or for no change
  float hotX = 0.0f;
  float hotY = 0.0f;
  bool eraserCircle = false;
  float diameter = 0.0f;  // the eraser circle's
  bool keep() const { return image.empty() && !eraserCircle; }  // leave the cursor as it is
};

// blurMode 1 or 2; paintStatus and paintBlurLevel the tools of those modes; scale the display scale;
// slider the brush-size slider's value when there is a slider (hasSlider).
ToolCursorChoice chooseToolCursor(int blurMode, int paintStatus, int paintBlurLevel, bool markerMovable,
                                  float scale, bool hasSlider, float slider);

// The cursor of a choice (null when the choice keeps the cursor or its image is missing).
std::shared_ptr<appkit::Cursor> makeToolCursor(const ToolCursorChoice& choice);

}  // namespace plugin
