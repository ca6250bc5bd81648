/*
 * Wraps an engine render texture as a drawing surface and moves pixels between such surfaces, the
 * current target and memory. Drawing into the surface and reading it back run between the render
 * texture's begin() and end(), while DrawInRect and Draw use its texture as the source for
 * whatever target is current. Copies from another surface build a quad and draw it with the
 * program that SetImageFilter last put on the source, so the filter has to be set before the copy.
 * A failed construction leaves m_pRenderTexture null, and the public methods test for that before
 * drawing.
 */
#include "document/DisplayTexture.h"

#include <cstring>

#include "document/ContextInfo.h"
#include "document/GLDrawing.h"
#include "document/ImageFilter.h"
#include "document/ShaderImageFilter.h"
#include "document/Texture2D.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCDirector.h"

namespace {

// At 4 bytes a pixel this square takes 4096 x 4096 x 4 bytes, 64 MB.
constexpr int kTempFrameBufferSide = 4096;

// Doubles from 2 until the size fits: 1 gives 2, 4096 stays 4096, 4097 gives 8192.
int PowerOfTwoAtLeast(int size) {
  int side = 2;
  while (side < size) side *= 2;
  return side;
}

// Maps the four x, y pairs in place; a null transform leaves the quad as it was.
void TransformQuad(GLfloat* vertices, const QVAffineTransform* transform) {
  if (!transform) return;
  for (int i = 0; i < 4; ++i) {
    const qvpoint p = QVPointApplyAffineTransform(qvpoint{vertices[2 * i], vertices[2 * i + 1]}, *transform);
    vertices[2 * i] = p.x;
    vertices[2 * i + 1] = p.y;
  }
}

}  // namespace

CDisplayTexture::CDisplayTexture(int width, int height) : m_nValidWidth(width), m_nValidHeight(height) {
  InitMyProgram();
  // Both early returns leave the render texture and the default filter null, yet the valid width
  // and height keep the requested numbers, so a size alone doesn't show that there is a frame
  // buffer.
  if (!IsUsableFrameBufferSize(width, height)) {
    stage2d::CCLog("display texture: no frame buffer of %d x %d (size or GL context)", width, height);
    return;
  }
  auto* renderTexture = new stage2d::CCRenderTexture();
  if (!renderTexture->initWithWidthAndHeight(width, height, stage2d::kCCTexture2DPixelFormat_RGBA8888)) {
    stage2d::CCLog("display texture: GL refuses a frame buffer of %d x %d", width, height);
    renderTexture->release();
    return;
  }
  // Made transparent: a clear here would write its 16 MB once more.
  m_pRenderTexture = renderTexture;
  m_pDefaultFilter = static_cast<CImageFilter*>(CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_OPACITY_FILTER));
  SetImageFilter(m_pDefaultFilter, 1.0f);
}

// Only the render texture is released; the default filter was borrowed from the context registry.
CDisplayTexture::~CDisplayTexture() {
  if (m_pRenderTexture) m_pRenderTexture->release();
}

CDisplayTexture* CDisplayTexture::GetTempFBOTexture() {
  CQVContextInfo* registry = CQVContextInfo::GetCQVContextInfo();
  auto* display = static_cast<CDisplayTexture*>(registry->GetObject(OBJECT_TEMP_FBO));
  if (!display) {
    // Saved even if it got no frame buffer, so callers check IsValid(). The registry frees it
    // through FreeDisplay: callers must not delete it.
    display = new CDisplayTexture(kTempFrameBufferSide, kTempFrameBufferSide);
    registry->Save({OBJECT_TEMP_FBO, nullptr, display, FreeDisplay});
  }
  return display;
}

void CDisplayTexture::FreeDisplay(void* display) { delete static_cast<CDisplayTexture*>(display); }

int CDisplayTexture::GetPowerOfTwoWidth() const { return PowerOfTwoAtLeast(m_nValidWidth); }

int CDisplayTexture::GetPowerOfTwoHeight() const { return PowerOfTwoAtLeast(m_nValidHeight); }

