/*
 * Picks a cursor in two steps. chooseToolCursor turns the tool state into a plain ToolCursorChoice
 * without touching graphics, and makeToolCursor then loads the named image or draws the eraser
 * circle with cairo. A choice left at its defaults comes out as null.
 */
#include "plugin/ToolCursor.h"

#include <cairo.h>

#include <cmath>

#include "kits/appkit/Cursor.h"
#include "kits/appkit/Image.h"
#include "plugin/ViewGeometry.h"

namespace plugin {

ToolCursorChoice chooseToolCursor(int blurMode, int paintStatus, int paintBlurLevel, bool markerMovable,
                                  float scale, bool hasSlider, float slider) {
  ToolCursorChoice c;
  if (markerMovable) {
    c.image = "mat-cursor_move.png";
    c.hotX = c.hotY = 13;
    return c;
  }
  if (blurMode == 2) {
    static const char* const kLevels[] = {"mat-cursor-triangle.png", "mat-cursor-blur-1.png", "mat-cursor-blur-2.png",
                                          "mat-cursor-blur-3.png",   "mat-cursor-blur-4.png", "mat-cursor-blur-5.png",
                                          "mat-cursor-eraser.png"};
    // Levels count from 1, so level 3 picks kLevels[2]; a level outside 1-7 leaves the choice
    // empty and the cursor unchanged.
    if (paintBlurLevel >= 1 && paintBlurLevel <= 7) {
      c.image = kLevels[paintBlurLevel - 1];
      c.hotX = c.hotY = 8;
    }
    return c;
  }
  if (blurMode == 1) {
    if (paintStatus == 1 || paintStatus == 2) {
      c.image = paintStatus == 1 ? "mat-cursor-triangle.png" : "mat-cursor-blur-5.png";
      c.hotX = 8;
      c.hotY = 0;
    } else if (paintStatus == 3) {
      c.eraserCircle = true;
      c.diameter = hasSlider && scale > 0.0f ? eraserCursorDiameter(scale, slider) : 20.0f;
      // The negated comparison also catches NaN; infinity, which the exponential reaches with a
      // large slider value, needs the second test.
      if (!(c.diameter > 0.0f) || !std::isfinite(c.diameter)) c.diameter = 20.0f;
      c.hotX = c.hotY = c.diameter / 2;
    }
  }
  return c;
}

std::shared_ptr<appkit::Cursor> makeToolCursor(const ToolCursorChoice& choice) {
  if (choice.keep()) return nullptr;
  if (choice.eraserCircle) {
    // Cursors this large are not shown by every display; the circle still follows the brush up to that.
    const float d = std::fmin(choice.diameter, 254.0f);
    const int side = static_cast<int>(std::ceil(d + 2));
    appkit::Image image(side, side);
    cairo_t* cr = image.createContext();
    cairo_save(cr);
    cairo_translate(cr, 1 + d / 2, 1 + d / 2);
    cairo_scale(cr, d / 2, d / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path outlives the restore but the scaling does not, so the stroke below is one pixel
    // wide instead of d / 2.
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Taken from the capped d: a diameter of 400 has hotX 200 in the choice, but 127 here.
    return std::make_shared<appkit::Cursor>(image, appkit::Point{d / 2, d / 2});
  }
  auto image = appkit::Image::named(choice.image);
  if (!image) return nullptr;
  return std::make_shared<appkit::Cursor>(*image, appkit::Point{choice.hotX, choice.hotY});
}

}  // namespace plugin
