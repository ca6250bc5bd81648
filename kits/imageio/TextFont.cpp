/*
 * Loads a font face through FreeType, measures characters and adds their antialiased shapes to a
 * coverage map. open must succeed before glyph is called, and glyphs are then cached by character
 * with the face they came from. A face has a single glyph slot that each load overwrites, so the
 * cache keeps only index and advance, and draw loads the glyph again.
 */
#include "kits/imageio/TextFont.h"

#include "kits/imageio/FontResolver.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace imageio {
namespace {
constexpr int kDefaultFontSize = 12;
}  // namespace

TextFont::TextFont() {
  if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

// Members are destroyed after this body, so without the explicit resets FT_Done_Face would run on
// faces that FT_Done_FreeType had already freed.
TextFont::~TextFont() {
  // Faces belong to the library: drop them first.
  fallback_.reset();
  face_.reset();
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

TextFont::Face TextFont::openFace(const std::string& path, int faceIndex) const {
  FT_Face face = nullptr;
  if (FT_New_Face(library_, path.c_str(), faceIndex, &face) != 0) return Face();
  Face owned(face);
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: size 12 is passed as 768. Width 0
  // means the same as the height. On failure owned closes the face.
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(size_) * 64, 72, 72) != 0) return Face();
  return owned;
}

bool TextFont::open(const std::string& fontName, int size, std::string& error) {
  if (library_ == nullptr) {
    error = "cannot start FreeType";
    return false;
  }
  size_ = size > 0 ? size : kDefaultFontSize;
  FontFile file;
  if (resolveFont(fontName, file)) face_ = openFace(file.path, file.faceIndex);
  // A path that is not a loadable font falls back like an unknown family.
  if (!face_ && resolveFont("Arial", file)) face_ = openFace(file.path, file.faceIndex);
  if (!face_) {
    error = "no usable font for \"" + fontName + "\"";
    return false;
  }
  // The file that actually loaded, which may be the substitute; fallback() compares against it.
  primaryPath_ = file.path;
  FT_Face f = face_.get();
  if (FT_IS_SCALABLE(f)) {
    // Scaled from design units to keep fractions, as FreeType rounds the size metrics of scalable
    // fonts. An ascender of 1854 in a 2048-unit font at 12 pixels gives 695 / 64 = 10.86.
    ascender_ = FT_MulFix(f->ascender, f->size->metrics.y_scale) / 64.0;
    lineHeight_ = FT_MulFix(f->height, f->size->metrics.y_scale) / 64.0;
  } else {
    ascender_ = f->size->metrics.ascender / 64.0;
    lineHeight_ = f->size->metrics.height / 64.0;
  }
  return true;
}

// The returned reference stays valid as the cache grows, since unordered_map does not move its
// elements. Control characters other than tab are cached with no face and no advance, so draw
// skips them.
const Glyph& TextFont::glyph(char32_t cp) {
  auto found = glyphs_.find(cp);
  if (found != glyphs_.end()) return found->second;
  Glyph g;
  const char32_t shown = cp == U'\t' ? U' ' : cp;
  if (shown >= 0x20) {
    g.face = face_.get();
    g.index = FT_Get_Char_Index(face_.get(), shown);
    // Index 0 is the missing-glyph box; it stays if the fallback lacks the character too.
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

FT_Face TextFont::fallback() {
  if (!fallbackTried_) {
    // Set before trying, so a fallback that cannot be opened is not looked up again for each
    // missing character.
    fallbackTried_ = true;
    const std::string path = defaultFontPath();
    if (!path.empty() && path != primaryPath_) fallback_ = openFace(path, 0);
  }
  return fallback_.get();
}

void TextFont::draw(const Glyph& g, double penX, double baseline, Coverage& coverage) const {
  if (g.face == nullptr || FT_Load_Glyph(g.face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = g.face->glyph;
  // The whole part of the position places the bitmap and the fraction shifts the outline in 1/64
  // pixel: a pen at 10.25 gives column 10 and a shift of 16.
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
    if (y < 0 || y >= coverage.height) continue;
    // A negative pitch is read as bottom row first: with 10 rows, r = 0 takes stored row 9.
    const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? r : bm.rows - 1 - r) * pitch;
    for (unsigned c = 0; c < bm.width; ++c) {
      const long x = left + long(c);
      if (x < 0 || x >= coverage.width || src[c] == 0) continue;
      uint8_t& dst = coverage.values[size_t(y) * size_t(coverage.width) + size_t(x)];
      // Overlapping glyphs add up and saturate: 200 + 100 is stored as 255.
      dst = uint8_t(std::min(255, dst + src[c]));
    }
  }
}

}  // namespace imageio
