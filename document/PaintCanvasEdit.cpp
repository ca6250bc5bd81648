// The canvas's text, image-filter and transform operations: lookups, type checks and the events that carry the
// value before and after each change.

#include "document/DisplayTexture.h"
#include "document/PaintCanvas.h"
#include "document/PaintLayer.h"
#include "document/TextLayer.h"

// Changes a layer's text, font, text format, image filters or transform, and logs changes for
// undo. The text calls find their layer through TextLayerOf, which reports -1 for an unknown id
// and -2 for a layer of another type; the filter and transform calls look the layer up themselves.
// A logged text or filter setter takes the old value, changes the layer and then writes both
// values in one event, provided m_bRecordEvents is on. Undo and redo switch that flag off and
// replay the text events through these same setters. Layer_ApplyTransform instead wraps its change
// in a stroke, whose id is what undo steps back from.
CTextLayer* CPaintCanvas::TextLayerOf(int layerId, int* error) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  *error = !layer ? -1 : layer->GetLayerType() != QV_LAYER_TEXT ? -2 : 0;
  return *error == 0 ? static_cast<CTextLayer*>(layer) : nullptr;
}

// ---- text layers ----

int CPaintCanvas::LayerText_SetText(int layerId, const std::string& text) {
  int error = 0;
  CTextLayer* layer = TextLayerOf(layerId, &error);
  if (!layer) return error;
  // Copied before SetText runs: this is the string UndoOne later hands back to this method from
  // FileNameFrom.
  const std::string old = layer->GetText();
  layer->SetText(text);
  layer->MeasureText();
  if (m_bRecordEvents) EventSave_SetText(text, old, layerId);
  return 0;
}

int CPaintCanvas::LayerText_SetFont(int layerId, const std::string& font, int size, int second) {
  int error = 0;
  CTextLayer* layer = TextLayerOf(layerId, &error);
  if (!layer) return error;
  std::string oldFont;
  int oldSize = 0, oldSecond = 0;
  layer->GetFont(oldFont, oldSize, oldSecond);
  const int result = layer->SetFont(font, size, second);
  // Measured whatever SetFont returned, but the event below needs result 0, so a refused font
  // leaves no undo step.
  layer->MeasureText();
  if (result == 0 && m_bRecordEvents) EventSave_SetFontInfo(font, size, second, oldFont, oldSize, oldSecond, layerId);
  return result;
}

int CPaintCanvas::LayerText_SetDrawingTextFormat(int layerId, DRAWING_TEXT_FORMAT* format, bool record) {
  int error = 0;
  CTextLayer* layer = TextLayerOf(layerId, &error);
  if (!layer) return error;
  if (!format) return -1;
  // The undo value is the last saved format, not the current one, so changes tried with record
  // false do not become the state undo returns to. It is copied before SetDrawingTextFormat can
  // change it.
  DRAWING_TEXT_FORMAT saved = *layer->GetLastSavedDrawngTextFormat();
  DRAWING_TEXT_FORMAT after = *format;
  layer->SetDrawingTextFormat(&after, record);
  layer->MeasureText();
  if (m_bRecordEvents && record) EventSave_SetFormat(after, saved, layerId);
  return 0;
}

// Neither measures the text nor writes an event, so undo passes over this switch.
int CPaintCanvas::LayerText_SetShowBezier(int layerId, bool show) {
  int error = 0;
  CTextLayer* layer = TextLayerOf(layerId, &error);
  if (!layer) return error;
  layer->SetShowBezier(show);
  return 0;
}

int CPaintCanvas::LayerText_GetFont(int layerId, std::string& font, int& size, int& second) {
  int error = 0;
  CTextLayer* layer = TextLayerOf(layerId, &error);
  if (!layer) return error;
  return layer->GetFont(font, size, second);
}

int CPaintCanvas::LayerText_GetText(int layerId, std::string& text) {
  int error = 0;
  CTextLayer* layer = TextLayerOf(layerId, &error);
  if (!layer) return error;
  text = layer->GetText();
  return 0;
}

int CPaintCanvas::LayerText_GetDrawingTextFormat(int layerId, DRAWING_TEXT_FORMAT* format) {
  int error = 0;
  CTextLayer* layer = TextLayerOf(layerId, &error);
  if (!layer) return error;
  *format = *layer->GetDrawngTextFormat();
  return 0;
}

bool CPaintCanvas::EventSave_SetText(const std::string& after, const std::string& before, int layerId) {
  myeventinfo event = NewEvent(EVENT_TEXT_TEXT);
  event.Para1 = layerId;
  event.FileName = after;
  event.FileNameFrom = before;
  return WriteEvent(event);
}

// Keeps the new size and second in Para2 and Para3 and the old ones in Para4 and Para5, the slots
// RedoOne and UndoOne read. Going from size 12 to 20 stores Para2 = 20 and Para4 = 12. Changing a
// slot here means changing both readers.
bool CPaintCanvas::EventSave_SetFontInfo(const std::string& path, int size, int second, const std::string& oldPath,
                                         int oldSize, int oldSecond, int layerId) {
  myeventinfo event = NewEvent(EVENT_TEXT_FONT);
  event.Para1 = layerId;
  event.Para2 = size;
  event.Para3 = second;
  event.Para4 = oldSize;
  event.Para5 = oldSecond;
  event.FileName = path;
  event.FileNameFrom = oldPath;
  return WriteEvent(event);
}

