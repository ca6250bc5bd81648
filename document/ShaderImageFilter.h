#pragma once
// The GL side of the document's drawing: the shader program of each image filter with the upload of its
// parameters as uniforms, the per-canvas shared objects (the opacity filter and the two text-style programs),
// and the functions through which the font library draws glyphs with the document's render context.
// Everything here issues GL calls: one thread with one GL context current (the main thread in the program).

#include <epoxy/gl.h>

#include <string>

#include "document/ImageFilterInfo.h"
#include "engine/foundation/CCGeometry.h"

namespace stage2d {
class CCGLProgram;
}

class CShaderImageFilter {
 public:
  explicit CShaderImageFilter(ENUM_IMAGE_ALGORITHM algorithm);
  // A name the catalogue lacks leaves the filter without a program (not valid).
  explicit CShaderImageFilter(const std::string& name);
  virtual ~CShaderImageFilter();
  CShaderImageFilter(const CShaderImageFilter&) = delete;
  CShaderImageFilter& operator=(const CShaderImageFilter&) = delete;

  // Builds the program from the filter's shader files and copies its catalogue row. A missing or failing shader
  // file, or an identifier without shader files, leaves the filter without a program; the log says why.
  void InitImageFilter(ENUM_IMAGE_ALGORITHM algorithm);

  // Parameter `index` (0 is opacity). A bad index reads as a zeroed value and a write to it is ignored: stored
  // documents can name parameters a filter does not have. A float that is not finite is ignored too, and one
  // outside the range the catalogue declares is held to it.
  VARIABLE_VALUE GetValue(int index) const;
  void SetValue(int index, VARIABLE_VALUE value);
  // Makes the program current and sends every parameter as its uniform. A parameter without an active uniform
  // or of a type that has no uniform form is skipped (logged once per filter).
  void Use();

  stage2d::CCGLProgram* GetProgram() const { return m_pProgram; }
  const _structAlgorithmItem& GetAlgorithmItem() const { return m_algorithmItem; }

 private:
  // The uniform that receives parameter `index`; -1 when the program has none.
  GLint UniformLocationOfParam(size_t index) const;

  stage2d::CCGLProgram* m_pProgram = nullptr;
  _structAlgorithmItem m_algorithmItem;
  bool m_bSkipLogged = false;
};

// The render context that text drawing hands to the font library, which hands it to the glyph functions below.
struct TEXT_RENDER_CONTEXT {
  float transform[6];   // a, b, c, d, tx, ty: glyph coordinates to target pixels
  unsigned int colour;  // packed RGBA, red in bits 0-7
  float rect[4];        // x, y, width, height: the bounding box of the texture glyphs drawn so far
  int style;            // 0 or 11 select a text-style program; other values select none
};

// Builds a program from two shader resource files with the engine's attribute locations ("a_position" at 0,
// "a_texCoord" at 2); null (with the reason logged) when a file is missing or the program does not build.
stage2d::CCGLProgram* CreateProgramFromShaderFiles(const char* vertexFile, const char* fragmentFile);

// Creates the current canvas's opacity filter and text-style programs when they are missing.
void InitMyProgram();
void FreeImageFilter(void* filter);
void FreeCCGLProgram(void* program);

// The colour uniform last computed by myDrawTexture or myccDrawElements.
extern float sm_tColor[4];

// One textured glyph quad: four vertices and texture coordinates as x, y pairs in triangle-strip order.
void myDrawTexture(GLuint texture, float* vertices, float* texCoords, void* context);
// One tessellation of a polygon glyph, drawn in GL primitive `mode`.
void myccDrawElements(const float* xs, const float* ys, unsigned count, unsigned mode, void* context);
// One contour of an outline glyph: its points, then the polygon through them.
void myccDrawPoly(const float* xs, const float* ys, unsigned count, bool closed, void* context);
// One filled polygon in the context colour.
void myccDrawSolidPoly(const float* xs, const float* ys, unsigned count, void* context);
// One line in the last glyph colour; the context is not used.
void myccDrawLine(const stage2d::CCPoint& from, const stage2d::CCPoint& to, void* context);
