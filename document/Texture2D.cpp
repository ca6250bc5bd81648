/*
 * Owns one RGBA GL texture and draws it as a four-vertex strip, through the program of an image
 * filter or the plain texture program. InitTexture creates the storage and picks the default
 * filter, UpdateData fills it, and the drawing methods differ mainly in how they map their
 * coordinates. A m_uName of 0 means there is no texture: uploads are then refused and draws do
 * nothing, so a failed constructor leaves a usable but empty object. Creation, upload, drawing and
 * destruction all make GL calls and need the context current.
 */
#include "document/Texture2D.h"

#include <vector>

#include "document/ContextInfo.h"
#include "document/GLDrawing.h"
#include "document/ImageFile.h"
#include "document/ImageFilter.h"
#include "document/ShaderImageFilter.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

using stage2d::CCPoint;

CTexture2D::CTexture2D(int width, int height) { InitTexture(width, height); }

CTexture2D::CTexture2D(unsigned char* data, int width, int height) {
  if (InitTexture(width, height) == 0) UpdateData(data, width, height);
}

CTexture2D::CTexture2D(char* path, bool fromBundle) {
  int width = 0;
  int height = 0;
  // The first call passes no buffer and only asks for the size, which is checked before memory is
  // reserved. The second decodes into 4 bytes per pixel, so 100 x 50 takes 20000 bytes.
  if (GetImageInfo(path, fromBundle, &width, &height, nullptr, 1) != 0 || !IsUsableTextureSize(width, height)) {
    stage2d::CCLog("texture: image \"%s\" cannot be read", path ? path : "");
    return;
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  if (GetImageInfo(path, fromBundle, &width, &height, pixels.data(), 1) != 0) {
    stage2d::CCLog("texture: image \"%s\" cannot be decoded", path ? path : "");
    return;
  }
  if (InitTexture(width, height) == 0) UpdateData(pixels.data(), width, height);
}

CTexture2D::~CTexture2D() {
  if (m_uName != 0) stage2d::ccGLDeleteTexture(m_uName);
}

int CTexture2D::InitTexture(int width, int height) {
  InitMyProgram();
  // The old texture and size are dropped first, so the method can be called again, and a failure
  // leaves no texture with size 0.
  if (m_uName != 0) {
    stage2d::ccGLDeleteTexture(m_uName);
    m_uName = 0;
  }
  m_nWidth = 0;
  m_nHeight = 0;
  if (!IsUsableTextureSize(width, height)) {
    stage2d::CCLog("texture: no GL texture of %d x %d (size or GL context)", width, height);
    return -1;
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Clears errors left by earlier GL calls, so that the one read after glTexImage2D belongs to
  // this texture.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &m_uName);
  stage2d::ccGLBindTexture2D(m_uName);
  // GL's default minifying filter expects mipmaps, and none are made here; without this setting
  // the texture would be incomplete. Clamping keeps linear filtering from blending in the opposite
  // edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Null data reserves storage with undefined contents, so pixels must be written before the
  // texture is drawn.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    stage2d::CCLog("texture: GL refuses %d x %d (error 0x%x)", width, height, error);
    stage2d::ccGLDeleteTexture(m_uName);
    m_uName = 0;
    return -1;
  }
  // Set only once GL has accepted the storage, as UpdateData checks its upload against this size.
  m_nWidth = width;
  m_nHeight = height;
  auto* filter = static_cast<CImageFilter*>(CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_OPACITY_FILTER));
  SetImageFilter(filter, 1.0f);
  m_pDefaultFilter = filter;
  return 0;
}

int CTexture2D::UpdateData(unsigned char* data, int width, int height) {
  // An area smaller than the texture is allowed: it goes to the corner at texel (0, 0) and the
  // rest keeps its pixels.
  if (m_uName == 0 || !data || width <= 0 || height <= 0 || width > m_nWidth || height > m_nHeight) return -1;
  stage2d::ccGLBindTexture2D(m_uName);
  // Rows of 4-byte pixels are always a multiple of 4 long, so this alignment expects no padding in
  // data.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, data);
  return 0;
}

void CTexture2D::SetImageFilter(CImageFilter* filter, float opacity) {
  if (!filter) filter = m_pDefaultFilter;
  if (!filter) {
    m_pProgram = nullptr;
    return;
  }
  // Slot 0 holds the opacity. It is stored in the filter object, not in the texture, so it applies
  // to whatever else draws with the same filter.
  VARIABLE_VALUE value = filter->GetValue(0);
  value.fValue = opacity;
  filter->SetValue(0, value);
  m_pProgram = filter->GetProgram();
}

