#include "kits/imageio/TextRasterizer.h"

#include "kits/imageio/FontResolver.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace imageio {
namespace {

constexpr int kDefaultFontSize = 12;
constexpr char32_t kReplacement = 0xFFFD;
// Stands for any line break once the text is decoded ("\r\n" counts as one).
constexpr char32_t kLineBreak = U'\n';

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// UTF-8 to code points; a malformed sequence becomes one replacement character. Every line break form
// becomes kLineBreak.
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
      const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      if (i + need <= n) {
        char32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (size_t k = 1; k < need; ++k) {
          if ((s[i + k] & 0xC0) != 0x80) {
            ok = false;
            break;
          }
          v = v << 6 | (s[i + k] & 0x3F);
        }
        const char32_t minimum = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
        if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
          cp = v;
          len = need;
        }
      }
    }
    i += len;
    if (cp == U'\r') {
      if (i < n && s[i] == '\n') ++i;
      cp = kLineBreak;
    } else if (cp == 0x2028 || cp == 0x2029) {
      cp = kLineBreak;
    }
    out.push_back(cp);
  }
  return out;
}

class FreeTypeLibrary {
 public:
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~FreeTypeLibrary() {
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

struct FaceCloser {
  void operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceCloser>;

Face openFace(FT_Library library, const FontFile& file, int pixelSize) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.path.c_str(), file.faceIndex, &face) != 0) return Face();
  Face owned(face);
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pixelSize) * 64, 72, 72) != 0) return Face();
  return owned;
}

struct Glyph {
  FT_Face face = nullptr;
  FT_UInt index = 0;
  double advance = 0;
};

// The font of one request: its face, a fallback face for characters it lacks, and the glyphs looked up so far.
class TextFont {
 public:
  bool open(const TextRequest& request, std::string& error) {
    if (library_.get() == nullptr) {
      error = "cannot start FreeType";
      return false;
    }
    size_ = request.fontSize > 0 ? request.fontSize : kDefaultFontSize;
    FontFile file;
    if (resolveFont(request.fontName, file)) face_ = openFace(library_.get(), file, size_);
    // A path that is not a loadable font falls back like an unknown family.
    if (!face_ && resolveFont("Arial", file)) face_ = openFace(library_.get(), file, size_);
    if (!face_) {
      error = "no usable font for \"" + request.fontName + "\"";
      return false;
    }
    primaryPath_ = file.path;
    FT_Face f = face_.get();
    if (FT_IS_SCALABLE(f)) {
      ascender_ = FT_MulFix(f->ascender, f->size->metrics.y_scale) / 64.0;
      lineHeight_ = FT_MulFix(f->height, f->size->metrics.y_scale) / 64.0;
    } else {
      ascender_ = f->size->metrics.ascender / 64.0;
      lineHeight_ = f->size->metrics.height / 64.0;
    }
    return true;
  }

  double lineHeight() const { return lineHeight_; }
  double ascender() const { return ascender_; }

  const Glyph& glyph(char32_t cp) {
    auto found = glyphs_.find(cp);
    if (found != glyphs_.end()) return found->second;
    Glyph g;
    const char32_t shown = cp == U'\t' ? U' ' : cp;
    if (shown >= 0x20) {
      g.face = face_.get();
      g.index = FT_Get_Char_Index(face_.get(), shown);
      if (g.index == 0 && fallback() != nullptr) {
        FT_UInt other = FT_Get_Char_Index(fallback(), shown);
        if (other != 0) {
          g.face = fallback();
          g.index = other;
        }
      }
      if (FT_Load_Glyph(g.face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        g.advance = g.face->glyph->linearHoriAdvance / 65536.0;
      }
    }
    return glyphs_.emplace(cp, g).first->second;
  }

 private:
  FT_Face fallback() {
    if (!fallbackTried_) {
      fallbackTried_ = true;
      const std::string path = defaultFontPath();
      if (!path.empty() && path != primaryPath_) fallback_ = openFace(library_.get(), FontFile{path, 0}, size_);
    }
    return fallback_.get();
  }

  FreeTypeLibrary library_;
  Face face_;
  Face fallback_;
  bool fallbackTried_ = false;
  std::string primaryPath_;
  int size_ = kDefaultFontSize;
  double ascender_ = 0;
  double lineHeight_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

struct Layout {
  std::vector<std::u32string> lines;
  std::vector<double> widths;
  double width = 0;   // widest line
  double height = 0;  // lines x line height
};

// The text's lines as given; and, when a box width is set and the text is wider, rebuilt one character at a
// time with a break put before every character after which the text so far would be wider than the box (so
// a box narrower than every character breaks before each one, the first included).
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
  result.height = double(result.lines.size()) * font.lineHeight();
  return result;
}

// Adds one glyph's coverage at a fractional pen position (top-left pixel coordinates, y down).
void drawGlyph(const Glyph& g, double penX, double baseline, std::vector<uint8_t>& coverage, int width, int height) {
  if (g.face == nullptr || FT_Load_Glyph(g.face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = g.face->glyph;
  const double ix = std::floor(penX), iy = std::floor(baseline);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // FreeType's y axis points up: moving the glyph down the page is a negative shift.
    FT_Outline_Translate(&slot->outline, FT_Pos(std::lround((penX - ix) * 64)),
                         FT_Pos(-std::lround((baseline - iy) * 64)));
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.buffer == nullptr) return;
  const long left = long(ix) + slot->bitmap_left;
  const long top = long(iy) - slot->bitmap_top;
  const long pitch = std::labs(long(bm.pitch));
  for (unsigned r = 0; r < bm.rows; ++r) {
    const long y = top + long(r);
    if (y < 0 || y >= height) continue;
    const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? r : bm.rows - 1 - r) * pitch;
    for (unsigned c = 0; c < bm.width; ++c) {
      const long x = left + long(c);
      if (x < 0 || x >= width || src[c] == 0) continue;
      uint8_t& dst = coverage[size_t(y) * size_t(width) + size_t(x)];
      dst = uint8_t(std::min(255, dst + src[c]));
    }
  }
}

}  // namespace

