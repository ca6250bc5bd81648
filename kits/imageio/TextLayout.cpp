/*
 * Decodes UTF-8 into code points with one form of line break, then splits them into measured
 * lines. layOut first measures the text by its own breaks and rebuilds it character by character
 * only if that is wider than the box. Widths come from the font's glyph advances, so the font must
 * already be open.
 */
#include "kits/imageio/TextLayout.h"

#include "kits/imageio/TextFont.h"

#include <algorithm>
#include <cmath>

namespace imageio {
namespace {
constexpr char32_t kReplacement = 0xFFFD;
}  // namespace

std::u32string decodeText(const std::string& text) {
  std::u32string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned c = s[i];
    char32_t cp = kReplacement;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      // Bytes that cannot lead a sequence, and sequences that fail below, advance by one byte
      // only, so a cut-off E2 82 at the end yields two replacement characters.
      const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (i + need <= n) {
        char32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (size_t k = 1; k < need; ++k) {
          if ((s[i + k] & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          // Six bits per continuation byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
          v = v << 6 | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 a three-byte form
        // needs.
        const char32_t minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
        if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    i += len;
    if (cp == U'\r') {
      // i already points past the carriage return here.
      if (i < n && s[i] == '\n') ++i;
      cp = kLineBreak;
    } else if (cp == 0x2028 || cp == 0x2029) {
      cp = kLineBreak;
    }
    out.push_back(cp);
  }
  return out;
}

Layout layOut(const std::u32string& text, int boxWidth, TextFont& font) {
  Layout plain;
  plain.lines.emplace_back();
  plain.widths.push_back(0);
  for (char32_t cp : text) {
    if (cp == kLineBreak) {
      plain.lines.emplace_back();
      plain.widths.push_back(0);
      continue;
    }
    plain.lines.back().push_back(cp);
    plain.widths.back() += font.glyph(cp).advance;
  }
  // There is at least one line, even for empty text, so the iterator can be dereferenced.
  plain.width = *std::max_element(plain.widths.begin(), plain.widths.end());
  Layout result;
  if (boxWidth != 0 && plain.width > boxWidth) {
    result.lines.emplace_back();
    result.widths.push_back(0);
    double widestBefore = 0;  // widest line before the current one
    auto breakLine = [&] {
      widestBefore = std::max(widestBefore, result.widths.back());
      result.lines.emplace_back();
      result.widths.push_back(0);
    };
    for (char32_t cp : text) {
      const double advance = cp == kLineBreak ? 0 : font.glyph(cp).advance;
      // The width of all text so far, this character included, truncated as the test of the rule is.
      const double widthSoFar = std::max(widestBefore, result.widths.back() + advance);
      // With a box of 12 and advances of 5 the third character would make 15, so it starts the
      // next line. Because of the truncation, 100.4 in a box of 100 is rebuilt but not broken.
      if (std::floor(widthSoFar) > boxWidth) breakLine();
      if (cp == kLineBreak) {
        breakLine();
        continue;
      }
      result.lines.back().push_back(cp);
      result.widths.back() += advance;
    }
    result.width = *std::max_element(result.widths.begin(), result.widths.end());
  } else {
    result = std::move(plain);
  }
  // Empty lines count too, so empty text is one line high with width 0.
  result.height = double(result.lines.size()) * font.lineHeight();
  return result;
}

}  // namespace imageio
