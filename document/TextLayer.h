#pragma once
// A text layer (type 1): one string drawn with a font file along a cubic Bezier path or as a block of lines,
// with optional edge, colours, spacing and alignment. It stores no cells: its text, font and format come from
// the document's events as of a stroke, and each refresh redraws the whole text into its display texture.
// Main thread only, but for the bounds, which a worker may read.

#include <memory>
#include <mutex>
#include <string>

#include "document/RenderFont.h"
#include "document/TextFormat.h"
#include "document/VirtualLayer.h"

class CTextLayer : public CVirtualLayer {
 public:
  CTextLayer(qv_layer_info* row, DW_VIEW_RECT view, CDatabase* database, LayerNotifyCallback notify, void* context,
             int stroke);
  ~CTextLayer() override;

  DW_RECT GetBoundRect() override;
  int Clear(CDisplayTexture* target, int stroke) override;
  int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
  int WaitForRefreshed(CDisplayTexture* target) override;

  // Loads the font; a path that cannot be loaded is looked up by name (Mac paths in documents), then the
  // default font is used. The layer has no font only when no font loads at all.
  int SetFont(const std::string& path, int size, int encoding);
  int GetFont(std::string& path, int& size, int& encoding);
  int SetText(const std::string& text);
  std::string GetText();
  DRAWING_TEXT_FORMAT* GetDrawngTextFormat() { return &m_drawingTextFormat; }
  DRAWING_TEXT_FORMAT* GetLastSavedDrawngTextFormat() { return &m_lastSavedTextFormat; }
  int SetDrawingTextFormat(DRAWING_TEXT_FORMAT* format, bool record);
  int SetShowBezier(bool show);
  static void InitTextFormat(DRAWING_TEXT_FORMAT* format);

  // Draws the text as it lies in `view` into target, without the path guide and whether the layer is shown or
  // not; the refresh status and the bounds stay as they are. Returns false when there is nothing to draw (no text or no font).
  bool DrawText(CDisplayTexture* target, DW_RECT view);
  // Sets the bounds to those of the text as a drawing lays it out (empty without text or font), so that they
  // are right before the layer is next drawn. It lays the text out in a small texture of its own: the GL
  // context must be current.
  void MeasureText();

  CRenderFont* GetRenderFont() { return m_pRenderFont.get(); }
  DW_RECT GetTextRect() const { return TextRect(); }

 private:
  // Loads `path`, its resolved name, then the default font, into the layer's font.
  bool LoadFont(const std::string& path, int size, int encoding);
  // The format with the layer offset added to the path's points.
  DRAWING_TEXT_FORMAT PlacedFormat() const;
  DW_RECT TextRect() const;
  void SetTextRect(const DW_RECT& rect);
  // Draws the text laid out for `view` into target, with the path when `guide`, and stores the drawn box in
  // `bounds`.
  bool Render(CDisplayTexture* target, const DW_VIEW_RECT& view, DW_RECT& bounds, bool guide);

  DRAWING_TEXT_FORMAT m_drawingTextFormat;
  DRAWING_TEXT_FORMAT m_lastSavedTextFormat;
  std::string m_strText;
  std::unique_ptr<CRenderFont> m_pRenderFont;
  std::string m_strFontPath;  // the font path as the document or the user gave it
  // Written on the main thread, read also by a worker asking for the bounds.
  mutable std::mutex m_rectMutex;
  DW_RECT m_rectText;
  bool m_bShowBezier = false;
  bool m_bToldNoFont = false;
};
