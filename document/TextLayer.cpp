/*
 * Keeps one string with its font and format, and redraws the whole text into a display texture
 * when a refresh is pending. The constructor fills these from the database as of a stroke; the
 * setters only replace members and leave m_nRefreshStatus alone, so a change shows at the next
 * refresh that finds the status other than LAYER_REFRESHED. Drawing, refreshing and measuring all
 * go through Render, which shifts the path by the layer offset and gets the drawn box back. That
 * box is kept in m_rectText, the one member guarded by the mutex.
 */
#include "document/TextLayer.h"

#include <algorithm>
#include <cstdio>

#include "document/DisplayTexture.h"
#include "kits/imageio/FontResolver.h"

namespace {

// The size the layer's default font is drawn at when the document names no font.
constexpr int kDefaultFontSize = 72;

// Rounds towards zero, since both the cast and the integer division truncate: with a cell side of
// 128, 300 would give 256 and -100 would give 0.
int RoundToCells(float v) { return static_cast<int>(v) / kCellSide * kCellSide; }

}  // namespace

void CTextLayer::InitTextFormat(DRAWING_TEXT_FORMAT* format) {
  if (!format) return;
  *format = DRAWING_TEXT_FORMAT{};
  format->FontColor = 0xFF208060u;
  format->EdgeColor = 0xFF208060u;
  format->TxtMode = 0;
  format->Spacing = 1.0f;
  format->BPx0 = 0;
  format->BPy0 = 100;
  format->BPx1 = 50;
  format->BPy1 = 100;
  format->BPx2 = 700;
  format->BPy2 = 100;
  format->BPx3 = 800;
  format->BPy3 = 100;
  format->bEdge = 0;
  format->bEFilled = 0;
  format->EScale = 1.0f;
  format->EWidth = 2.0f;
  format->Align = 0;
  format->LineW = 400;
  format->LineS = 1.0f;
  format->TextStyleIndex = 0;
}

CTextLayer::CTextLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify,
                       void* context, int stroke)
    : CVirtualLayer(row, view, database, notify, context, stroke) {
  // Both formats get defaults first, so that a layer without a database or a font still has path
  // points for the box computed below.
  InitTextFormat(&m_drawingTextFormat);
  InitTextFormat(&m_lastSavedTextFormat);
  m_nRefreshStatus = LAYER_REFRESHED;
  std::string path;
  int size = 0, encoding = 0;
  if (m_pDatabase) {
    m_pDatabase->TEXT_GetText(m_strText, m_nLayerID, stroke);
    m_pDatabase->TEXT_GetFontInfo(path, size, encoding, m_nLayerID, stroke);
  }
  if (path.empty()) {
    path = imageio::defaultFontPath();
    size = kDefaultFontSize;
  }
  // The result of LoadFont is not needed here: the stored format is read even when no font loads,
  // so the layer still reports the document's format.
  if (!path.empty() && size > 0) {
    LoadFont(path, size, encoding);
    if (m_pDatabase) m_pDatabase->TEXT_GetFormat(&m_drawingTextFormat, m_nLayerID, stroke);
  }
  m_lastSavedTextFormat = m_drawingTextFormat;

  const DRAWING_TEXT_FORMAT& f = m_drawingTextFormat;
  const float minX = std::min({f.BPx0, f.BPx1, f.BPx2, f.BPx3}), maxX = std::max({f.BPx0, f.BPx1, f.BPx2, f.BPx3});
  const float minY = std::min({f.BPy0, f.BPy1, f.BPy2, f.BPy3}), maxY = std::max({f.BPy0, f.BPy1, f.BPy2, f.BPy3});
  // A first box, used until the text is drawn or measured: the path's extent with a margin of 128
  // and the layer offset. The default path is flat at y 100, so top and bottom round alike and the
  // box is 256 high.
  const int left = RoundToCells(minX) - 128 + m_nOffsetX, top = RoundToCells(minY) - 128 + m_nOffsetY;
  const int right = RoundToCells(maxX) + 128 + m_nOffsetX, bottom = RoundToCells(maxY) + 128 + m_nOffsetY;
  m_rectText = DW_RECT{left, top, right - left, bottom - top};
}

CTextLayer::~CTextLayer() = default;

bool CTextLayer::LoadFont(const std::string& path, int size, int encoding) {
  if (!m_pRenderFont) m_pRenderFont = std::make_unique<CRenderFont>();
  // The path is reported (and so recorded) as given, whichever file stands in for it.
  m_strFontPath = path;
  if (m_pRenderFont->Init(path, size, encoding)) return true;
  // Documents from the Mac name fonts by Mac paths ("/Library/Fonts/Georgia.ttf"); fontconfig finds the
  // installed face of that family, or its stand-in.
  const std::string file = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  // "/Library/Fonts/Georgia.ttf" gives "Georgia"; a name without a slash or a dot is used whole.
  const std::string family = file.substr(0, file.find_last_of('.'));
  imageio::FontFile resolved;
  // A resolved path equal to the given one is skipped, because Init has just failed on it.
  if (!family.empty() && imageio::resolveFont(family, resolved) && resolved.path != path &&
      m_pRenderFont->Init(resolved.path, size, encoding)) {
    return true;
  }
  const std::string fallback = imageio::defaultFontPath();
  if (!fallback.empty() && m_pRenderFont->Init(fallback, size, encoding)) return true;
  std::fprintf(stderr, "text layer %d: no font could be loaded for \"%s\"; the text is not drawn\n", m_nLayerID,
               path.c_str());
  // A null font is how Render, GetFont and UpdateInfoToTexture recognise a layer without one, so a
  // font that failed Init must not stay here. The font held before the call is gone too.
  m_pRenderFont.reset();
  return false;
}