// The formats travel as serialized strings in the two name fields. StepTextFormat decodes the one
// it needs and leaves the layer alone if decoding fails.
bool CPaintCanvas::EventSave_SetFormat(DRAWING_TEXT_FORMAT& after, DRAWING_TEXT_FORMAT& before, int layerId) {
  myeventinfo event = NewEvent(EVENT_TEXT_FORMAT);
  event.Para1 = layerId;
  event.FileName = CDatabase::SerialStringDrawingTextFormat(&after);
  event.FileNameFrom = CDatabase::SerialStringDrawingTextFormat(&before);
  return WriteEvent(event);
}

// ---- image filters ----

int CPaintCanvas::Layer_GetImageFiltersCount(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  // -1 keeps a missing layer apart from a layer with 0 filters.
  return layer ? layer->GetImageFiltersCount() : -1;
}

int CPaintCanvas::Layer_AddImageFilter(int layerId, const std::string& name) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // The whole filter list is stored as one string on each side of the change, so adding, removing
  // and setting a parameter share EVENT_FILTERS, and undo restores the list without knowing which
  // of them happened.
  const std::string before = layer->GetImgFiltersSerialString();
  const int result = layer->AddImageFilter(name);
  if (result == 0 && m_bRecordEvents) EventSave_SetFilter(layer->GetImgFiltersSerialString(), before, layerId);
  return result;
}

int CPaintCanvas::Layer_RemoveImageFilter(int layerId, int index) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  const std::string before = layer->GetImgFiltersSerialString();
  const int result = layer->RemoveImageFilter(index);
  if (result == 0 && m_bRecordEvents) EventSave_SetFilter(layer->GetImgFiltersSerialString(), before, layerId);
  return result;
}

int CPaintCanvas::Layer_SetFilterParam(int layerId, int filter, int parameter, VARIABLE_VALUE value, bool record) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  // As with the text format, undo goes back to the last saved list, so a run of calls with record
  // false followed by one with true makes a single undo step.
  const std::string before = layer->GetLastSavedImgFiltersSerialString();
  const int result = layer->SetFilterParam(filter, parameter, value, record);
  if (result == 0 && m_bRecordEvents && record) {
    EventSave_SetFilter(layer->GetImgFiltersSerialString(), before, layerId);
  }
  return result;
}

std::string CPaintCanvas::Layer_GetFilterName(int layerId, int index) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  return layer ? layer->GetFilterName(index) : std::string();
}

VARIABLE_VALUE CPaintCanvas::Layer_GetFilterParam(int layerId, int filter, int parameter) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (layer) return layer->GetFilterParam(filter, parameter);
  // A missing layer is reported inside the value itself, as nValue -1, since there is no separate
  // error code.
  VARIABLE_VALUE none{};
  none.nValue = -1;
  return none;
}

bool CPaintCanvas::EventSave_SetFilter(const std::string& after, const std::string& before, int layerId) {
  myeventinfo event = NewEvent(EVENT_FILTERS);
  event.Para1 = layerId;
  event.FileName = after;
  event.FileNameFrom = before;
  return WriteEvent(event);
}

// ---- transforms ----

int CPaintCanvas::Layer_PreviewMovingTransform(int layerId, QVAffineTransform& t) {
  // The preview calls only pass through to the layer and write no event; Layer_ApplyTransform is
  // the call that makes an undoable change.
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  return layer ? layer->PreviewMovingTransform(t) : -1;
}

int CPaintCanvas::Layer_GetPreviewMovingTransform(int layerId, QVAffineTransform& t) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  return layer ? layer->GetPreviewMovingTransform(t) : -1;
}

int CPaintCanvas::Layer_CancelPreviewTransform(int layerId) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  return layer ? layer->CancelPreviewTransform() : -1;
}

int CPaintCanvas::Layer_ApplyTransform(int layerId, QVAffineTransform& t) {
  CVirtualLayer* layer = GetLayerFromLayerID(layerId);
  if (!layer) return -1;
  if (layer->GetLayerType() != QV_LAYER_PAINT) return -2;
  CVirtualLayer* active = GetRealActiveLayer();
  // The stroke is opened on the real active layer even when another layer is transformed, and
  // BeginOneStroke returns silently if that layer is absent or a text layer.
  if (!active || active->GetLayerType() == QV_LAYER_TEXT) return -1;
  // The transformed cells go under the bracket's stroke id: one undoable stroke of the active layer.
  BeginOneStroke();
  // BeginOneStroke returns nothing, so this flag is the sign that it worked; it stays false when
  // the redo branch cannot be cut, and no cells may then be written.
  if (!m_bInStroke) return -1;
  m_pActiveTexture->ClearFBO(0, 0, 0, 0);
  // StartStrokeOn stopped the refresh of the active layer only, and the transformed layer may be
  // another one whose cells are about to change.
  layer->StopRefreshing();
  layer->ApplyTransform(m_pActiveTexture.get(), t, m_nCurStroke);
  // The active texture was cleared and used for drawing another layer, so the active layer has to
  // be loaded into it again.
  if (layer != active) StartRefreshing(false);
  // The bracket names the active layer; undo and redo find the transformed one here.
  myeventinfo event = NewEvent(EVENT_LAYER_TRANSFORM);
  event.Para1 = layerId;
  // Must come before EndOneStroke, which raises m_nCurStroke: the event has to carry the id the
  // cells were written under. With stroke 7, undo steps this layer to 6 and redo steps it to 7.
  WriteEvent(event);
  EndOneStroke();
  return 0;
}
