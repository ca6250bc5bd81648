#pragma once
// The paint document's off-screen drawing surface: a fixed-size RGBA frame buffer backed by an engine render
// texture. Layers draw their cells, images and text into one; the canvas composites them into one another and
// into the view. Its content is copied elsewhere through its image filter (by default the canvas's shared
// opacity filter), which is how a layer's alpha reaches the composite. GL context current for every operation.
//
// Canvas and view coordinates have y down from the top, GL y up from the bottom: each operation says where it
// flips. A surface of size 0, negative, above GL's largest or made without a current GL context has no frame
// buffer: IsValid() is false, it draws nothing and reads back zeros.

#include <string>

#include "document/AffineTransform.h"
#include "document/DocumentTypes.h"

class CImageFilter;
class CRenderFont;
class CTexture2D;
struct DRAWING_TEXT_FORMAT;
namespace stage2d {
class CCRenderTexture;
class CCTexture2D;
}

class CDisplayTexture {
 public:
  CDisplayTexture(int width, int height);
  virtual ~CDisplayTexture();
  CDisplayTexture(const CDisplayTexture&) = delete;
  CDisplayTexture& operator=(const CDisplayTexture&) = delete;

  // The current canvas's shared 4096 x 4096 surface, made on first use and owned by the context registry.
  static CDisplayTexture* GetTempFBOTexture();
  // The registry's free function for that surface.
  static void FreeDisplay(void* display);

  bool IsValid() const { return m_pRenderTexture != nullptr; }
  int GetValidWidth() const { return m_nValidWidth; }
  int GetValidHeight() const { return m_nValidHeight; }
  // The smallest power of two, at least 2, not below the valid size: not the size anything is drawn at.
  int GetPowerOfTwoWidth() const;
  int GetPowerOfTwoHeight() const;
  // The same power-of-two sizes under their usual names.
  int GetWidth() const { return GetPowerOfTwoWidth(); }
  int GetHeight() const { return GetPowerOfTwoHeight(); }
  stage2d::CCRenderTexture* GetRenderTexture() const { return m_pRenderTexture; }
  // The engine texture holding the pixels; null without a frame buffer.
  stage2d::CCTexture2D* GetTexture() const;

  // The filter through which this surface is copied (null: the default filter), its opacity set to `opacity`.
  void SetImageFilter(CImageFilter* filter, float opacity);

  int ClearFBO(unsigned char r, unsigned char g, unsigned char b, unsigned char a);

  // Draws this surface into the current target over (x, y, w, h), y from the top of the director's visible
  // area, with texture extents maxS, maxT (they stay set), blended premultiplied.
  virtual void DrawInRect(DW_RECT rect);
  virtual void DrawInRect(float x, float y, float w, float h, float maxS, float maxT);
  // Region s0..s1 across and t0..t1 down (from the top edge) onto the view rectangle (x, y, w, h), y from the top
  // of the visible area; the transform, when given, acts on the corners after the flip.
  void Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1,
            QVAffineTransform* transform);

  // Copies the source's region 0..s across and 0..t up into (x, y, w, h) of this surface, y from the top,
  // through the source's filter program, blended premultiplied. `flag` has no effect. 0, or -1 when either
  // surface has no frame buffer.
  int UpdateTextureToFBOInRect(CDisplayTexture* source, float x, float y, float w, float h, float s, float t,
                               bool flag, QVAffineTransform* transform);
  // Copies the source's pixels `from` (x, y, width, height of its valid area, y from the top) into (x, y, w, h)
  // of this surface, y from the top, as the copy above does the whole source. 0, or -1 when either surface has
  // no frame buffer or the source has no valid area.
  int UpdateTextureToFBOFromRect(CDisplayTexture* source, const float from[4], float x, float y, float w, float h);
  // Draws the texture through its program into (x, y, w, h) of this surface, y from the top; blended
  // premultiplied when `blend`, else replacing. 0, or -1 without a frame buffer or a valid texture.
  int UpdateTextureToFBOInRect(CTexture2D* texture, float x, float y, float w, float h, float s, float t,
                               bool blend);

  // The outline of a transform frame: the corners, in canvas coordinates of `view`, mapped onto this surface.
  void DrawTransformController(qvpoint* corners, const DW_VIEW_RECT& view);
  // The view transform: canvas coordinates inside `view` to this surface's pixels (y up).
  QVAffineTransform GetViewTransform(const DW_VIEW_RECT& view) const;

  // Draws a text layer's text (UTF-8) with `format` into this surface, which shows the canvas rectangle `view`,
  // and sets bounds to the canvas rectangle the drawn glyphs cover. 0, or -1 (nothing drawn, bounds kept) for
  // empty text, a missing font or a surface without a frame buffer. The first flag has no effect.
  int UpdateTextToFBO(const std::string& text, DRAWING_TEXT_FORMAT* format, const DW_VIEW_RECT& view, CRenderFont* font,
                      DW_RECT& bounds, bool, bool showBezier);
  // Reads `rect` (GL coordinates: y from the bottom), or the whole valid area when null, as RGBA rows bottom
  // first into buffer (width x height x 4 bytes). Without a frame buffer the buffer is zeroed. 0, or -1 then.
  int GetPixelData(unsigned char* buffer, DW_RECT* rect);

  void TestProgram(int) {}

 private:
  // Draws the source through its program over the quad (this surface's pixels, y up), blended premultiplied.
  int DrawSourceQuad(CDisplayTexture* source, const float vertices[8], const float texCoords[8]);
  int m_nValidWidth;
  int m_nValidHeight;
  stage2d::CCRenderTexture* m_pRenderTexture = nullptr;
  CImageFilter* m_pDefaultFilter = nullptr;
};