bool measureText(const TextRequest& request, float& width, float& height, std::string* error) {
  TextFont font;
  std::string why;
  if (!font.open(request, why)) return fail(error, why);
  const Layout layout = layOut(decodeText(request.text), request.boxWidth, font);
  width = float(layout.width);
  height = float(layout.height);
  return true;
}

bool rasterizeText(const TextRequest& request, Bitmap& out, std::string* error) {
  TextFont font;
  std::string why;
  if (!font.open(request, why)) return fail(error, why);
  const Layout layout = layOut(decodeText(request.text), request.boxWidth, font);
  if (!(layout.width > 0) || !(layout.height > 0)) return fail(error, "the text has nothing to draw");

  // The box: the text's own size when none is given; a missing height is the text's.
  double boxW = request.boxWidth, boxH = request.boxHeight;
  if (boxW <= 0 && boxH <= 0) {
    boxW = layout.width;
    boxH = layout.height;
  } else if (boxH <= 0) {
    boxH = layout.height;
  }
  const long long bitmapW = std::max(0LL, static_cast<long long>(boxW));
  const long long bitmapH = static_cast<long long>(std::max(boxH, layout.height));
  if (bitmapW > kMaxImageSide || bitmapH > kMaxImageSide || bitmapW * bitmapH > kMaxImagePixels) {
    return fail(error, "the text bitmap would be too large");
  }

  const int horizontal = request.alignment & kAlignHorizontalMask;
  const int vertical = (request.alignment >> kAlignVerticalShift) & 0x0F;
  const double x = horizontal == 3 ? (boxW - layout.width) / 2 : horizontal == 2 ? boxW - layout.width : 0;
  // Distance of the text from the top of the bitmap. Text as high as the box or higher fills the bitmap from
  // its top row, none of it pushed outside.
  double top = 0;
  if (layout.height < boxH) {
    if (vertical == 2) {
      top = boxH - layout.height;
    } else if (vertical != 1) {
      top = (boxH - layout.height) / 2;
    }
  }

  Bitmap bitmap;
  bitmap.width = int(bitmapW);
  bitmap.height = int(bitmapH);
  bitmap.hasAlpha = true;
  bitmap.premultiplied = true;
  std::vector<uint8_t> coverage;
  try {
    coverage.assign(size_t(bitmapW) * size_t(bitmapH), 0);
    bitmap.rgba.resize(coverage.size() * 4);
  } catch (const std::bad_alloc&) {
    return fail(error, "not enough memory for the text bitmap");
  }
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    // Each line sits inside the text's rectangle by the paragraph alignment.
    const double slack = layout.width - layout.widths[i];
    double pen = x + (horizontal == 3 ? slack / 2 : horizontal == 2 ? slack : 0);
    const double baseline = top + font.ascender() + double(i) * font.lineHeight();
    for (char32_t cp : layout.lines[i]) {
      const Glyph& g = font.glyph(cp);
      if (cp != U' ' && cp != U'\t') drawGlyph(g, pen, baseline, coverage, bitmap.width, bitmap.height);
      pen += g.advance;
    }
  }
  for (size_t i = 0; i < coverage.size(); ++i) {
    // White at the glyph's coverage, premultiplied: every channel equals the alpha.
    std::fill_n(bitmap.rgba.begin() + std::ptrdiff_t(i * 4), 4, coverage[i]);
  }
  out = std::move(bitmap);
  return true;
}

}  // namespace imageio
