#pragma once
// The colour of the plug-in's canvas around the photo: the colour the bundle picture "mat-background.png" is
// drawn in (tools/editorart). The canvas shows it before a photo has come, too, so the window never shows the
// paint document's white paper where the photo will be.

namespace plugin {

struct CanvasColour {
  int red, green, blue;  // 0-255
};

constexpr CanvasColour kCanvasColour{40, 40, 43};

}  // namespace plugin
