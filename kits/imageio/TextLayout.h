#pragma once
// Breaks a text into lines the way the engine's text textures do: at its own line breaks and, when a box width
// is given and the text is wider, before characters that would overflow it.

#include <string>
#include <vector>

namespace imageio {

class TextFont;

// Stands for any line break once the text is decoded ("\r\n" counts as one).
constexpr char32_t kLineBreak = U'\n';

// UTF-8 to code points; a malformed sequence becomes one replacement character. Every line break form
// becomes kLineBreak.
std::u32string decodeText(const std::string& text);

struct Layout {
  std::vector<std::u32string> lines;
  std::vector<double> widths;
  double width = 0;   // widest line
  double height = 0;  // lines x line height
};

// The text's lines as given; and, when a box width is set and the text is wider, rebuilt one character at a
// time with a break put before every character after which the text so far would be wider than the box (so
// a box narrower than every character breaks before each one, the first included).
Layout layOut(const std::u32string& text, int boxWidth, TextFont& font);

}  // namespace imageio
