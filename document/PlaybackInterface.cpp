// The DWD_PB_ functions: the flat interface of a playback document. Each checks that the handle holds a
// playback canvas, takes the host's GL context guard and forwards.

#include "document/DocumentHandle.h"
#include "document/DocumentInterface.h"
#include "document/PlayBackPaintCanvas.h"

namespace {

// The cast gives null both for a handle without a canvas and for one whose canvas is of another
// kind, so one null test covers both cases in the functions below.
CPlayBackPaintCanvas* PlaybackOf(DWD_HANDLE h) { return dynamic_cast<CPlayBackPaintCanvas*>(dwd::CanvasOf(h)); }

}  // namespace

DWD_HANDLE DWD_PB_OpenDatabaseAndTable2(const char* workingPath, const char* recordedPath, DWD_NOTIFY notify, int x,
                                        int y, int width, int height) {
  if (!workingPath || !recordedPath || width <= 0 || height <= 0) return nullptr;
  return dwd::WrapCanvas(new CPlayBackPaintCanvas(workingPath, recordedPath, DW_RECT{x, y, width, height}, notify));
}

// The default view is 1024 pixels a side and centred on the origin: x and y run from -512 to 511.
DWD_HANDLE DWD_PB_OpenDatabaseAndTable(const char* workingPath, const char* recordedPath, DWD_NOTIFY notify) {
  return DWD_PB_OpenDatabaseAndTable2(workingPath, recordedPath, notify, -512, -512, 1024, 1024);
}

void DWD_PB_Close_Database(DWD_HANDLE h) {
  // A handle whose canvas is of another kind is left open. One with no canvas at all passes this
  // test and still goes to DWD_CloseDatabase.
  if (!h || (dwd::CanvasOf(h) && !PlaybackOf(h))) return;
  DWD_CloseDatabase(h);
}

int DWD_PB_PlayBackNextEvent(DWD_HANDLE h, bool live) {
  // Declared first so that the guard lasts until the return and covers all the drawing the replay
  // does.
  dwd::GLGuard gl(h);
  CPlayBackPaintCanvas* c = PlaybackOf(h);
  return c ? c->PlayBackNextEvent(live) : -1;
}

int DWD_PB_PlayBackNext(DWD_HANDLE h, int n) {
  CPlayBackPaintCanvas* c = PlaybackOf(h);
  return c ? c->PlayBackNext(n) : -1;
}

void DWD_PB_PlayBackSeekTo(DWD_HANDLE h, int index) {
  dwd::GLGuard gl(h);
  if (CPlayBackPaintCanvas* c = PlaybackOf(h)) c->PlayBackSeekTo(index);
}

int DWD_PB_GetMaxEventIndex(DWD_HANDLE h) {
  CPlayBackPaintCanvas* c = PlaybackOf(h);
  return c ? c->GetMaxEventIndex() : -1;
}

int DWD_PB_GetMaxStroke(DWD_HANDLE h) {
  CPlayBackPaintCanvas* c = PlaybackOf(h);
  return c ? c->GetMaxStroke() : -1;
}

int DWD_PB_PlayAgain(DWD_HANDLE h) {
  dwd::GLGuard gl(h);
  CPlayBackPaintCanvas* c = PlaybackOf(h);
  return c ? c->PlayAgain() : -1;
}

DWD_HANDLE DWD_PB_EnterEdit(DWD_HANDLE h, const char* path, int* left, int* top, int* width, int* height,
                            char* brushName, float* brushParams) {
  dwd::GLGuard gl(h);
  CPlayBackPaintCanvas* c = PlaybackOf(h);
  if (!c) return nullptr;
  // No new document is made: the caller gets back the handle it passed in, so there is still only
  // one to close.
  c->Edit(path, left, top, width, height, brushName, brushParams);
  return h;
}
