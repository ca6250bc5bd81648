// The plug-in's slider bar: 5 high whatever the bar it is given, filled in proportion to the value over the
// slider's width less 8.
#include <gtest/gtest.h>

#include "plugin/MyCustomedSliderCell.h"

TEST(MyCustomedSliderCell, TheFilledPartGrowsWithTheValueOverTheWidthLessEight) {
  const appkit::Rect bar(2, 10, 146, 4);
  const struct {
    double value, minimum, maximum;
    double width;
  } cases[] = {
      {1, 1, 10, 0},      // at the minimum: nothing filled
      {10, 1, 10, 142},   // at the maximum: the slider's width less 8
      {5.5, 1, 10, 71},   // half way
      {2.5, 1, 5, 53.25},  // the brush size's range
      {3, 3, 3, 0},       // an empty range fills nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const appkit::Rect f = plugin::MyCustomedSliderCell::filledRect(bar, c.value, c.minimum, c.maximum, 150);
    EXPECT_EQ(2, f.origin.x);
    EXPECT_EQ(10, f.origin.y);
    EXPECT_FLOAT_EQ(c.width, f.size.width);
    EXPECT_EQ(5, f.size.height);
  }
  const appkit::Rect b = plugin::MyCustomedSliderCell::barRect(bar);
  EXPECT_EQ(146, b.size.width);
  EXPECT_EQ(5, b.size.height);
}
