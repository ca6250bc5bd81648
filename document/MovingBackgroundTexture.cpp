/*
 * Draws what lies under the layers: a plain colour, an image placed once, or an image repeated as
 * tiles. The display calls all end in DrawInto, which asks Placement where the image lies for the
 * current visible rectangle, ratio and display size, and falls back to m_colorSolid when there is
 * no placement. Setters change that shared state first and then call Redraw, which has work to do
 * only when a frame buffer is kept or nothing can be placed. A kept frame buffer comes from
 * GetFrameBuffer and goes again in ShowSolid, so pointers to it do not outlast a change to a plain
 * colour.
 */
#include "document/MovingBackgroundTexture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/Database.h"
#include "document/DisplayTexture.h"
#include "document/GLDrawing.h"
#include "document/ImageFile.h"
#include "document/Texture2D.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace {

constexpr int kBackgroundImageEvent = 12;
constexpr int kBackgroundRatioEvent = 14;
// The first colour shown, and the colour under an image that is not tiled, whatever background
// colour was set.
constexpr unsigned char kWhite[4] = {255, 255, 255, 255};

// One colour over (x, y, w, h) of the current target, y from the top of a target `height` high, blended as a
// frame buffer cleared to that colour is drawn (premultiplied "over").
void FillSolid(const unsigned char colour[4], float x, float y, float w, float h, float height) {
  // An opaque colour over anything is that colour: no need to read what lies under it.
  CBlendStateScope blend(colour[3] != 255);
  // Turns a distance from the top into GL's distance from the bottom. With height 600, y 100 and h
  // 50 the rectangle spans 450 to 500 from the bottom.
  const float y0 = height - y - h;
  stage2d::ccDrawSolidRect(stage2d::CCPoint(x, y0), stage2d::CCPoint(x + w, y0 + h),
                           stage2d::ccColor4F{colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f,
                                              colour[3] / 255.0f});
}

// Stops at the first pixel whose fourth byte, the alpha, is below 255.
bool Opaque(const unsigned char* rgba, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    if (rgba[i * 4 + 3] != 255) return false;
  }
  return true;
}

float VisibleHeight() { return stage2d::CCDirector::sharedDirector()->getVisibleSize().height; }

}  // namespace

// Restores the ratio before the image, because SetBackground by name passes the current m_fRatio
// on as the image's ratio. An image that cannot be read leaves the white background and does not
// stop construction.
CMovingBackgroundTexture::CMovingBackgroundTexture(CDatabase* database, int width, int height, DW_RECT visible,
                                                   int stroke)
    : m_rectVisible(visible), m_nWidth(width), m_nHeight(height) {
  ShowSolid(kWhite);
  myeventinfo event;
  if (database && database->GetMaxEventFromClass(&event, kBackgroundRatioEvent, -1, stroke) == 0) {
    m_fRatio = static_cast<float>(event.Para2);
  }
  if (database && database->GetMaxEventFromClass(&event, kBackgroundImageEvent, -1, stroke) == 0) {
    // SetBackground takes a writable, zero-terminated char array, so the stored name is copied
    // into one.
    std::vector<char> name(event.FileName.begin(), event.FileName.end());
    name.push_back('\0');
    SetBackground(name.data(), event.Para2 != 0, event.Para3 != 0);
  }
  // The saved ratio is the one the document records. The canvas writes it as the old value of its
  // next ratio event.
  m_fSavedRatio = m_fRatio;
}

CMovingBackgroundTexture::~CMovingBackgroundTexture() {
  delete m_pFrameBuffer;
  delete m_pImageTexture;
}

