/*
 * Checks the cursor choice as a pure function of tool state: a table covers the image cursors and
 * their hot spots, and single calls cover the eraser circle, whose size follows the slider value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/ToolCursor.h"

using plugin::chooseToolCursor;

TEST(ToolCursorTest, TheToolPicksTheImageAndTheMovableMarkerWinsOverEveryTool) {
  // In mode 1 the status picks the image, in mode 2 the level does; the same triangle has its hot
  // spot at (8, 0) in one and (8, 8) in the other.
  struct Case {
    int mode, status, level;
    bool movable;
    const char* image;
    float hotX, hotY;
  } cases[] = {
      {1, 1, 0, false, "mat-cursor-triangle.png", 8, 0},
      {1, 2, 0, false, "mat-cursor-blur-5.png", 8, 0},
      {2, 0, 1, false, "mat-cursor-triangle.png", 8, 8},
      {2, 0, 4, false, "mat-cursor-blur-3.png", 8, 8},
      {2, 0, 7, false, "mat-cursor-eraser.png", 8, 8},
      {2, 3, 0, false, "", 0, 0},  // no level tool: the cursor stays
      {0, 1, 1, false, "", 0, 0},
      {1, 3, 7, true, "mat-cursor_move.png", 13, 13},
      {2, 0, 3, true, "mat-cursor_move.png", 13, 13},
  };
  for (const Case& c : cases) {
    const auto choice = chooseToolCursor(c.mode, c.status, c.level, c.movable, 1.0f, false, 0.0f);
    EXPECT_EQ(choice.image, c.image) << c.mode << " " << c.status << " " << c.level;
    EXPECT_EQ(choice.hotX, c.hotX);
    EXPECT_EQ(choice.hotY, c.hotY);
    // Matters most for the row 1, 3, 7: without the movable marker, mode 1 with status 3 gives the
    // circle.
    EXPECT_FALSE(choice.eraserCircle);
  }
}

TEST(ToolCursorTest, TheEraserIsACircleTheSizeOfTheBrushOnScreen) {
  auto c = chooseToolCursor(1, 3, 0, false, 1.0f, true, 2.0f);
  ASSERT_TRUE(c.eraserCircle);
  EXPECT_NEAR(c.diameter, 2 * std::exp(2.0 / 0.85), 0.01);  // about 21
  // Half the diameter, about 10.5 here, keeps the circle centred on the pointer.
  EXPECT_FLOAT_EQ(c.hotX, c.diameter / 2);
  EXPECT_FLOAT_EQ(chooseToolCursor(1, 3, 0, false, 1.0f, false, 0.0f).diameter, 20.0f);  // no slider
  EXPECT_FLOAT_EQ(chooseToolCursor(1, 3, 0, false, 0.0f, true, 2.0f).diameter, 20.0f);   // no photo yet
}