void CTexture2D::DrawQuad(const GLfloat* vertices, const GLfloat* texCoords) {
  if (m_uName == 0) return;
  DrawTexturedStrip(ProgramOrPlainTexture(m_pProgram), m_uName, vertices, texCoords);
}

void CTexture2D::DrawInRect(float x, float y, float w, float h, float, float surfaceHeight, float s, float t) {
  // y counts down from the top of the surface while GL counts up: with a surface of 600, y 100 and
  // h 50 the bottom edge is at 450.
  const float bottom = surfaceHeight - y - h;
  const GLfloat vertices[8] = {x, bottom, x + w, bottom, x, bottom + h, x + w, bottom + h};
  const GLfloat texCoords[8] = {0, 0, s, 0, 0, t, s, t};
  DrawQuad(vertices, texCoords);
}

void CTexture2D::DrawInRect(DW_RECT rect, float, float surfaceHeight) {
  DrawInRect(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.width),
             static_cast<float>(rect.height), 0, surfaceHeight, 1, 1);
}

void CTexture2D::DrawAt(int x, int y) {
  // Here y is already the bottom edge, so nothing is flipped, and the texture is drawn at its own
  // size.
  const float left = static_cast<float>(x), bottom = static_cast<float>(y);
  const float right = left + static_cast<float>(m_nWidth), top = bottom + static_cast<float>(m_nHeight);
  const GLfloat vertices[8] = {left, bottom, right, bottom, left, top, right, top};
  const GLfloat texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  DrawQuad(vertices, texCoords);
}

void CTexture2D::Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1) {
  if (m_uName == 0) return;
  const float bottom = stage2d::CCDirector::sharedDirector()->getVisibleSize().height - y - h;
  const GLfloat vertices[8] = {x, bottom, x + w, bottom, x, bottom + h, x + w, bottom + h};
  // t is counted from the top as well: t0 0 and t1 0.25 read the texture from 0.75 to 1.
  const GLfloat texCoords[8] = {s0, 1 - t1, s1, 1 - t1, s0, 1 - t0, s1, 1 - t0};
  CBlendStateScope blend(true);
  // The plain program is used whatever SetImageFilter chose, so filter and opacity have no effect
  // in this method.
  DrawTexturedStrip(stage2d::CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture), m_uName,
                    vertices, texCoords);
}

qvpoint CTexture2D::ScreenViewToCanvasView(int width, int height) {
  const stage2d::CCSize visible = stage2d::CCDirector::sharedDirector()->getVisibleSize();
  // The offset that centres an area in the visible one: 800 visible and 600 wide gives 100. An odd
  // size is halved downwards, 101 to 50.
  return qvpoint{visible.width * 0.5f - static_cast<float>(width / 2),
                 visible.height * 0.5f - static_cast<float>(height / 2)};
}

// Expects five points: four corners in order around the shape, then the place of the round handle.
void CTexture2D::DrawTransformController(qvpoint* points, int selected) {
  const stage2d::ccColor4F green = stage2d::ccc4f(0, 1, 0, 0.8f);
  const stage2d::ccColor4F white = stage2d::ccc4f(1, 1, 1, 0.8f);
  CCPoint corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = CCPoint(points[i].x, points[i].y);
  // This current colour serves the frame, the handle borders and the circle; the filled squares
  // are given their own.
  stage2d::ccDrawColor4F(1, 0.5f, 0, 0.8f);
  stage2d::ccDrawPoly(corners, 4, true);
  auto handle = [&](const CCPoint& at, bool isSelected) {
    const CCPoint from(at.x - 5, at.y - 5), to(at.x + 5, at.y + 5);
    stage2d::ccDrawSolidRect(from, to, isSelected ? green : white);
    stage2d::ccDrawRect(from, to);
  };
  for (int i = 0; i < 4; ++i) {
    const CCPoint& a = corners[i];
    const CCPoint& b = corners[(i + 1) % 4];
    // Even numbers select corners and odd ones the middle of the edge that follows, so 5 is the
    // middle between corners 2 and 3. A number outside 0 to 7 highlights none.
    handle(a, selected == 2 * i);
    handle(CCPoint((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), selected == 2 * i + 1);
  }
  stage2d::ccDrawCircle(CCPoint(points[4].x, points[4].y), 8, 6.283185f, 50, false);
}
