/*
 * Turns FreeType glyph slots into glyphs that draw themselves through the functions taking the
 * document's render context. Each of the three fonts makes one kind: a coverage bitmap drawn as a
 * textured quad, a tessellated polygon, or plain contours. The shape is worked out once in the
 * glyph's constructor, and Render only moves it to the pen and passes it on with the font's
 * current context. Polygon and outline glyphs share the same path from curves to points to outset
 * contours.
 */
#include "document/TextGlyphs.h"

#include <GL/glu.h>
#include <epoxy/gl.h>
#include <ft2build.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "document/GLDrawing.h"
#include "document/ShaderImageFilter.h"
#include "engine/render/ccGLStateCache.h"

namespace {

// ---- outlines ----

struct Contour {
  std::vector<float> xs, ys;  // pixels, y up, relative to the glyph origin
};

// Collects the contours while FreeType walks an outline. The callbacks are static because FreeType
// takes plain function pointers; `user` brings the builder back. Each returns 0, since another
// value would stop the walk.
struct OutlineBuilder {
  std::vector<Contour> contours;
  float lastX = 0, lastY = 0;

  static OutlineBuilder* Of(void* user) { return static_cast<OutlineBuilder*>(user); }
  // Needs an open contour. FreeType starts each contour with a move, so MoveTo has added one by
  // then.
  void Add(float x, float y) {
    contours.back().xs.push_back(x);
    contours.back().ys.push_back(y);
    lastX = x;
    lastY = y;
  }
  static int MoveTo(const FT_Vector* to, void* user) {
    OutlineBuilder* b = Of(user);
    b->contours.emplace_back();
    // Outline coordinates are in 1/64 pixel, so 96 becomes 1.5.
    b->Add(to->x / 64.0f, to->y / 64.0f);
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    Of(user)->Add(to->x / 64.0f, to->y / 64.0f);
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    OutlineBuilder* b = Of(user);
    // The start point is copied first because Add overwrites lastX and lastY at each step.
    const float x0 = b->lastX, y0 = b->lastY, x1 = control->x / 64.0f, y1 = control->y / 64.0f;
    const float x2 = to->x / 64.0f, y2 = to->y / 64.0f;
    constexpr int kSteps = 6;
    // Starts at 1 since the start point is already stored, and ends with t = 1 exactly on `to`. At
    // step 3, t is 0.5, and x values 0, 6 and 4 give 0.25*0 + 0.5*6 + 0.25*4 = 4.
    for (int i = 1; i <= kSteps; ++i) {
      const float t = static_cast<float>(i) / kSteps, u = 1 - t;
      b->Add(u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
    }
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    OutlineBuilder* b = Of(user);
    const float x0 = b->lastX, y0 = b->lastY;
    const float x1 = c1->x / 64.0f, y1 = c1->y / 64.0f, x2 = c2->x / 64.0f, y2 = c2->y / 64.0f;
    const float x3 = to->x / 64.0f, y3 = to->y / 64.0f;
    constexpr int kSteps = 8;
    // Works like the conic case with eight steps; at step 4 the four points weigh 1/8, 3/8, 3/8
    // and 1/8.
    for (int i = 1; i <= kSteps; ++i) {
      const float t = static_cast<float>(i) / kSteps, u = 1 - t;
      b->Add(u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
             u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
    }
    return 0;
  }
};

// The glyph's contours, each point moved outwards (away from the filled area) by `outset` pixels along the
// bisector of its two edges' normals.
std::vector<Contour> OutsetContours(FT_GlyphSlot slot, float outset) {
  OutlineBuilder builder;
  // A slot without an outline, such as a bitmap glyph, gives no contours, and the glyph then draws
  // nothing but still advances.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return builder.contours;
  FT_Outline_Funcs funcs = {};
  funcs.move_to = &OutlineBuilder::MoveTo;
  funcs.line_to = &OutlineBuilder::LineTo;
  funcs.conic_to = &OutlineBuilder::ConicTo;
  funcs.cubic_to = &OutlineBuilder::CubicTo;
  FT_Outline_Decompose(&slot->outline, &funcs, &builder);
  // Outer contours run clockwise in TrueType fonts and counter-clockwise in PostScript ones.
  const float side = FT_Outline_Get_Orientation(&slot->outline) == FT_ORIENTATION_POSTSCRIPT ? -1.0f : 1.0f;
  for (Contour& c : builder.contours) {
    // The closing point repeats the first.
    while (c.xs.size() > 1 && c.xs.back() == c.xs.front() && c.ys.back() == c.ys.front()) {
      c.xs.pop_back();
      c.ys.pop_back();
    }
    // Fewer than three points enclose no area and have no outer side, so such a contour stays as
    // it is.
    if (outset == 0.0f || c.xs.size() < 3) continue;
    const size_t n = c.xs.size();
    // The moved points go to new arrays because each point's normals need the original positions
    // of its neighbours.
    std::vector<float> xs(n), ys(n);
    auto normal = [&](size_t from, size_t to, float& nx, float& ny) {
      const float dx = c.xs[to] - c.xs[from], dy = c.ys[to] - c.ys[from];
      const float length = std::hypot(dx, dy);
      // The left-hand normal of the edge, with y up. An edge going straight up gives (-1, 0),
      // which is outside for a clockwise contour; `side` turns it round for the other direction.
      // An edge of no length gives a zero normal instead of a division by zero.
      nx = length > 0 ? -dy / length * side : 0;
      ny = length > 0 ? dx / length * side : 0;
    };
    for (size_t i = 0; i < n; ++i) {
      float n1x, n1y, n2x, n2y;
      // The contour is closed, so neighbours wrap round: with four points, point 0 uses the edges
      // 3 to 0 and 0 to 1.
      normal((i + n - 1) % n, i, n1x, n1y);
      normal(i, (i + 1) % n, n2x, n2y);
      float bx = n1x + n2x, by = n1y + n2y;
      const float length = std::hypot(bx, by);
      // When the two normals cancel, as where the outline turns straight back, there is no
      // bisector and the point practically stays in place.
      if (length > 1e-6f) {
        bx /= length;
        by /= length;
        // Miter length, limited so that sharp corners do not grow spikes.
        const float cosine = std::max(bx * n1x + by * n1y, 0.25f);
        // Dividing by the cosine moves both edges out by the full outset. At a square corner the
        // cosine is about 0.707 and the point moves 1.41 times the outset; the floor of 0.25
        // limits this to 4 times.
        bx /= cosine;
        by /= cosine;
      }
      xs[i] = c.xs[i] + bx * outset;
      ys[i] = c.ys[i] + by * outset;
    }
    c.xs.swap(xs);
    c.ys.swap(ys);
  }
  return builder.contours;
}

// ---- glyphs ----

// Glyph points moved to the pen.
void AtPen(const std::vector<float>& xs, const std::vector<float>& ys, const FTPoint& pen, std::vector<float>& outX,
           std::vector<float>& outY) {
  outX.resize(xs.size());
  outY.resize(ys.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    outX[i] = xs[i] + pen.Xf();
    outY[i] = ys[i] + pen.Yf();
  }
}

// Common part of the three glyph kinds. The font pointer is not owned, so the font must outlive
// its glyphs.
class CContextGlyph : public FTGlyph {
 public:
  CContextGlyph(FT_GlyphSlot slot, const CContextFont* font)
      : FTGlyph(slot), m_pFont(font), m_advance(FTGlyph::Advance(), 0.0f) {}

 protected:
  // Read from the font at each draw, so a glyph made earlier uses the context set for the present
  // text.
  void* Context() const { return m_pFont->GetRenderContext(); }
  const CContextFont* const m_pFont;
  // Render returns a reference, so the advance has to live in the glyph rather than in a local.
  FTPoint m_advance;
};

class CTextureGlyph : public CContextGlyph {
 public:
  CTextureGlyph(FT_GlyphSlot slot, const CContextFont* font) : CContextGlyph(slot, font) {
    // On failure or for a blank glyph such as a space the width stays 0, and Render then only
    // returns the advance.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return;
    m_nWidth = static_cast<int>(bitmap.width);
    m_nHeight = static_cast<int>(bitmap.rows);
    m_cornerX = static_cast<float>(slot->bitmap_left);
    m_cornerY = static_cast<float>(slot->bitmap_top);
    // Coverage as premultiplied white, top row first, so that a style reads it from any channel.
    m_pixels.resize(static_cast<size_t>(m_nWidth) * m_nHeight * 4);
    for (int row = 0; row < m_nHeight; ++row) {
      // Rows are stepped by the pitch, not the width, because a bitmap row may carry padding.
      const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      for (int col = 0; col < m_nWidth; ++col) {
        // One coverage byte fills all four channels. In a bitmap 10 wide, row 2, column 3 starts
        // at byte (2*10 + 3)*4 = 92.
        std::fill_n(&m_pixels[(static_cast<size_t>(row) * m_nWidth + col) * 4], 4, source[col]);
      }
    }
  }
  ~CTextureGlyph() override {
    // A glyph that was only measured has no texture, so destroying it makes no GL call.
    if (m_texture) stage2d::ccGLDeleteTexture(m_texture);
  }

  const FTPoint& Render(const FTPoint& pen, int) override {
    if (m_nWidth == 0 || !UploadTexture()) return m_advance;
    // Snaps the quad to whole units before the context's transform: a corner of 2 with the pen at
    // 10.6 gives 12. This avoids blurring the bitmap when the transform only moves by whole
    // pixels.
    const float x = std::floor(m_cornerX + pen.Xf());
    const float y = std::floor(m_cornerY + pen.Yf());
    const float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
    // Strip order is top left, bottom left, top right, bottom right. With y up the quad hangs down
    // from its top edge, and texture row 0, the bitmap's top row, belongs to that edge.
    float vertices[8] = {x, y, x, y - h, x + w, y, x + w, y - h};
    float texCoords[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    myDrawTexture(m_texture, vertices, texCoords, Context());
    return m_advance;
  }

 private:
  // The texture is made at the first drawing, so that measuring needs no GL context.
  bool UploadTexture() {
    if (m_texture) return true;
    glGenTextures(1, &m_texture);
    if (!m_texture) return false;
    stage2d::ccGLBindTexture2D(m_texture);
    // Each row is four bytes per pixel without padding, so an alignment of 4 fits any width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_nWidth, m_nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    return true;
  }

  int m_nWidth = 0, m_nHeight = 0;
  float m_cornerX = 0, m_cornerY = 0;
  std::vector<unsigned char> m_pixels;
  GLuint m_texture = 0;
};

class COutlineGlyph : public CContextGlyph {
 public:
  // The outset is read once here, so a later change in the font does not reach a glyph already
  // made.
  COutlineGlyph(FT_GlyphSlot slot, const CContextFont* font)
      : CContextGlyph(slot, font), m_contours(OutsetContours(slot, font->GetOutset())) {}

  const FTPoint& Render(const FTPoint& pen, int) override {
    for (const Contour& c : m_contours) {
      std::vector<float> xs, ys;
      AtPen(c.xs, c.ys, pen, xs, ys);
      myccDrawPoly(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), true, Context());
    }
    return m_advance;
  }

 private:
  std::vector<Contour> m_contours;
};

// One primitive of a tessellation.
struct Mesh {
  GLenum type;
  std::vector<float> xs, ys;
};

// Splits contours into primitives that GL can draw. GLU calls the static callbacks with `t` as
// their data: Begin opens a mesh, Vertex appends to the newest one, and Combine supplies points
// that the input lacks.
class Tessellation {
 public:
  static std::vector<Mesh> Of(const std::vector<Contour>& contours) {
    Tessellation t;
    GLUtesselator* tess = gluNewTess();
    if (!tess) return {};
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void (*)()>(&Tessellation::Begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void (*)()>(&Tessellation::Vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void (*)()>(&Tessellation::Combine));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<void (*)()>(&Tessellation::End));
    // Outset contours may overlap themselves; the non-zero rule keeps them filled.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Giving the normal fixes the plane, so GLU need not work it out from the points.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess, &t);
    for (const Contour& c : contours) {
      gluTessBeginContour(tess);
      for (size_t i = 0; i < c.xs.size(); ++i) {
        t.m_vertices.push_back({c.xs[i], c.ys[i], 0.0});
        // The address is passed twice: once as the coordinates to read, once as the value GLU
        // hands back to Vertex.
        gluTessVertex(tess, t.m_vertices.back().data(), t.m_vertices.back().data());
      }
      gluTessEndContour(tess);
    }
    // GLU may hold the work back until this call, so the vertices must stay alive up to here and
    // the meshes are complete only after it.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // A member of a local object is not moved implicitly on return, so without the explicit move
    // the meshes would be copied.
    return std::move(t.m_meshes);
  }

 private:
  static void Begin(GLenum type, void* self) { static_cast<Tessellation*>(self)->m_meshes.push_back(Mesh{type, {}, {}}); }
  static void Vertex(void* vertex, void* self) {
    const double* v = static_cast<const double*>(vertex);
    Mesh& mesh = static_cast<Tessellation*>(self)->m_meshes.back();
    mesh.xs.push_back(static_cast<float>(v[0]));
    mesh.ys.push_back(static_cast<float>(v[1]));
  }
  // Called where edges cross or points merge. The new point joins the same store so that its
  // address stays valid; the neighbours and weights are ignored because a vertex carries nothing
  // but its position.
  static void Combine(double coords[3], void*[4], float[4], void** out, void* self) {
    auto& vertices = static_cast<Tessellation*>(self)->m_vertices;
    vertices.push_back({coords[0], coords[1], coords[2]});
    *out = vertices.back().data();
  }
  static void End(void*) {}

  std::deque<std::array<double, 3>> m_vertices;  // stable addresses for GLU
  std::vector<Mesh> m_meshes;
};

class CPolygonGlyph : public CContextGlyph {
 public:
  CPolygonGlyph(FT_GlyphSlot slot, const CContextFont* font)
      : CContextGlyph(slot, font), m_meshes(Tessellation::Of(OutsetContours(slot, font->GetOutset()))) {}

  const FTPoint& Render(const FTPoint& pen, int) override {
    // One draw call for each mesh, since a glyph may mix triangles, fans and strips.
    for (const Mesh& mesh : m_meshes) {
      std::vector<float> xs, ys;
      AtPen(mesh.xs, mesh.ys, pen, xs, ys);
      myccDrawElements(xs.data(), ys.data(), static_cast<unsigned>(xs.size()), mesh.type, Context());
    }
    return m_advance;
  }

 private:
  std::vector<Mesh> m_meshes;
};

}  // namespace

FTGlyph* CTextureGlyphFont::MakeGlyph(FT_GlyphSlot slot) { return new CTextureGlyph(slot, this); }
FTGlyph* CPolygonGlyphFont::MakeGlyph(FT_GlyphSlot slot) { return new CPolygonGlyph(slot, this); }
FTGlyph* COutlineGlyphFont::MakeGlyph(FT_GlyphSlot slot) { return new COutlineGlyph(slot, this); }

// Reads the line state at construction and puts it back at destruction, so the same GL context
// must be current at both ends.
CSavedLineState::CSavedLineState() {
  glGetFloatv(GL_LINE_WIDTH, &m_fLineWidth);
  m_bLineSmooth = glIsEnabled(GL_LINE_SMOOTH);
  glGetIntegerv(GL_LINE_SMOOTH_HINT, &m_nLineSmoothHint);
}

CSavedLineState::~CSavedLineState() {
  glLineWidth(m_fLineWidth);
  if (m_bLineSmooth) {
    glEnable(GL_LINE_SMOOTH);
  } else {
    glDisable(GL_LINE_SMOOTH);
  }
  glHint(GL_LINE_SMOOTH_HINT, static_cast<GLenum>(m_nLineSmoothHint));
}

FTPoint CTextureGlyphFont::Render(const char* string, const int len, FTPoint position, FTPoint spacing,
                                  int renderMode) {
  // The scope object lives until the function returns and so covers all glyphs of the string. The
  // blend function is set after it, inside the scope.
  CBlendStateScope blend(true);
  stage2d::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return FTFont::Render(string, len, position, spacing, renderMode);
}

FTPoint CTextureGlyphFont::Render(const wchar_t* string, const int len, FTPoint position, FTPoint spacing,
                                  int renderMode) {
  CBlendStateScope blend(true);
  // Weights the glyph by its alpha: at alpha 0.25, white over black gives 0.25.
  stage2d::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return FTFont::Render(string, len, position, spacing, renderMode);
}
