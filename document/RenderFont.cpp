/*
 * Opens one font file as three fonts, for textured glyphs, filled edges and outline edges, and
 * keeps them at the same face size and char map. Init must succeed first; until then the size and
 * outset setters do nothing. The texture font stands for all three: its error decides whether a
 * load worked, and its presence is what the other calls test.
 */
#include "document/RenderFont.h"

#include <cmath>

#include "document/TextGlyphs.h"

namespace {
// At 72 dpi one point is one pixel, so a face size of 40 means 40 pixels.
constexpr unsigned kDpi = 72;
}

CRenderFont::CRenderFont() = default;

CRenderFont::~CRenderFont() { ClearFontInfo(); }

bool CRenderFont::Init(const std::string& path, int size, int encoding) {
  // A size the fonts cannot take is refused before the current font is let go.
  if (size <= 0) return false;
  ClearFontInfo();
  m_pTextureFont = std::make_unique<CTextureGlyphFont>(path.c_str());
  m_pPolygonFont = std::make_unique<CPolygonGlyphFont>(path.c_str());
  m_pOutlineFont = std::make_unique<COutlineGlyphFont>(path.c_str());
  if (m_pTextureFont->Error() != 0) {
    ClearFontInfo();
    return false;
  }
  const unsigned faceSize = static_cast<unsigned>(size);
  m_pTextureFont->FaceSize(faceSize, kDpi);
  m_pPolygonFont->FaceSize(faceSize, kDpi);
  m_pOutlineFont->FaceSize(faceSize, kDpi);
  m_pPolygonFont->Outset(1.0f);
  m_pOutlineFont->Outset(1.0f);
  m_fOutset = 1.0f;
  m_pOutlineFont->UseDisplayList(false);
  if (encoding != 0) {
    // FreeType encodings are four characters packed into 32 bits; going through unsigned keeps the
    // bits of the tag.
    const FT_Encoding charMap = static_cast<FT_Encoding>(static_cast<unsigned>(encoding));
    m_pTextureFont->CharMap(charMap);
    m_pPolygonFont->CharMap(charMap);
    m_pOutlineFont->CharMap(charMap);
  }
  m_strFontPath = path;
  m_nEncoding = encoding;
  return true;
}

void CRenderFont::ClearFontInfo() {
  m_pTextureFont.reset();
  m_pPolygonFont.reset();
  m_pOutlineFont.reset();
  m_strFontPath.clear();
  m_nEncoding = 0;
}

void CRenderFont::SetSize(int size) {
  if (!m_pTextureFont || size <= 0) return;
  const unsigned faceSize = static_cast<unsigned>(size);
  m_pTextureFont->FaceSize(faceSize, kDpi);
  m_pPolygonFont->FaceSize(faceSize, kDpi);
  m_pOutlineFont->FaceSize(faceSize, kDpi);
}

void CRenderFont::SetOutset(float outset) {
  // A change below 0.0001, such as 1.0 to 1.00005, is ignored, since applying it would empty the
  // glyph caches.
  if (!m_pTextureFont || std::fabs(outset - m_fOutset) < 0.0001f) return;
  // Setting the face size again empties the glyph caches.
  SetSize(static_cast<int>(m_pTextureFont->FaceSize()));
  m_pPolygonFont->Outset(outset);
  m_pOutlineFont->Outset(outset);
  m_fOutset = outset;
}

int CRenderFont::GetFaceSize() const { return m_pTextureFont ? static_cast<int>(m_pTextureFont->FaceSize()) : 0; }
