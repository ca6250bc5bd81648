#include "plugin/DocumentCommandSource.h"

#include <vector>

namespace plugin {

namespace {

// The layer's pixels inside rect, RGBA, bottom row first (the document's copy-out order); transparent where
// the layer has nothing. Null when there is no such layer.
PixelBlock copyLayer(DWD_HANDLE document, int layer, const DW_RECT& rect) {
  if (layer < 0 || rect.width <= 0 || rect.height <= 0) return nullptr;
  auto pixels = std::make_shared<std::vector<unsigned char>>(size_t(rect.width) * size_t(rect.height) * 4, 0);
  if (DWD_PaintLayer_CopyToContinuousMemory(document, layer, rect, pixels->data()) != 0) return nullptr;
  return pixels;
}

}  // namespace

CommandInputs DocumentCommandSource::captureInputs(int code) {
  CommandInputs in;
  in.blurMode = state_.blurMode;
  in.markerX = state_.markerInImage.left;
  in.markerY = state_.markerInImage.top;
  in.markerWidth = state_.markerInImage.width;
  in.markerHeight = state_.markerInImage.height;
  if (!state_.document || !state_.photoLoaded()) return in;
  int left = 0, top = 0, width = 0, height = 0;
  if (DWD_GetBoundRect(state_.document, state_.imageLayer, &left, &top, &width, &height) != 0 || width <= 0 ||
      height <= 0) {
    left = top = 0;
    width = state_.imageWidth;
    height = state_.imageHeight;
  }
  in.boundLeft = left;
  in.boundTop = top;
  in.boundWidth = width;
  in.boundHeight = height;
  const DW_RECT rect{left, top, width, height};
  // Only what the chain reads: right after a stroke the other layer's copy waits for the stroke's cells to be
  // saved, and the preview would wait with it.
  if (chainReadsScribbles(code)) in.scribbleLayer = copyLayer(state_.document, state_.scribbleLayer, rect);
  if (chainReadsLevels(code)) in.levelLayer = copyLayer(state_.document, state_.levelLayer, rect);
  return in;
}

}  // namespace plugin