DW_RECT CTextLayer::GetBoundRect() {
  // A limit with a zero side counts as no limit. The limit is stored without the layer offset and
  // gets it here; the text box already contains it.
  if (m_rectLimit.width != 0 && m_rectLimit.height != 0) {
    return DW_RECT{m_rectLimit.left + m_nOffsetX, m_rectLimit.top + m_nOffsetY, m_rectLimit.width,
                   m_rectLimit.height};
  }
  return TextRect();
}

DW_RECT CTextLayer::TextRect() const {
  std::lock_guard<std::mutex> lock(m_rectMutex);
  return m_rectText;
}

void CTextLayer::SetTextRect(const DW_RECT& rect) {
  std::lock_guard<std::mutex> lock(m_rectMutex);
  m_rectText = rect;
}

int CTextLayer::Clear(CDisplayTexture*, int) {
  m_strText.clear();
  return 0;
}

int CTextLayer::SetFont(const std::string& path, int size, int encoding) {
  // A size below 1 is refused: the layer keeps the font it has (no font of that size can be made).
  if (size < 1) return -1;
  // The answer is 0 even when no font loads; GetFont then reports an empty path and size 0.
  LoadFont(path, size, encoding);
  return 0;
}

int CTextLayer::GetFont(std::string& path, int& size, int& encoding) {
  if (!m_pRenderFont) {
    path.clear();
    size = 0;
    encoding = 0;
    return 0;
  }
  // The path is the one asked for, while size and encoding come from the font in use, which may
  // have been loaded from another file.
  path = m_strFontPath;
  size = m_pRenderFont->GetFaceSize();
  encoding = m_pRenderFont->GetEncoding();
  return 0;
}

int CTextLayer::SetText(const std::string& text) {
  m_strText = text;
  return 0;
}

std::string CTextLayer::GetText() { return m_strText; }

int CTextLayer::SetDrawingTextFormat(DRAWING_TEXT_FORMAT* format, bool record) {
  if (!format) return -1;
  m_drawingTextFormat = *format;
  // Without record the format changes for drawing only, and the last saved one stays available for
  // comparison or for going back.
  if (record) m_lastSavedTextFormat = *format;
  return 0;
}

int CTextLayer::SetShowBezier(bool show) {
  m_bShowBezier = show;
  return 0;
}

DRAWING_TEXT_FORMAT CTextLayer::PlacedFormat() const {
  // Works on a copy: adding the offset to the stored points would move the text further with each
  // drawing.
  DRAWING_TEXT_FORMAT format = m_drawingTextFormat;
  const float dx = static_cast<float>(m_nOffsetX), dy = static_cast<float>(m_nOffsetY);
  format.BPx0 += dx;
  format.BPx1 += dx;
  format.BPx2 += dx;
  format.BPx3 += dx;
  format.BPy0 += dy;
  format.BPy1 += dy;
  format.BPy2 += dy;
  format.BPy3 += dy;
  return format;
}

bool CTextLayer::Render(CDisplayTexture* target, const DW_VIEW_RECT& view, DW_RECT& bounds, bool guide) {
  // On this early return bounds is left as the caller set it.
  if (!target || !m_pRenderFont || m_strText.empty()) return false;
  DRAWING_TEXT_FORMAT format = PlacedFormat();
  return target->UpdateTextToFBO(m_strText, &format, view, m_pRenderFont.get(), bounds, false, guide) == 0;
}

bool CTextLayer::DrawText(CDisplayTexture* target, DW_RECT view) {
  DW_RECT ignored{};
  return Render(target, view, ignored, false);
}

void CTextLayer::MeasureText() {
  // One texture pixel per canvas pixel: the box is the same as a drawing at that scale reports.
  constexpr int kSide = 64;
  DW_RECT bounds{0, 0, 0, 0};
  if (m_pRenderFont && !m_strText.empty()) {
    CDisplayTexture scratch(kSide, kSide);
    // A failed drawing keeps the old bounds; only a layer without text or font gets the empty box.
    if (!Render(&scratch, DW_RECT{0, 0, kSide, kSide}, bounds, false)) return;
  }
  SetTextRect(bounds);
}

int CTextLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) {
  if (m_nRefreshStatus == LAYER_REFRESHED) return LAYER_ALREADY_REFRESHED;
  // Without a target the status stays pending, so a later call can still draw.
  if (!target) return m_nRefreshStatus;
  if (bVisible()) {
    if (m_pRenderFont) {
      DW_RECT drawn = TextRect();
      if (Render(target, m_rectView, drawn, m_bShowBezier)) SetTextRect(drawn);
    } else if (!m_strText.empty() && !m_bToldNoFont) {
      // Set once per layer, so that repeated refreshes do not repeat the message.
      m_bToldNoFont = true;
      std::fprintf(stderr, "text layer %d: drawn without text, it has no font\n", m_nLayerID);
    }
  }
  // Done for hidden layers as well, which also count as refreshed afterwards. Alpha 0 to 255
  // becomes opacity 0 to 1, so 51 gives 0.2.
  target->SetImageFilter(FirstImageFilter(), static_cast<float>(m_nAlpha) / 255.0f);
  m_nRefreshStatus = LAYER_REFRESHED;
  return LAYER_REFRESH_COMPLETED;
}

int CTextLayer::WaitForRefreshed(CDisplayTexture* target) {
  UpdateInfoToTexture(target, true);
  return 0;
}
