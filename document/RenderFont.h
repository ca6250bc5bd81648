#pragma once
// One font face in the three renderings a text layer draws with: textured glyphs for the text, tessellated
// outset outlines for a filled edge, and outset contours for an outline edge. Main thread only.

#include <memory>
#include <string>

class CTextureGlyphFont;
class CPolygonGlyphFont;
class COutlineGlyphFont;

class CRenderFont {
 public:
  CRenderFont();
  virtual ~CRenderFont();
  CRenderFont(const CRenderFont&) = delete;
  CRenderFont& operator=(const CRenderFont&) = delete;

  // Loads the font file at `size` (72 dpi); encoding 0 keeps the face's default char map. False (and no
  // font held) when the file cannot be loaded.
  bool Init(const std::string& path, int size, int encoding);
  void ClearFontInfo();
  void SetSize(int size);
  // A new outset (pixels) empties the glyph caches so that the edge glyphs are made again with it.
  void SetOutset(float outset);

  const std::string& GetFontPath() const { return m_strFontPath; }
  int GetEncoding() const { return m_nEncoding; }
  int GetFaceSize() const;
  float GetOutset() const { return m_fOutset; }
  bool IsLoaded() const { return m_pTextureFont != nullptr; }

  CTextureGlyphFont* GetTextureFont() const { return m_pTextureFont.get(); }
  CPolygonGlyphFont* GetPolygonFont() const { return m_pPolygonFont.get(); }
  COutlineGlyphFont* GetOutlineFont() const { return m_pOutlineFont.get(); }

 private:
  std::string m_strFontPath;
  int m_nEncoding = 0;
  float m_fOutset = 0.0f;
  std::unique_ptr<CTextureGlyphFont> m_pTextureFont;
  std::unique_ptr<CPolygonGlyphFont> m_pPolygonFont;
  std::unique_ptr<COutlineGlyphFont> m_pOutlineFont;
};
