#pragma once
// One font at one size for one piece of text, on a FreeType library of its own (so threads share nothing):
// its face, a fallback face for characters it lacks, glyph advances, and glyph drawing into a coverage map.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace imageio {

// A character's glyph: the face that has it (the font's own or the fallback), its index there, and its advance
// in pixels. A character no face has keeps the font's missing-glyph box.
struct Glyph {
  FT_Face face = nullptr;
  FT_UInt index = 0;
  double advance = 0;
};

// 8-bit coverage, top row first.
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> values;
};

class TextFont {
 public:
  TextFont();
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  // The named font (a family or a font file), falling back as font lookup does; size in pixels, 0 or less
  // meaning 12.
  bool open(const std::string& fontName, int size, std::string& error);

  double lineHeight() const { return lineHeight_; }
  double ascender() const { return ascender_; }
  const Glyph& glyph(char32_t cp);
  // Adds the glyph's coverage with its origin at a fractional pen position (pixels, y down).
  void draw(const Glyph& g, double penX, double baseline, Coverage& coverage) const;

 private:
  struct FaceCloser {
    void operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }
  };
  using Face = std::unique_ptr<FT_FaceRec_, FaceCloser>;

  Face openFace(const std::string& path, int faceIndex) const;
  FT_Face fallback();

  FT_Library library_ = nullptr;
  Face face_;
  Face fallback_;
  bool fallbackTried_ = false;
  std::string primaryPath_;
  int size_ = 12;
  double ascender_ = 0;
  double lineHeight_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace imageio