stage2d::CCTexture2D* CDisplayTexture::GetTexture() const {
  return m_pRenderTexture ? m_pRenderTexture->getSprite()->getTexture() : nullptr;
}

// The opacity is stored in the filter object, not in this surface. Surfaces that share a filter,
// as those on the default one do, share the last opacity set, so set it right before each copy.
void CDisplayTexture::SetImageFilter(CImageFilter* filter, float opacity) {
  if (!filter) filter = m_pDefaultFilter;
  if (!filter) return;
  // Read, changed and written back, so that only fValue of parameter 0 is replaced.
  VARIABLE_VALUE value = filter->GetValue(0);
  value.fValue = opacity;
  filter->SetValue(0, value);
  if (m_pRenderTexture) m_pRenderTexture->setShaderProgram(filter->GetProgram());
}

int CDisplayTexture::ClearFBO(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  if (m_pRenderTexture) m_pRenderTexture->clear(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
  return 0;
}

void CDisplayTexture::DrawInRect(DW_RECT rect) {
  // A virtual call: a subclass that overrides only the float version gets these rectangles too.
  DrawInRect(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.width),
             static_cast<float>(rect.height), 1.0f, 1.0f);
}

void CDisplayTexture::DrawInRect(float x, float y, float w, float h, float maxS, float maxT) {
  stage2d::CCTexture2D* texture = GetTexture();
  if (!texture) return;
  const float visibleHeight = stage2d::CCDirector::sharedDirector()->getVisibleSize().height;
  texture->setMaxS(maxS);
  texture->setMaxT(maxT);
  CBlendStateScope blend(true);
  // The y flip also needs the height, since the rectangle starts at its lower edge: in a visible
  // height of 768, y 100 and h 200 give 468.
  texture->drawInRect(stage2d::CCRect(x, visibleHeight - y - h, w, h));
}

void CDisplayTexture::Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1,
                           QVAffineTransform* transform) {
  stage2d::CCTexture2D* texture = GetTexture();
  if (!texture) return;
  const float bottom = stage2d::CCDirector::sharedDirector()->getVisibleSize().height - y - h;
  GLfloat vertices[8] = {x, bottom, x + w, bottom, x, bottom + h, x + w, bottom + h};
  // t counts down from the top edge but GL's rows count up, hence 1 - t: the top quarter, t0 = 0
  // to t1 = 0.25, samples rows 0.75 to 1. The order matches the vertices: bottom left, bottom
  // right, top left, top right.
  const GLfloat texCoords[8] = {s0, 1 - t1, s1, 1 - t1, s0, 1 - t0, s1, 1 - t0};
  TransformQuad(vertices, transform);
  CBlendStateScope blend(true);
  DrawTexturedStrip(stage2d::CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture),
                    texture->getName(), vertices, texCoords);
}

// Tests nothing itself: both surfaces must have a render texture, which the two callers check
// first. The inner braces end the blend scope before end() leaves this surface.
int CDisplayTexture::DrawSourceQuad(CDisplayTexture* source, const GLfloat vertices[8], const GLfloat texCoords[8]) {
  m_pRenderTexture->begin();
  {
    CBlendStateScope blend(true);
    DrawTexturedStrip(ProgramOrPlainTexture(source->m_pRenderTexture->getShaderProgram()),
                      source->GetTexture()->getName(), vertices, texCoords);
  }
  m_pRenderTexture->end();
  return 0;
}

int CDisplayTexture::UpdateTextureToFBOInRect(CDisplayTexture* source, float x, float y, float w, float h, float s,
                                              float t, bool, QVAffineTransform* transform) {
  if (!m_pRenderTexture || !source || !source->m_pRenderTexture) return -1;
  // The flip uses this surface's own height, not the director's visible height as in Draw: at
  // height 1000, y 100 and h 200 span rows 700 to 900.
  const float bottom = static_cast<float>(m_nValidHeight) - y - h;
  GLfloat vertices[8] = {x, bottom, x + w, bottom, x, bottom + h, x + w, bottom + h};
  const GLfloat texCoords[8] = {0, 0, s, 0, 0, t, s, t};
  TransformQuad(vertices, transform);
  return DrawSourceQuad(source, vertices, texCoords);
}

