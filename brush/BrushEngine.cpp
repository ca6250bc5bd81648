/*
 * Turns untyped handles into canvases and brushes, and keeps a text history on each canvas.
 * DW_Init opens the package, the create calls hand out handles, and DW_StrokeTo feeds points to a
 * brush that paints on the canvas's surface, whose changed tiles the caller then fetches through
 * the dirty-cell calls. Creating, setting and stroking append records through AddCanvasRecord;
 * DW_SaveEvents and DW_GetEvent read them back. A canvas owns its surface but no brushes, so the
 * caller destroys both kinds of handle.
 */
#include "brush/BrushEngine.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "brush/Brush.h"
#include "brush/BrushAssert.h"
#include "brush/BrushFile.h"
#include "brush/BrushLog.h"
#include "brush/BrushPackage.h"
#include "brush/ColorConversions.h"
#include "brush/PaintCanvas.h"
#include "brush/TiledSurface.h"

namespace {
PAINT_CANVAS* canvasOf(void* handle) { return static_cast<PAINT_CANVAS*>(handle); }
Brush* brushOf(void* handle) { return static_cast<Brush*>(handle); }
}  // namespace

void AddCanvasRecord(PAINT_CANVAS* canvas, bool print, const char* format, ...) {
  char record[DW_EVENT_CAPACITY];
  std::va_list args;
  va_start(args, format);
  // Longer text is cut to the capacity and still ends in NUL, which bounds what DW_GetEvent later
  // copies for a record made here.
  std::vsnprintf(record, sizeof record, format, args);
  va_end(args);
  canvas->HistoryRecord.emplace_back(record);
  if (print && DW_Traced()) std::fputs(record, stdout);
}

int DW_Init(const char* path) {
  if (!path) return 0;
  return BrushPackageOpen(path);
}

void DW_Exit() { BrushPackageClose(); }

void* DW_CreateCanvas() {
  auto* canvas = new PAINT_CANVAS{static_cast<uint32_t>(std::time(nullptr)), 8, {}, new TiledSurface(256)};
  AddCanvasRecord(canvas, true, "CreateCanvas = %u\n\r", canvas->id);
  return canvas;
}

void DW_DestroyCanvas(void* handle) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  if (!canvas) return;
  // The history is deleted with the canvas below, so only the traced copy on stdout outlives this
  // call.
  AddCanvasRecord(canvas, true, "DestroyCanvas = %u\n\r", canvas->id);
  delete canvas->surface;
  delete canvas;
}

void DW_SetContext(void* handle, void* context) {
  if (PAINT_CANVAS* canvas = canvasOf(handle)) canvas->surface->SetContext(context);
}

void* DW_CreateBrush(void* handle, const char* path) {
  Brush* brush = new Brush();
  // A failed load deletes the new brush, so a caller never receives a half-loaded one, and no
  // record is made.
  if (LoadBrushSetting(path, brush) != 0) {
    delete brush;
    return nullptr;
  }
  if (PAINT_CANVAS* canvas = canvasOf(handle))
    AddCanvasRecord(canvas, true, "CreateBrush canvas = %u, file = %s\n\r", canvas->id, path);
  return brush;
}

void* DW_CreateBrushFromPackage(void* handle, const char* entry) {
  if (!entry) return nullptr;
  // The reader writes the archive's spelling of the name back; callers pass literals, so work on a copy.
  char name[256];
  // At most 255 characters fit beside the NUL. A longer name is refused rather than cut, since a
  // cut name could match another entry.
  if (std::strlen(entry) >= sizeof name) {
    DW_Log("brush package entry name too long: %.64s...", entry);
    return nullptr;
  }
  std::snprintf(name, sizeof name, "%s", entry);
  Brush* brush = new Brush();
  if (LoadBrushSettingFromPackage(BrushPackageHandle(), name, sizeof name, BrushPackageKey(), brush) != 0) {
    delete brush;
    return nullptr;
  }
  // Records name rather than entry, so the history shows the archive's spelling.
  if (PAINT_CANVAS* canvas = canvasOf(handle))
    AddCanvasRecord(canvas, true, "CreateBrush canvas = %u, file = %s\n\r", canvas->id, name);
  return brush;
}

void DW_SetBrushParam(void* handle, void* brush, int id, float value) {
  // Checked before the null test: an id out of range aborts even when brush is null.
  DW_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT);
  if (!brush) return;
  brushOf(brush)->set_base_value(id, value);
  if (PAINT_CANVAS* canvas = canvasOf(handle))
    AddCanvasRecord(canvas, true, "SetBrushParam canvas = %u, nItem = %d, fValue= %f \n\r", canvas->id, id, value);
}

float DW_GetBrushParam(void*, void* brush, int id) {
  DW_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT);
  return brush ? brushOf(brush)->get_base_value(id) : 0.0f;
}

