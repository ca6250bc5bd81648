#pragma once
// FTGL fonts whose glyphs draw through the document's text render context instead of FTGL's fixed-function
// drawing. FTGL keeps the faces, kerning, bounding boxes, the glyph caches and the simple layout; the glyphs are
// made here from FreeType (bitmaps for the texture glyphs, flattened outlines for the outline glyphs, GLU
// tessellations of the outlines for the polygon glyphs) and drawn with myDrawTexture, myccDrawPoly and
// myccDrawElements. Main thread only: the texture glyphs own GL textures.

#include <FTGL/ftgl.h>
#include <epoxy/gl.h>

// A font that hands a render context to its glyphs. The context is set before each render call and read by
// the glyphs while they draw; it is not owned.
class CContextFont : public FTFont {
 public:
  explicit CContextFont(const char* path) : FTFont(path) {}

  void SetRenderContext(void* context) { m_pContext = context; }
  void* GetRenderContext() const { return m_pContext; }

  // FTGL's custom fonts ignore the outset; these fonts keep it (in pixels) and give it to new glyphs. A new
  // outset applies to glyphs made after the glyph cache is emptied (FaceSize does that).
  using FTFont::Outset;
  void Outset(float outset) override { m_fOutset = outset; }
  void Outset(float front, float) override { m_fOutset = front; }
  float GetOutset() const { return m_fOutset; }

 private:
  void* m_pContext = nullptr;
  float m_fOutset = 0.0f;
};

// Text: each glyph a textured quad of its anti-aliased coverage. Its render calls blend with
// (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) and restore the blend state afterwards.
class CTextureGlyphFont : public CContextFont {
 public:
  explicit CTextureGlyphFont(const char* path) : CContextFont(path) {}
  FTPoint Render(const char* string, const int len = -1, FTPoint position = FTPoint(), FTPoint spacing = FTPoint(),
                 int renderMode = FTGL::RENDER_ALL) override;
  FTPoint Render(const wchar_t* string, const int len = -1, FTPoint position = FTPoint(),
                 FTPoint spacing = FTPoint(), int renderMode = FTGL::RENDER_ALL) override;

 protected:
  FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};

// The filled edge: each glyph's outline moved outwards by the outset and tessellated.
class CPolygonGlyphFont : public CContextFont {
 public:
  explicit CPolygonGlyphFont(const char* path) : CContextFont(path) {}

 protected:
  FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};

// The outline edge: each contour of the glyph, moved outwards by the outset, as a closed line.
class COutlineGlyphFont : public CContextFont {
 public:
  explicit COutlineGlyphFont(const char* path) : CContextFont(path) {}

 protected:
  FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};

// GL's line width and line smoothing as they were, put back when the object goes (text drawing changes both).
class CSavedLineState {
 public:
  CSavedLineState();
  ~CSavedLineState();
  CSavedLineState(const CSavedLineState&) = delete;
  CSavedLineState& operator=(const CSavedLineState&) = delete;

 private:
  GLfloat m_fLineWidth = 1.0f;
  GLboolean m_bLineSmooth;
  GLint m_nLineSmoothHint = GL_DONT_CARE;
};