int CDisplayTexture::UpdateTextureToFBOFromRect(CDisplayTexture* source, const float from[4], float x, float y,
                                                float w, float h) {
  if (!m_pRenderTexture || !source || !source->m_pRenderTexture) return -1;
  const float sw = static_cast<float>(source->m_nValidWidth), sh = static_cast<float>(source->m_nValidHeight);
  if (sw <= 0 || sh <= 0) return -1;
  const float bottom = static_cast<float>(m_nValidHeight) - y - h;
  const GLfloat vertices[8] = {x, bottom, x + w, bottom, x, bottom + h, x + w, bottom + h};
  // The source's rows count from its bottom edge.
  const float s0 = from[0] / sw, s1 = (from[0] + from[2]) / sw;
  // For a 400 x 200 source, from = {100, 0, 200, 50} gives s 0.25 to 0.75 and t 0.75 to 1, the top
  // quarter of its middle half.
  const float t0 = 1 - (from[1] + from[3]) / sh, t1 = 1 - from[1] / sh;
  const GLfloat texCoords[8] = {s0, t0, s1, t0, s0, t1, s1, t1};
  return DrawSourceQuad(source, vertices, texCoords);
}

int CDisplayTexture::UpdateTextureToFBOInRect(CTexture2D* texture, float x, float y, float w, float h, float s,
                                              float t, bool blend) {
  if (!m_pRenderTexture || !texture || !texture->IsValid()) return -1;
  m_pRenderTexture->begin();
  {
    CBlendStateScope blendState(blend);
    // Here y is passed on unflipped, together with this surface's height.
    texture->DrawInRect(x, y, w, h, 0, static_cast<float>(m_nValidHeight), s, t);
  }
  m_pRenderTexture->end();
  return 0;
}

// Scales the view to the surface and flips y. For a 1000 x 500 surface and a view at (100, 50) of
// 200 x 100, the scales are 5 and -5 and the offsets -500 and 750: canvas (100, 50) lands on (0,
// 500), the top left, and (300, 150) on (1000, 0). The view's width and height are divisors, so
// neither may be zero.
QVAffineTransform CDisplayTexture::GetViewTransform(const DW_VIEW_RECT& view) const {
  const double width = view.width, height = view.height;
  return QVAffineTransformMake(static_cast<float>(m_nValidWidth / width), 0, 0,
                               static_cast<float>(-m_nValidHeight / height),
                               static_cast<float>(-m_nValidWidth * view.left / width),
                               static_cast<float>(m_nValidHeight * view.top / height + m_nValidHeight));
}

// Takes exactly four corners, in order around the frame, because they are joined as one closed
// polygon.
void CDisplayTexture::DrawTransformController(qvpoint* corners, const DW_VIEW_RECT& view) {
  if (!m_pRenderTexture) return;
  const QVAffineTransform toSurface = GetViewTransform(view);
  stage2d::CCPoint points[4];
  for (int i = 0; i < 4; ++i) {
    const qvpoint p = QVPointApplyAffineTransform(corners[i], toSurface);
    points[i] = stage2d::CCPoint(p.x, p.y);
  }
  m_pRenderTexture->begin();
  stage2d::ccDrawColor4F(1.0f, 0.5f, 0.0f, 0.8f);
  stage2d::ccDrawPoly(points, 4, true);
  m_pRenderTexture->end();
}

int CDisplayTexture::GetPixelData(unsigned char* buffer, DW_RECT* rect) {
  const DW_RECT area = rect ? *rect : DW_RECT{0, 0, m_nValidWidth, m_nValidHeight};
  if (!buffer || area.width <= 0 || area.height <= 0) return -1;
  if (!m_pRenderTexture) {
    // Widened before multiplying, since a large area times 4 can exceed an int.
    std::memset(buffer, 0, static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 4);
    return -1;
  }
  m_pRenderTexture->begin();
  // Rows must follow each other without padding: under an alignment of 8, a row of 3 pixels (12
  // bytes) would take 16 and overrun the buffer. The setting stays in force afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(area.left, area.top, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
  m_pRenderTexture->end();
  return 0;
}
