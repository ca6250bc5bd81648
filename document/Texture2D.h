#pragma once
// The document's own RGBA texture: filled from memory or an image file, drawn through the program of an image
// filter (by default the canvas's shared opacity filter, so that any texture draws at a given opacity). The
// paint layer uploads each cell into one, images and the canvas background keep their pixels in one.
// GL context current for every operation.
//
// A texture whose size is 0, negative or above GL's largest, or that is made without a current GL context, has
// no GL object: IsValid() is false, it draws nothing and uploads fail with -1.

#include <epoxy/gl.h>

#include "document/DocumentTypes.h"

class CImageFilter;
namespace stage2d {
class CCGLProgram;
}

class CTexture2D {
 public:
  // Content undefined.
  CTexture2D(int width, int height);
  // width x height RGBA pixels, row 0 at the bottom.
  CTexture2D(unsigned char* data, int width, int height);
  // The pixels of an image file (or bundle resource when fromBundle); an unreadable image gives no texture.
  CTexture2D(char* path, bool fromBundle);
  virtual ~CTexture2D();
  CTexture2D(const CTexture2D&) = delete;
  CTexture2D& operator=(const CTexture2D&) = delete;

  // (Re)creates the GL texture at this size with the default filter at opacity 1: 0, or -1 (no texture) when
  // the size is unusable or no GL context is current.
  int InitTexture(int width, int height);
  // Uploads width x height RGBA pixels at (0, 0): 0, or -1 without a texture, data or a size that fits.
  int UpdateData(unsigned char* data, int width, int height);

  bool IsValid() const { return m_uName != 0; }
  GLuint GetName() const { return m_uName; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetValidWidth() const { return m_nWidth; }
  int GetValidHeight() const { return m_nHeight; }
  stage2d::CCGLProgram* GetProgram() const { return m_pProgram; }

  // Draws with `filter` (null: the default filter), whose opacity parameter becomes `opacity`. The filter is
  // shared, not copied: the opacity stays in it for the next user.
  void SetImageFilter(CImageFilter* filter, float opacity);

  // Draws into the rectangle (x, y, w, h) given with y down from the top of a surface surfaceHeight high,
  // texture region 0..s across and 0..t up. Blending is the caller's. The fifth argument is not used.
  void DrawInRect(float x, float y, float w, float h, float, float surfaceHeight, float s, float t);
  void DrawInRect(DW_RECT rect, float, float surfaceHeight);
  // The whole texture at its own size, lower-left corner at (x, y).
  void DrawAt(int x, int y);
  // Region s0..s1 across and t0..t1 down onto (x, y, w, h) of the director's visible area (y from the top),
  // blended premultiplied with the engine's plain texture program; the caller's blend state is kept.
  void Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1);

  // The lower-left corner that centres a width x height area in the director's visible area.
  static qvpoint ScreenViewToCanvasView(int width, int height);
  // The transform controller (four corners, then the centre) in the current GL target, handle `selected`
  // (-1 for none) green.
  static void DrawTransformController(qvpoint* points, int selected);

 private:
  // Binds, uses the program with the built-ins and draws a strip of four (x, y) vertices.
  void DrawQuad(const GLfloat* vertices, const GLfloat* texCoords);

  GLuint m_uName = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  stage2d::CCGLProgram* m_pProgram = nullptr;
  CImageFilter* m_pDefaultFilter = nullptr;
};