// Reads the image in two passes, first its size and then its pixels, so the buffer can be sized in
// between. The name and flags are stored only at the end, so a failure leaves them describing the
// background still shown.
int CMovingBackgroundTexture::SetBackground(char* name, bool fromBundle, bool tile) {
  if (!name) return -1;
  if (std::strcmp(name, "null") == 0) {
    SetBackground(nullptr, 0, 0, tile, m_fRatio);
  } else {
    int width = 0;
    int height = 0;
    if (GetImageInfo(name, fromBundle, &width, &height, nullptr, 1) != 0 || width <= 0 || height <= 0) {
      stage2d::CCLog("background: image \"%s\" cannot be read", name);
      return -1;
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
      // The longer side is taken before either side is overwritten. An image of 4096 x 1000
      // becomes 2048 x 500. One of 10000 x 2 would get height 0 from the division, so each side is
      // raised to at least 1.
      const long long longSide = std::max(width, height);
      width = static_cast<int>(width * static_cast<long long>(kMaxImageSide) / longSide);
      height = static_cast<int>(height * static_cast<long long>(kMaxImageSide) / longSide);
      width = std::max(width, 1);
      height = std::max(height, 1);
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // The name may come from a stored document: a file that fails to decode keeps the previous background.
    if (GetImageInfo(name, fromBundle, &width, &height, pixels.data(), 1) != 0 ||
        SetBackground(pixels.data(), width, height, tile, m_fRatio) != 0) {
      stage2d::CCLog("background: image \"%s\" cannot be decoded", name);
      return -1;
    }
  }
  m_strBackground = name;
  m_bFromBundle = fromBundle;
  m_bTile = tile;
  return 0;
}

// Null pixels drop the image and ignore the tile flag and ratio passed in. Otherwise the new
// texture is made and filled before the old one is deleted, so a failure keeps the previous image.
int CMovingBackgroundTexture::SetBackground(unsigned char* pixels, int width, int height, bool tile, float ratio) {
  if (!pixels) {
    delete m_pImageTexture;
    m_pImageTexture = nullptr;
    ShowSolid(m_colorBackground);
    return 0;
  }
  auto* texture = new CTexture2D(width, height);
  if (texture->UpdateData(pixels, width, height) != 0) {
    delete texture;
    return -1;
  }
  delete m_pImageTexture;
  m_pImageTexture = texture;
  m_nImageWidth = width;
  m_nImageHeight = height;
  // Found once here, so that DrawInto can skip the fill under the image at every frame without
  // looking at pixels.
  m_bImageOpaque = Opaque(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
  // The flag and the ratio must be in place before Redraw, because Placement computes from them.
  m_bTile = tile;
  m_fRatio = ratio;
  Redraw();
  return 0;
}

// Each component is expected in 0 to 255; the cast keeps the low eight bits, so 256 would become
// 0. A kept frame buffer is dropped even when an image is set.
int CMovingBackgroundTexture::SetBackgroundColor(int red, int green, int blue, int alpha) {
  const int colour[4] = {red, green, blue, alpha};
  for (int i = 0; i < 4; ++i) m_colorBackground[i] = static_cast<unsigned char>(colour[i]);
  ShowSolid(m_colorBackground);
  return 0;
}

int CMovingBackgroundTexture::SetBackgroundRatio(float ratio) {
  m_fRatio = ratio;
  if (m_pImageTexture) Redraw();
  return 0;
}

void CMovingBackgroundTexture::SetRectMovingTo(DW_RECT visible) {
  m_rectVisible = visible;
  if (m_pImageTexture) Redraw();
}

// With both an image and a kept frame buffer, the new buffer is made first and the members change
// only once it is valid, so -1 leaves the old size and buffer in use. Without an image, ShowSolid
// drops a buffer of the old size.
int CMovingBackgroundTexture::Resize(int width, int height, DW_RECT visible) {
  if (m_pFrameBuffer && m_pImageTexture) {
    auto* frameBuffer = new CDisplayTexture(width, height);
    if (!frameBuffer->IsValid()) {
      delete frameBuffer;
      return -1;
    }
    delete m_pFrameBuffer;
    m_pFrameBuffer = frameBuffer;
  }
  m_nWidth = width;
  m_nHeight = height;
  m_rectVisible = visible;
  if (!m_pImageTexture) {
    ShowSolid(m_colorBackground);
    return 0;
  }
  Redraw();
  return 0;
}

// Deletes the kept frame buffer, so a pointer obtained earlier from GetFrameBuffer is dead after
// this call.
void CMovingBackgroundTexture::ShowSolid(const unsigned char colour[4]) {
  std::memcpy(m_colorSolid, colour, sizeof m_colorSolid);
  delete m_pFrameBuffer;
  m_pFrameBuffer = nullptr;
}

CDisplayTexture* CMovingBackgroundTexture::FrameBuffer() {
  if (!m_pFrameBuffer) {
    m_pFrameBuffer = new CDisplayTexture(m_nWidth, m_nHeight);
    m_pFrameBuffer->ClearFBO(m_colorSolid[0], m_colorSolid[1], m_colorSolid[2], m_colorSolid[3]);
  }
  return m_pFrameBuffer;
}

// An existing buffer is returned as it is, since Redraw keeps it up to date. A new one starts in
// the plain colour and gets the image on top when there is a placement. The object keeps
// ownership.
CDisplayTexture* CMovingBackgroundTexture::GetFrameBuffer() {
  if (m_pFrameBuffer) return m_pFrameBuffer;
  FrameBuffer();
  ImagePlacement placement;
  if (Placement(&placement)) DrawImageIntoFrameBuffer(placement);
  return m_pFrameBuffer;
}

size_t CMovingBackgroundTexture::FrameBufferBytes() const {
  if (!m_pFrameBuffer || !m_pFrameBuffer->IsValid()) return 0;
  return static_cast<size_t>(m_pFrameBuffer->GetValidWidth()) * m_pFrameBuffer->GetValidHeight() * 4;
}

// DrawInto sees the new flag at the next frame through Placement, while a kept frame buffer shows
// the old layout until something calls Redraw.
bool CMovingBackgroundTexture::EnableTile(bool tile) {
  m_bTile = tile;
  return m_bTile;
}

void CMovingBackgroundTexture::Display(int x, int y, int width, int height) {
  // Centres the display in the view without scaling: a display 800 wide in a view 1000 wide at x 0
  // starts at 0 - 400 + 500 = 100.
  const float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
  DrawInto(0, 0, w, h, static_cast<float>(x - m_nWidth / 2 + width / 2),
           static_cast<float>(y - m_nHeight / 2 + height / 2), w, h, VisibleHeight());
}

// The target's corner and size are cut to whole pixels, the size from the difference: c.x 10.6 and
// d.x 20.4 give left 10 and width 9. The source corners a and b keep their fractions.
void CMovingBackgroundTexture::Display2(qvpoint a, qvpoint b, qvpoint c, qvpoint d) {
  DrawInto(a.x, a.y, b.x, b.y, static_cast<float>(static_cast<int>(c.x)), static_cast<float>(static_cast<int>(c.y)),
           static_cast<float>(static_cast<int>(d.x - c.x)), static_cast<float>(static_cast<int>(d.y - c.y)),
           VisibleHeight());
}

int CMovingBackgroundTexture::DisplayToFBOTexture(CDisplayTexture* target) {
  if (!target) return -1;
  if (!target->IsValid()) return 0;
  const float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
  // Drawing goes into the target between begin and end, so y is flipped with the target's height
  // and not the screen's.
  target->GetRenderTexture()->begin();
  DrawInto(0, 0, w, h, 0, 0, w, h, static_cast<float>(target->GetValidHeight()));
  target->GetRenderTexture()->end();
  return 0;
}

void CMovingBackgroundTexture::DrawInto(float ax, float ay, float bx, float by, float x, float y, float w, float h,
                                        float surfaceHeight) {
  ImagePlacement p;
  if (!Placement(&p)) {
    FillSolid(m_colorSolid, x, y, w, h, surfaceHeight);
    return;
  }
  // An opaque image over all of the region hides the colour under it: a pass over the whole view is saved.
  const bool covered = m_bImageOpaque && p.x <= std::max(ax, 0.0f) && p.y <= std::max(ay, 0.0f) &&
                       p.x + p.width >= std::min(bx, static_cast<float>(m_nWidth)) &&
                       p.y + p.height >= std::min(by, static_cast<float>(m_nHeight));
  if (!covered) FillSolid(UnderImage(), x, y, w, h, surfaceHeight);
  // Keeps the divisions below away from zero. Placement can yield a width or height of 0 when a
  // small ratio is cut to whole pixels.
  if (bx <= ax || by <= ay || p.width <= 0 || p.height <= 0) return;
  // The image's part inside the region and the display, mapped onto the target; its texture coordinates follow
  // linearly, repeating over the tiles.
  const float x0 = std::max({p.x, ax, 0.0f}), x1 = std::min({p.x + p.width, bx, static_cast<float>(m_nWidth)});
  const float y0 = std::max({p.y, ay, 0.0f}), y1 = std::min({p.y + p.height, by, static_cast<float>(m_nHeight)});
  if (x1 <= x0 || y1 <= y0) return;
  // Target pixels per display pixel. A region 400 wide drawn onto 800 gives 2, so an image edge
  // 100 inside the region lands 200 inside the target.
  const float kx = w / (bx - ax), ky = h / (by - ay);
  const float left = x + (x0 - ax) * kx, right = x + (x1 - ax) * kx;
  const float top = surfaceHeight - (y + (y0 - ay) * ky), bottom = surfaceHeight - (y + (y1 - ay) * ky);
  // The texture's rows go up: the image's top edge is at t.
  const float s0 = (x0 - p.x) / p.width * p.s, s1 = (x1 - p.x) / p.width * p.s;
  // The texture coordinate grows upwards while y grows downwards. For an image at y 0 with height
  // 100 and t 1, a visible top at 25 gives 0.75.
  const float tTop = (p.y + p.height - y0) / p.height * p.t, tBottom = (p.y + p.height - y1) / p.height * p.t;
  // Corner order for a triangle strip: bottom left, bottom right, top left, top right. The texture
  // coordinates must follow the same order.
  const GLfloat vertices[8] = {left, bottom, right, bottom, left, top, right, top};
  const GLfloat texCoords[8] = {s0, tBottom, s1, tBottom, s0, tTop, s1, tTop};
  CBlendStateScope blend(true);
  const GLint wrap = p.tiled ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  // glTexParameteri acts on the bound texture, so the image has to be bound before its wrap modes
  // are set.
  stage2d::ccGLBindTexture2D(m_pImageTexture->GetName());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  DrawTexturedStrip(stage2d::CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture),
                    m_pImageTexture->GetName(), vertices, texCoords);
  // The wrap mode stays with the texture, and DrawImageIntoFrameBuffer sets none for a single
  // image, so clamping is put back here.
  if (p.tiled) {
    stage2d::ccGLBindTexture2D(m_pImageTexture->GetName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
}

// Cut to whole pixels, so 100 at ratio 0.335 is 33. The minimum of 1 matters because
// ConvertRectToCellRect divides by this value.
int CMovingBackgroundTexture::TileWidth() const {
  return std::max(1, static_cast<int>(static_cast<float>(m_nImageWidth) * m_fRatio));
}

int CMovingBackgroundTexture::TileHeight() const {
  return std::max(1, static_cast<int>(static_cast<float>(m_nImageHeight) * m_fRatio));
}

// The image texture is made at the image's own size: the image fills it.
float CMovingBackgroundTexture::ExtentX() const {
  return static_cast<float>(m_nImageWidth) / static_cast<float>(m_pImageTexture->GetWidth());
}

float CMovingBackgroundTexture::ExtentY() const {
  return static_cast<float>(m_nImageHeight) / static_cast<float>(m_pImageTexture->GetHeight());
}

const unsigned char* CMovingBackgroundTexture::UnderImage() const { return m_bTile ? m_colorBackground : kWhite; }

// Computes the image's place afresh from the members at each call; nothing is cached, so setters
// need not invalidate anything. The early return also protects the divisions by W and H, and the
// calls to ExtentX and ExtentY, which need an image texture.
bool CMovingBackgroundTexture::Placement(ImagePlacement* placement) {
  const int W = m_rectVisible.width;
  const int H = m_rectVisible.height;
  if (!m_pImageTexture || W <= 0 || H <= 0) return false;
  if (m_bTile) {
    DW_RECT tiles;
    ConvertRectToCellRect(m_rectVisible, tiles);
    const int columns = tiles.width + 1;
    float x, y, width, height;
    GetCellPos(tiles.left, tiles.top, m_rectVisible, x, y, width, height);
    // Every tile in one quad over the whole grid: the texture repeats once per tile, so even tiles a pixel wide
    // cost one draw.
    *placement = {x,
                  y,
                  width * static_cast<float>(columns),
                  height * static_cast<float>(tiles.height),
                  ExtentX() * static_cast<float>(columns),
                  ExtentY() * static_cast<float>(tiles.height),
                  true};
    return tiles.height >= 1;
  }
  const int FW = m_nWidth;
  const int FH = m_nHeight;
  // The centre of the visible rectangle in canvas pixels. With display and visible width both 800
  // and left -400 it is 0, and an image 200 wide at ratio 1 starts at -100 + 400 = 300, centred on
  // the canvas origin.
  const int cx = W / 2 + m_rectVisible.left;
  const int cy = H / 2 + m_rectVisible.top;
  const float x = (-static_cast<float>(m_nImageWidth) * m_fRatio * 0.5f - static_cast<float>(cx)) *
                      static_cast<float>(FW) / static_cast<float>(W) + static_cast<float>(FW / 2);
  const float y = (-static_cast<float>(m_nImageHeight) * m_fRatio * 0.5f - static_cast<float>(cy)) *
                      static_cast<float>(FH) / static_cast<float>(H) + static_cast<float>(FH / 2);
  // One scale for both directions keeps the image's proportions.
  const int width = static_cast<int>(static_cast<float>(FW) * static_cast<float>(m_nImageWidth) * m_fRatio /
                                     static_cast<float>(W));
  const int height = static_cast<int>(static_cast<float>(FW) * static_cast<float>(m_nImageHeight) * m_fRatio /
                                      static_cast<float>(W));
  *placement = {static_cast<float>(static_cast<int>(x)),
                static_cast<float>(static_cast<int>(y)),
                static_cast<float>(width),
                static_cast<float>(height),
                ExtentX(),
                ExtentY(),
                false};
  return true;
}

// Without a placement it goes on even when no buffer is kept: the two functions below then switch
// to the plain colour, white for a single image and the background colour for tiles.
void CMovingBackgroundTexture::Redraw() {
  ImagePlacement placement;
  // An image is drawn into the target at every frame: only a kept frame buffer is drawn now.
  if (Placement(&placement) && !m_pFrameBuffer) return;
  if (m_bTile) {
    DisplayTile();
  } else {
    DisplayToFBO();
  }
}

void CMovingBackgroundTexture::DisplayToFBO() {
  ImagePlacement placement;
  if (!Placement(&placement) || placement.tiled) {
    ShowSolid(kWhite);
    return;
  }
  DrawImageIntoFrameBuffer(placement);
}

void CMovingBackgroundTexture::DisplayTile() {
  ImagePlacement placement;
  if (!Placement(&placement) || !placement.tiled) {
    ShowSolid(m_colorBackground);
    return;
  }
  DrawImageIntoFrameBuffer(placement);
}

void CMovingBackgroundTexture::DrawImageIntoFrameBuffer(const ImagePlacement& p) {
  const unsigned char* under = UnderImage();
  // FrameBuffer makes the buffer when there is none, which is why m_pFrameBuffer can be used
  // directly below. The clear removes the image's previous position.
  FrameBuffer()->ClearFBO(under[0], under[1], under[2], under[3]);
  m_pImageTexture->SetImageFilter(nullptr, 1.0f);
  if (p.tiled) {
    stage2d::ccGLBindTexture2D(m_pImageTexture->GetName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  m_pFrameBuffer->UpdateTextureToFBOInRect(m_pImageTexture, p.x, p.y, p.width, p.height, p.s, p.t, false);
  if (p.tiled) {
    stage2d::ccGLBindTexture2D(m_pImageTexture->GetName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
}

void CMovingBackgroundTexture::ConvertRectToCellRect(DW_RECT& rect, DW_RECT& tiles) {
  const int tw = TileWidth();
  const int th = TileHeight();
  // Integer division cuts towards zero, and the shift by 1 - tw turns that into rounding down for
  // a left edge at or below 0: with tiles 100 wide, -150 gives -249 / 100 = -2, the tile from -200
  // to -100. A positive edge can give one tile earlier: 150 gives 0.
  tiles.left = (1 - tw + rect.left) / tw;
  tiles.top = (1 - th + rect.top) / th;
  tiles.width = (tw + rect.width + 1) / tw + 1;
  tiles.height = (th + rect.height + 1) / th + 1;
}

// Scales canvas pixels to display pixels; `rect` must not be empty, as its sides divide. With a
// display 800 wide showing 400, tiles of 100 and left 50, tile 1 lands at 800 * 50 / 400 = 100 and
// is 200 wide. The products are taken in long long because they can exceed an int.
void CMovingBackgroundTexture::GetCellPos(int tileX, int tileY, DW_RECT rect, float& x, float& y, float& width,
                                          float& height) {
  const long long tw = TileWidth();
  const long long th = TileHeight();
  const long long FW = m_nWidth;
  const long long FH = m_nHeight;
  const float W = static_cast<float>(rect.width);
  const float H = static_cast<float>(rect.height);
  x = static_cast<float>(FW * (tileX * tw - rect.left)) / W;
  y = static_cast<float>(FH * (tileY * th - rect.top)) / H;
  width = static_cast<float>(FW * tw) / W;
  height = static_cast<float>(FH * th) / H;
}
