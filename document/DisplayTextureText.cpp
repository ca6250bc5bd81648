// Drawing a text layer's text into a display texture: along its Bezier path, one glyph at a time with its own
// transform, or as a block of lines through FTGL's simple layout. Every glyph is drawn through the text render
// context by the document's glyph functions.

#include <cmath>
#include <vector>

#include "document/DisplayTexture.h"
#include "document/FileHelpers.h"
#include "document/GLDrawing.h"
#include "document/RenderFont.h"
#include "document/ShaderImageFilter.h"
#include "document/TextFormat.h"
#include "document/TextGlyphs.h"
#include "document/TextPath.h"
#include "engine/foundation/CCAffineTransform.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/render/ccGLStateCache.h"

namespace {

// Stores the matrix in the order a, b, c, d, tx, ty.
void SetTransform(TEXT_RENDER_CONTEXT& context, const QVAffineTransform& t) {
  context.transform[0] = t.a;
  context.transform[1] = t.b;
  context.transform[2] = t.c;
  context.transform[3] = t.d;
  context.transform[4] = t.tx;
  context.transform[5] = t.ty;
}

// Values other than 1, 2 and 3 fall back to left alignment.
FTGL::TextAlignment LayoutAlignment(int align) {
  switch (align) {
    case 1:
      return FTGL::ALIGN_CENTER;
    case 2:
      return FTGL::ALIGN_RIGHT;
    case 3:
      return FTGL::ALIGN_JUSTIFY;
    default:
      return FTGL::ALIGN_LEFT;
  }
}

stage2d::CCPoint ToSurface(float x, float y, const QVAffineTransform& view) {
  const qvpoint p = QVPointApplyAffineTransform(qvpoint{x, y}, view);
  return stage2d::CCPoint(p.x, p.y);
}

// Lends the context to the font for one call and takes it back, so the font keeps no pointer to
// the caller's local. The pen position stays at the origin because context.transform does the
// placing.
void RenderOne(CContextFont* font, TEXT_RENDER_CONTEXT& context, const std::wstring& character) {
  font->SetRenderContext(&context);
  font->Render(character.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
  font->SetRenderContext(nullptr);
}

}  // namespace

// One context serves all the glyphs: its transform and colour are set before each drawing, and its
// rect is read at the end to give the bounds. The optional curve is drawn first, so the text lies
// over it.
int CDisplayTexture::UpdateTextToFBO(const std::string& text, DRAWING_TEXT_FORMAT* format, const DW_VIEW_RECT& view,
                                     CRenderFont* font, DW_RECT& bounds, bool, bool showBezier) {
  // Tested before begin(), so an early return leaves no begin() without its end(). The view's
  // sides are checked because GetViewTransform divides by them.
  if (text.empty() || !format || !m_pRenderTexture || view.width <= 0 || view.height <= 0) return -1;
  m_pRenderTexture->begin();
  {
    CBlendStateScope blend(true);
    CSavedLineState lines;
    glLineWidth(format->EWidth);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);

    TEXT_RENDER_CONTEXT context{};
    const QVAffineTransform toSurface = GetViewTransform(view);
    const qvpoint path[4] = {{format->BPx0, format->BPy0},
                             {format->BPx1, format->BPy1},
                             {format->BPx2, format->BPy2},
                             {format->BPx3, format->BPy3}};
    if (showBezier) {
      stage2d::ccDrawColor4F(1.0f, 0.5f, 0.0f, 1.0f);
      stage2d::ccDrawCubicBezier(ToSurface(path[0].x, path[0].y, toSurface), ToSurface(path[1].x, path[1].y, toSurface),
                                 ToSurface(path[2].x, path[2].y, toSurface), ToSurface(path[3].x, path[3].y, toSurface),
                                 100);
    }
    if (font && font->IsLoaded()) {
      context.style = format->TextStyleIndex;
      // Mode 1 lets the layout break and align the lines under one transform for the whole block,
      // with the first path point as its origin. Other modes place each character along the curve
      // with a transform of its own.
      if (format->TxtMode == 1) {
        FTSimpleLayout layout;
        layout.SetLineLength(static_cast<float>(format->LineW));
        layout.SetLineSpacing(format->LineS);
        layout.SetFont(font->GetTextureFont());
        layout.SetAlignment(LayoutAlignment(format->Align));
        QVAffineTransform t = QVAffineTransformTranslate(QVAffineTransformMakeIdentity(), format->BPx0, format->BPy0);
        // Glyphs have y up and the canvas y down, so they are flipped here and once more by
        // toSurface, which leaves them upright. A point 10 above a baseline at canvas y 100 goes
        // to y 90.
        t = QVAffineTransformConcat(QVAffineTransformScale(t, 1.0f, -1.0f), toSurface);
        SetTransform(context, t);
        context.colour = format->FontColor;
        font->GetTextureFont()->SetRenderContext(&context);
        {
          // The layout may reach the glyphs without the font's own render call.
          CBlendStateScope glyphs(true);
          // Must follow the scope above, whose premultiplied blending it replaces with blending by
          // source alpha for the layout's glyphs.
          stage2d::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
          layout.Render(text.c_str(), -1, FTPoint(), FTGL::RENDER_ALL);
        }
        // The context is a local of this function, so the font must let go of it before the
        // return.
        font->GetTextureFont()->SetRenderContext(nullptr);
      } else {
        std::vector<CHARACTER_INFO> characters;
        GetPathPoints(path, UTF8toWchar(text.c_str()), characters, format->Align, format->Spacing,
                      font->GetTextureFont());
        font->SetOutset(format->EScale);
        const bool edge = format->bEdge != 0;
        const bool filled = format->bEFilled != 0;
        for (const CHARACTER_INFO& character : characters) {
          QVAffineTransform t = QVAffineTransformTranslate(QVAffineTransformMakeIdentity(), character.position.x,
                                                           character.position.y);
          // The flip acts on the glyph first, then the rotation about its own origin, then the
          // move to its place on the path.
          t = QVAffineTransformScale(QVAffineTransformRotate(t, character.angle), 1.0f, -1.0f);
          SetTransform(context, QVAffineTransformConcat(t, toSurface));
          // A filled edge goes beneath the face, which then covers its middle; an unfilled outline
          // is drawn last, over the face. Without bEdge only the face is drawn, whatever bEFilled
          // says. The passes share the context, so each sets its colour anew.
          if (edge && filled) {
            context.colour = format->EdgeColor;
            RenderOne(font->GetPolygonFont(), context, character.character);
          }
          context.colour = format->FontColor;
          RenderOne(font->GetTextureFont(), context, character.character);
          if (edge && !filled) {
            context.colour = format->EdgeColor;
            RenderOne(font->GetOutlineFont(), context, character.character);
          }
        }
      }
    }
    // The glyphs' box in surface pixels, back in canvas coordinates.
    const QVAffineTransform back = QVAffineTransformInvert(toSurface);
    const stage2d::CCAffineTransform toCanvas = {back.a, back.b, back.c, back.d, back.tx, back.ty};
    // The inverse flips y again, so the box's upper edge in the surface becomes its origin in the
    // canvas. With a view at (100, 50) of 200 x 100 on a 1000 x 500 surface, the box (0, 250, 500,
    // 250) becomes (100, 50, 100, 50).
    const stage2d::CCRect box = stage2d::CCRectApplyAffineTransform(
        stage2d::CCRect(context.rect[0], context.rect[1], context.rect[2], context.rect[3]), toCanvas);
    // The casts cut off fractions towards zero: 10.7 becomes 10 and -3.5 becomes -3.
    bounds = DW_RECT{static_cast<int>(box.origin.x), static_cast<int>(box.origin.y), static_cast<int>(box.size.width),
                     static_cast<int>(box.size.height)};
  }
  // Comes after the block, so the blend and line scopes close while this surface is still the
  // target.
  m_pRenderTexture->end();
  return 0;
}