// The cast back to Brush lets delete run its destructor; deleting a null handle does nothing.
void DW_DestroyBursh(void*, void* brush) { delete brushOf(brush); }

void DW_StrokeTo(void* handle, void* brushHandle, unsigned int color, int x, int y, float pressure,
                 float interval) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  Brush* brush = brushOf(brushHandle);
  if (!canvas || !brush) return;
  // Until the conversion below, h, s and v hold red, green and blue. For color 0x000080FF they are
  // 255/255 = 1, 128/255 = 0.502 and 0.
  float h = (color & 255) / 255.0f;
  float s = ((color >> 8) & 255) / 255.0f;
  float v = ((color >> 16) & 255) / 255.0f;
  rgb_to_hsv_float(&h, &s, &v);
  // Set before the branch because endstroke can still paint a waiting point, which then takes this
  // call's colour. The values stay in the brush afterwards.
  brush->set_base_value(BRUSH_COLOR_H, h);
  brush->set_base_value(BRUSH_COLOR_S, s);
  brush->set_base_value(BRUSH_COLOR_V, v);

  canvas->surface->begin_atomic();
  // Ending a stroke ignores x, y and pressure, though the record below still lists them. An
  // interval of 0 is an ordinary point.
  if (interval < 0)
    brush->endstroke(canvas->surface);
  else
    brush->stroketo(canvas->surface, static_cast<float>(x), static_cast<float>(y), pressure, interval);
  canvas->surface->end_atomic();
  // Passing false keeps stroke points off stdout even when tracing is on; the history still gets
  // one record per call.
  AddCanvasRecord(canvas, false, "StrokeTo canvas = %u, color=%u, x= %d, y= %d, pressure = %f, interval=%f\n\r",
                  canvas->id, color, x, y, pressure, interval);
}

int DW_GetDirtyCellCount(void* handle) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  return canvas ? canvas->surface->GetDirtyCount() : 0;
}

unsigned char* DW_GetDirtyCellInfo(void* handle, int i, int* tx, int* ty) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  return canvas ? canvas->surface->GetDirtyInfo(i, tx, ty) : nullptr;
}

void DW_ClearDirty(void* handle) {
  if (PAINT_CANVAS* canvas = canvasOf(handle)) canvas->surface->ClearDirty();
}

void DW_BeginOneStroke(void* handle) {
  if (PAINT_CANVAS* canvas = canvasOf(handle)) canvas->surface->ClearStrokeDirty();
}

// Does the same reset as DW_BeginOneStroke, so fetch the stroke's dirty cells before calling this.
void DW_EndOneStroke(void* handle) { DW_BeginOneStroke(handle); }

int DW_GetStrokeDirtyCellCount(void* handle) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  return canvas ? canvas->surface->GetStrokeDirtyCount() : 0;
}

unsigned char* DW_GetStrokeDirtyCellInfo(void* handle, int i, int* tx, int* ty) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  return canvas ? canvas->surface->GetStrokeDirtyInfo(i, tx, ty) : nullptr;
}

void DW_RGBtoHSVf(float* r, float* g, float* b) { rgb_to_hsv_float(r, g, b); }

void DW_HSVtoRGBf(float* h, float* s, float* v) { hsv_to_rgb_float(h, s, v); }

void DW_AddEventForSetBackGround(void* handle, const char* file) {
  if (PAINT_CANVAS* canvas = canvasOf(handle))
    AddCanvasRecord(canvas, true, "SetBackGround canvas = %u file = %s\n\r", canvas->id, file ? file : "");
}

int DW_SaveEvents(void* handle, const char* path) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  if (!canvas || !path) return -1;
  FILE* file = std::fopen(path, "w");
  if (!file) return -1;
  bool written = true;
  // After the first failed write the remaining records are skipped, but the file is still closed
  // below.
  for (const std::string& record : canvas->HistoryRecord)
    written = written && std::fputs(record.c_str(), file) != EOF;
  // Buffered text may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (std::fclose(file) != 0) written = false;
  return written ? 0 : -1;
}

int DW_GetEventCount(void* handle) {
  PAINT_CANVAS* canvas = canvasOf(handle);
  return canvas ? static_cast<int>(canvas->HistoryRecord.size()) : 0;
}

int DW_GetEvent(void* handle, int nIndex, char* buffer) {
  PAINT_CANVAS* pPaintCanvas = canvasOf(handle);
  DW_ASSERT(pPaintCanvas && buffer);
  // With 3 records the valid indexes are 0 to 2; an empty history accepts none. Unlike
  // DW_GetEventCount, which returns 0 for a null canvas, this call aborts on bad arguments.
  DW_ASSERT(nIndex >= 0 && nIndex < static_cast<int>(pPaintCanvas->HistoryRecord.size()));
  const std::string& record = pPaintCanvas->HistoryRecord[nIndex];
  std::memcpy(buffer, record.c_str(), record.size() + 1);
  return 0;
}
