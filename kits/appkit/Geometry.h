#pragma once
// Points, sizes and rectangles of the AppKit side: doubles, origin at the bottom-left.

namespace appkit {

struct Point {
  double x = 0, y = 0;
};
struct Size {
  double width = 0, height = 0;
};
struct Rect {
  Point origin;
  Size size;
  Rect() = default;
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
};

}  // namespace appkit
