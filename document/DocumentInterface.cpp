// The document handle and the DWD_ functions on it: each unwraps the canvas, takes the host's GL context guard
// where the call may draw, marks the start of a user action where the call is one, and forwards.

#include "document/DocumentInterface.h"

#include "document/DocumentHandle.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "brush/BrushEngine.h"
#include "document/GLDrawing.h"
#include "document/PaintCanvas.h"
#include "document/TextLayer.h"

using dwd::CanvasOf;
using dwd::CopyName;
using dwd::DocumentHandle;
using dwd::GLGuard;

namespace dwd {

// The buffer's size is not passed in, so it must hold kNameCapacity bytes. A longer name is cut to
// kNameCapacity - 1 bytes with the NUL in the last place: with the 511 bytes the header promises,
// a 600-byte name fills indexes 0 to 510 and the NUL goes to index 511. A null buffer means the
// caller does not want the name.
void CopyName(const std::string& name, char* buffer) {
  if (!buffer) return;
  const size_t n = std::min(name.size(), kNameCapacity - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
}

// Takes ownership of the canvas in every case. An open one goes into a new box that
// DWD_CloseDatabase frees; one that failed to open is deleted here, so the caller must not touch
// its pointer after a null answer.
DWD_HANDLE WrapCanvas(CPaintCanvas* canvas) {
  if (!canvas) return nullptr;
  if (!canvas->IsOpen()) {
    delete canvas;
    return nullptr;
  }
  auto* box = new DocumentHandle;
  box->canvas = canvas;
  return box;
}

}  // namespace dwd

namespace {

// A user action starts: recording on (the redo branch is cut by its first write).
CPaintCanvas* UserAction(DWD_HANDLE h) {
  // The status is set on the canvas before the operation is forwarded, so that the operation's
  // writes are recorded as the user's. Functions that only read, or that continue or move through
  // existing actions, use CanvasOf instead and leave the status alone.
  CPaintCanvas* canvas = CanvasOf(h);
  if (canvas) canvas->setPaintingStatus(PAINTING_USER);
  return canvas;
}

}  // namespace

// ---- opening and closing ----

DWD_HANDLE DWD_OpenDatabaseAndTable2(const char* path, DWD_NOTIFY notify, int x, int y, int width, int height,
                                     int displayWidth, int displayHeight) {
  // The null failure and message pointers mean that the caller learns of a failed open only
  // through the null handle.
  return DWD_OpenDocument(path, notify, x, y, width, height, displayWidth, displayHeight, nullptr, nullptr, 0);
}

// Reports through three channels that must agree: the handle, the failure code and the message.
// Both outputs are written on every path, so after a good open the message is an empty string and
// not whatever the buffer held before.
DWD_HANDLE DWD_OpenDocument(const char* path, DWD_NOTIFY notify, int x, int y, int width, int height,
                            int displayWidth, int displayHeight, int* failure, char* message, int capacity) {
  std::string why;
  // Failure is the starting value, so the paths below only have to name the exceptions: a canvas
  // that opened, or one that failed for want of room.
  int result = DWD_OPEN_FAILED;
  DWD_HANDLE h = nullptr;
  // Sizes are checked before the canvas is built, because the constructor opens the file: a bad
  // call leaves the file untouched.
  if (!path || width <= 0 || height <= 0 || displayWidth <= 0 || displayHeight <= 0) {
    why = "no file or no size was given";
  } else {
    DW_RECT rect{x, y, width, height};
    auto* canvas = new CPaintCanvas(path, rect, notify, displayWidth, displayHeight, 0);
    if (canvas->IsOpen()) {
      result = DWD_OPEN_OK;
      // Undo or redo may have left the document at an earlier step when it was last open; this
      // brings the canvas back to that step before the caller gets the handle.
      canvas->ReturnToShownPlace();
    } else {
      // The reason and the room check must be read before WrapCanvas, which deletes a canvas that
      // did not open.
      why = canvas->GetOpenError();
      if (canvas->OpenFailedForRoom()) result = DWD_OPEN_NO_ROOM;
    }
    h = dwd::WrapCanvas(canvas);
  }
  if (failure) *failure = result;
  if (message && capacity > 0) {
    // The capacity counts the NUL: with capacity 8 and a 20-byte reason, 7 bytes are copied and
    // the NUL goes to index 7. The capacity test above keeps the subtraction from wrapping round
    // at 0.
    const size_t n = std::min(why.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(message, why.data(), n);
    message[n] = '\0';
  }
  return h;
}

// The display size is fixed at 1024 x 1024 here, whatever the size of the view rectangle;
// DWD_SetCanvasSize can change it later.
DWD_HANDLE DWD_OpenDatabaseAndTable(const char* path, DWD_NOTIFY notify, int x, int y, int width, int height) {
  return DWD_OpenDatabaseAndTable2(path, notify, x, y, width, height, 1024, 1024);
}

// Frees the canvas and then its box; the handle and each copy of it are dead afterwards. A null
// handle is ignored.
void DWD_CloseDatabase(DWD_HANDLE h) {
  if (!h) return;
  auto* box = static_cast<DocumentHandle*>(h);
  {
    // The canvas is deleted under the host's guard because freeing it may touch GL. The inner
    // block ends the guard before the box is deleted, since the lock functions and their context
    // are kept in the box.
    GLGuard gl(h);
    delete box->canvas;
    box->canvas = nullptr;
  }
  delete box;
}

void DWD_SetContextGuard(DWD_HANDLE h, void (*lock)(void*), void (*unlock)(void*), void* context) {
  if (!h) return;
  auto* box = static_cast<DocumentHandle*>(h);
  // Only the pointers are stored. DWD_CloseDatabase takes the guard too, so the functions and the
  // context must stay valid until it has returned.
  box->lock = lock;
  box->unlock = unlock;
  box->context = context;
}

int DWD_GetCanvasSize(DWD_HANDLE h, int* width, int* height) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->GetCanvasSize(width, height) : -1;
}

int DWD_SetCanvasSize(DWD_HANDLE h, int width, int height) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  const int rc = c->SetDisplaySize(width, height);
  // A refresh is started only when the size was taken. On -1 or -2 the display is as it was and
  // there is nothing new to draw.
  if (rc == 0) c->StartRefreshing(false);
  return rc;
}

int DWD_GetLargestCanvasSize(DWD_HANDLE h, int* width, int* height) {
  GLGuard gl(h);
  // The canvas itself is not asked: the limits belong to the GL context that the guard makes
  // ready. The handle only has to name a document.
  if (!CanvasOf(h)) return -1;
  // The zeros are what the caller gets when no context can be asked; the answer is still 0 then,
  // so a caller must look at the sizes as well.
  int w = 0, ht = 0;
  LargestFrameBufferSize(&w, &ht);
  if (width) *width = w;
  if (height) *height = ht;
  return 0;
}

int DWD_GetSaveError(DWD_HANDLE h, char* message, int capacity) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c || !c->GetDatabase()) return -1;
  std::string text;
  // Code and text come from one call, so they describe the same failure even though the save
  // thread may report another one meanwhile.
  const int code = c->GetDatabase()->GetSaveError(&text);
  if (message && capacity > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity) - 1);
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
  }
  return code;
}

bool DWD_SaveFailedForRoom(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  // False stands both for no failure of this kind and for no document; DWD_GetSaveError tells the
  // two apart by its -1.
  return c && c->GetDatabase() && c->GetDatabase()->SaveFailedForRoom();
}

bool DWD_SaveFailedForFileSize(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c && c->GetDatabase() && c->GetDatabase()->SaveFailedForFileSize();
}

int DWD_TakesNewWork(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c || !c->GetDatabase()) return -1;
  // Three answers, so the result must be compared with 0 or 1: the -1 for no document would count
  // as true in a plain test.
  return c->GetDatabase()->TakesNewWork() ? 1 : 0;
}

long long DWD_GetUnwrittenBytes(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c && c->GetDatabase() ? static_cast<long long>(c->GetDatabase()->GetUnwrittenBytes()) : -1;
}

long long DWD_GetUnwrittenBound(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c && c->GetDatabase() ? static_cast<long long>(c->GetDatabase()->GetUnwrittenBound()) : -1;
}

void DWD_SetUnwrittenBound(DWD_HANDLE h, long long bytes) {
  CPaintCanvas* c = CanvasOf(h);
  // The test for a positive number comes before the cast: -1 turned into size_t would become the
  // largest bound there is, and the document would never stop taking work.
  if (c && c->GetDatabase() && bytes > 0) c->GetDatabase()->SetUnwrittenBound(static_cast<size_t>(bytes));
}

int DWD_GetUnwrittenKind(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  // No document answers 0 here, the same as nothing unwritten, and not -1 as the byte counts do.
  return c && c->GetDatabase() ? static_cast<int>(c->GetDatabase()->GetUnwrittenKind()) : 0;
}

void DWD_SetSaveErrorCallback(DWD_HANDLE h, void (*callback)(void* context, int code), void* context) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c || !c->GetDatabase()) return;
  if (!callback) {
    // An empty callable replaces the earlier one. Wrapping the null pointer in the lambda below
    // instead would make the save thread call through null.
    c->GetDatabase()->SetSaveErrorCallback({});
    return;
  }
  // The lambda keeps copies of the function pointer and the context pointer, but not of what the
  // context points to, which must live as long as the callback is set. It runs on the save thread,
  // so the host has to pass the news to its own thread. The message text is dropped;
  // DWD_GetSaveError gives it.
  c->GetDatabase()->SetSaveErrorCallback([callback, context](int code, const std::string&) { callback(context, code); });
}

int DWD_WaitFinishSaving(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c || !c->GetDatabase()) return -1;
  // Actions finished since the last frame may not have been handed over for writing yet. Without
  // this step the wait could end while they are still only in memory.
  c->SealIfSettled();
  // Only an exact 1 counts as saved; every other answer becomes -1.
  return c->GetDatabase()->WaitFinfishSaving() == 1 ? 1 : -1;
}

int DWD_SettleShownState(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c && c->SettleShownState() ? 0 : -1;
}

int DWD_GetEventIndex(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->GetCurEventIndex() : -1;
}

int DWD_GetNewestEventIndex(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->GetMaxEventIndex() : -1;
}

// ---- brushes and strokes ----

void* DWD_CreateBrushFromPackage(DWD_HANDLE h, const char* entry) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->CreateBrushFromPackage(entry) : nullptr;
}

void* DWD_CreateBrush(DWD_HANDLE h, const char* path) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->CreateBrush(path) : nullptr;
}

void DWD_DestroyBursh(DWD_HANDLE h, void* brush) {
  if (CPaintCanvas* c = CanvasOf(h)) c->DestroyBursh(brush);
}

void DWD_SetBrushParam(DWD_HANDLE h, void* brush, int setting, float value) {
  if (CPaintCanvas* c = CanvasOf(h)) c->SetBrushParam(brush, setting, value);
}

float DWD_GetBrushParam(DWD_HANDLE h, void* brush, int setting) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->GetBrushParam(brush, setting) : 0.0f;
}

void DWD_BeginOneStroke(DWD_HANDLE h) {
  GLGuard gl(h);
  // The status has to be set before the stroke opens, so that the stroke is recorded from its
  // start. DWD_StrokeTo then leaves it alone for as long as the stroke is open.
  if (CPaintCanvas* c = UserAction(h)) c->BeginOneStroke();
}

void DWD_StrokeTo(DWD_HANDLE h, void* brush, unsigned int colour, int x, int y, float pressure, float interval) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  if (!c || !brush) return;
  // A point outside a stroke opens one: that is a user action of its own.
  if (!c->IsInStroke()) c->setPaintingStatus(PAINTING_USER);
  // The canvas call needs a map to work with, but this interface hands nothing of it back, so it
  // lives for this one point only.
  std::map<STROKE_POS, void*, stroke_cmp> changed;
  c->StrokeTo(brush, colour, x, y, pressure, interval, changed);
}

int DWD_EndOneStroke(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  // No new action is marked: this closes the one that DWD_BeginOneStroke, or a first point outside
  // a stroke, has started.
  return c ? c->EndOneStroke() : -1;
}

void DWD_LayerBeginOneStroke(DWD_HANDLE h, int layer) {
  GLGuard gl(h);
  if (CPaintCanvas* c = UserAction(h)) c->LayerBeginOneStroke(layer);
}

int DWD_LayerEndOneStroke(DWD_HANDLE h, int layer) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->LayerEndOneStroke(layer) : -1;
}

int DWD_UndoStroke(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  // Undo and redo must not go through UserAction: they move within the recorded history, and a
  // recorded write would cut the very branch that redo needs.
  return c ? c->UndoStroke() : -1;
}

int DWD_RedoStroke(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->RedoStroke() : -1;
}

int DWD_RecordEvent(DWD_HANDLE h, void* event) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->RecordEvent(event) : -1;
}

// ---- refresh and display ----

int DWD_CanvasDisplayPrepare(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  // Between frames no call is under way: the actions finished since the last frame go to the file.
  c->SealIfSettled();
  // Must come before the status is read below, since drawing the delivered cells can be what
  // completes the refresh.
  c->ContinueRefresh();
  // Cells still to come from the refresh threads are drawn by later frames: the host must draw them.
  const int status = c->GetRefreshStatus();
  // The two states that need no further frame are named, so any other status makes the host draw
  // again.
  return status == CANVAS_REFRESHED || status == CANVAS_VIEW_MOVED ? 0 : 1;
}

bool DWD_CanvasRefreshing(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return false;
  const int status = c->GetRefreshStatus();
  return status == CANVAS_REFRESHING || status == CANVAS_ACTIVE_DONE;
}

void DWD_CanvasDisplay2(DWD_HANDLE h, qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3) {
  GLGuard gl(h);
  if (CPaintCanvas* c = CanvasOf(h)) c->Display2(p0, p1, p2, p3);
}

int DWD_CanvasDisplay(DWD_HANDLE h, int x, int y, int width, int height) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Display(x, y, width, height) : -1;
}

int DWD_StartRefreshing(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  // False refreshes the canvas as a whole; DWD_StartRefreshingActiveLayer passes true to limit the
  // refresh to the active layer.
  return c ? c->StartRefreshing(false) : -1;
}

int DWD_StartRefreshingActiveLayer(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->StartRefreshing(true) : -1;
}

int DWD_WaitRefreshed2(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->WaitRefreshedOnly() : -1;
}

int DWD_WaitRefreshed(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->WaitRefreshed(nullptr) : -1;
}

int DWD_CancelRefreshing(DWD_HANDLE h) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->CancelRefreshing() : -1;
}

int DWD_RefreshFrameBuffer(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->RefreshFrameBuffer() : -1;
}

// ---- view ----

int DWD_GetPos(DWD_HANDLE h, int* left, int* top, int* width, int* height) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  // The rectangle is fetched once, so the four outputs belong together. Each pointer may be null
  // when the caller does not need that value.
  const DW_RECT r = c->GetPos();
  if (left) *left = r.left;
  if (top) *top = r.top;
  if (width) *width = r.width;
  if (height) *height = r.height;
  return 0;
}

int DWD_MoivingToPos(DWD_HANDLE h, int left, int top, int width, int height) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  // The type of the rectangle picks the overload: DW_RECT moves in whole units, while the
  // DW_VIEW_RECT in DWD_MoveToViewRect keeps the fractions.
  return c ? c->MoivingToPos(DW_RECT{left, top, width, height}) : -1;
}

int DWD_GetViewRect(DWD_HANDLE h, double* left, double* top, double* width, double* height) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  const DW_VIEW_RECT r = c->GetViewRect();
  if (left) *left = r.left;
  if (top) *top = r.top;
  if (width) *width = r.width;
  if (height) *height = r.height;
  return 0;
}

int DWD_MoveToViewRect(DWD_HANDLE h, double left, double top, double width, double height) {
  // NaN and infinity are turned away before the guard is taken. NaN makes ordinary comparisons
  // false, so later range checks could let it through into the view rectangle.
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height)) return -1;
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->MoivingToPos(DW_VIEW_RECT{left, top, width, height}) : -1;
}

int DWD_ConvertLogicalToView(DWD_HANDLE h, qvpoint* point) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->ConvertLogicalToView(point) : -1;
}

int DWD_ConvertViewToLogical(DWD_HANDLE h, qvpoint* point) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->ConvertViewToLogical(point) : -1;
}

void DWD_SetTransformContorllerPoints(DWD_HANDLE h, int show, qvpoint* corners, qvpoint* point, int selected) {
  GLGuard gl(h);  // draws nothing, but changes what the next display shows: the host hears of it
  if (CPaintCanvas* c = CanvasOf(h)) c->SetContorllerPoints(show != 0, corners, point, selected);
}

int DWD_GetBoundRect(DWD_HANDLE h, int layer, int* left, int* top, int* width, int* height) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  const DW_RECT r = c->GetBoundRect(layer);
  if (left) *left = r.left;
  if (top) *top = r.top;
  if (width) *width = r.width;
  if (height) *height = r.height;
  return 0;
}

// ---- background ----

int DWD_SetBackground(DWD_HANDLE h, const char* name, bool resource, bool tile) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->SetBackground(name, resource, tile, true) : -1;
}

int DWD_GetBackground(DWD_HANDLE h, char* buffer) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  CopyName(c->getCurrentBackground(), buffer);
  return 0;
}

int DWD_SetBackgroundRatio(DWD_HANDLE h, float ratio, bool record) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  // The action is marked even when record is false; the flag goes on to the canvas, which is the
  // one to act on it. DWD_Layer_SetAlpha and DWD_Layer_SetFilterParam work the same way.
  return c ? c->SetBackgroundRatio(ratio, record) : -1;
}

int DWD_SetBackgroundColor(DWD_HANDLE h, int red, int green, int blue, int alpha) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  // The colour is not recorded, so no user action starts and what undo left to redo is kept.
  return c ? c->SetBackgroundColor(red, green, blue, alpha) : -1;
}

float DWD_GetBackgroundRatio(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->GetBackgroundRatio() : 0.0f;
}

int DWD_PaintLayer_CopyToContinuousMemory(DWD_HANDLE h, int layer, DW_RECT rect, unsigned char* buffer) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->PaintLayer_CopyToContinuousMemory(layer, rect, buffer) : -1;
}

// ---- layers ----

int DWD_Layer_Add(DWD_HANDLE h, int position) { return DWD_Layer_Add2(h, position, QV_LAYER_PAINT); }

int DWD_Layer_Add2(DWD_HANDLE h, int position, int type) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_Add(position, type, -1, -1, LAYER_ADD_NEW) : -1;
}

// Adds a layer, places it, limits it to the picture's size and fills it. The answer is that of the
// import and not the new layer's identifier; -1 also stands for a layer that could not be added,
// in which case nothing further is done.
int DWD_Layer_Add_ImageData(DWD_HANDLE h, int type, int position, unsigned char* rgba, int width, int height, int x,
                            int y) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  if (!c) return -1;
  const int id = c->Layer_Add(position, type, -1, -1, LAYER_ADD_NEW);
  if (id == -1) return -1;
  // The position is carried by the layer's offset alone. A 200 x 100 picture at (30, 40) gives
  // offset (30, 40), limit (0, 0, 200, 100) and an import at (0, 0); passing x and y to the import
  // as well would shift the picture twice.
  c->Layer_SetOffset(id, x, y);
  // Set again so that the limit and the import run as part of a user action, whatever status the
  // calls above have left.
  c->setPaintingStatus(PAINTING_USER);
  c->Layer_SetLimited(id, DW_RECT{0, 0, width, height});
  return c->LayerPaint_ImportImageData(id, rgba, width, height, 0, 0);
}

int DWD_LayerPaint_ImportImageData(DWD_HANDLE h, int layer, unsigned char* rgba, int width, int height, int x,
                                   int y) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->LayerPaint_ImportImageData(layer, rgba, width, height, x, y) : -1;
}

int DWD_Layer_GetType(DWD_HANDLE h, int layer) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetType(layer) : -1;
}

int DWD_Layer_Copy(DWD_HANDLE h, int layer) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_Copy(layer, -1, -1) : -1;
}

int DWD_Layer_Convert(DWD_HANDLE h, int layer, int type) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_Convert(layer, type, -1, -1) : -1;
}

int DWD_Layer_ChangeOrder(DWD_HANDLE h, int layer, int position) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_ChangeOrder(layer, position) : -1;
}

int DWD_Layer_Delete(DWD_HANDLE h, int layer, bool flag) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_Delete(layer, flag) : -1;
}

int DWD_Layer_GetActive(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetActive() : -1;
}

int DWD_Layer_SetActive(DWD_HANDLE h, int layer) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  // Choosing the active layer is marked as a user action like any edit, so it is not a free call
  // to make after an undo: its first recorded write cuts the redo branch.
  return c ? c->Layer_SetActive(layer) : -1;
}

int DWD_Layer_GetOrder(DWD_HANDLE h, int layer) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetOrder(layer) : -1;
}

int DWD_Layer_GetIDWithOrder(DWD_HANDLE h, int position) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetIDWithOrder(position) : -1;
}

int DWD_Layer_GetCount(DWD_HANDLE h) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetCountNoMask() : -1;
}

int DWD_Layer_GetOffset(DWD_HANDLE h, int layer, int* x, int* y) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetOffset(layer, x, y) : -1;
}

int DWD_Layer_SetOffset(DWD_HANDLE h, int layer, int x, int y) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_SetOffset(layer, x, y) : -1;
}

int DWD_Layer_PreviewMovingOffset(DWD_HANDLE h, int layer, int x, int y) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_PreviewMovingOffset(layer, x, y) : -1;
}

int DWD_Layer_Combine(DWD_HANDLE h, int a, int b, int d) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_Combine(a, b, d) : -1;
}

int DWD_Layer_SetVisible(DWD_HANDLE h, int layer, bool visible) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_SetVisible(layer, visible) : -1;
}

bool DWD_Layer_IsVisible(DWD_HANDLE h, int layer) {
  CPaintCanvas* c = CanvasOf(h);
  // No document reads as not visible, so false alone does not prove that the layer exists.
  return c ? c->Layer_IsVisible(layer) : false;
}

int DWD_Layer_SetAlpha(DWD_HANDLE h, int layer, int alpha, bool record) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_SetAlpha(layer, alpha, record) : -1;
}

// A getter: it starts no action, so it keeps what undo left to redo.
int DWD_Layer_GetAlpha(DWD_HANDLE h, int layer) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetAlpha(layer) : -1;
}

int DWD_Layer_GetThumbSize(DWD_HANDLE h, int layer, int* width, int* height) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetThumbSize(layer, width, height) : -1;
}

int DWD_Layer_GetThumbData(DWD_HANDLE h, int layer, unsigned char* rgba) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetThumbData(layer, rgba) : -1;
}

int DWD_Layer_Clear(DWD_HANDLE h, int layer) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_Clear(layer) : -1;
}

int DWD_SetCellsColor(DWD_HANDLE h, int layer, int cellX, int cellY, unsigned int colour, int across, int down) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->SetCellsColor(layer, cellX, cellY, colour, across, down) : -1;
}

int DWD_EnableSeletionLayerOperation(DWD_HANDLE h, bool enable) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->EnableSeletionLayerOperation(enable) : -1;
}

unsigned char* DWD_Layer_GetCellBuffer(DWD_HANDLE h, int layer, int cellX, int cellY, int flag) {
  CPaintCanvas* c = CanvasOf(h);
  // The memory stays the layer's own and must not be freed by the caller. Asking for it takes no
  // lock and starts no action; DWD_Layer_LockCells and DWD_Layer_SaveCellInfo do those parts.
  return c ? c->Layer_GetCellBuffer(layer, cellX, cellY, flag) : nullptr;
}

int DWD_Layer_LockCells(DWD_HANDLE h, int layer) {
  CPaintCanvas* c = CanvasOf(h);
  // Locking and unlocking are one canvas call with a flag. Each successful lock needs its
  // DWD_Layer_UnlockCells, including on the caller's error paths, or the layer's refresh thread
  // stays held off.
  return c ? c->Layer_LockCells(layer, true) : -1;
}

int DWD_Layer_UnlockCells(DWD_HANDLE h, int layer) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_LockCells(layer, false) : -1;
}

int DWD_Layer_UpdateCell(DWD_HANDLE h, int layer, int cellX, int cellY, bool flag) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_UpdateCell(layer, cellX, cellY, flag) : -1;
}

int DWD_Layer_SaveCellInfo(DWD_HANDLE h, int layer, int cellX, int cellY) {
  CPaintCanvas* c = UserAction(h);
  // Writing through the pointer from DWD_Layer_GetCellBuffer passes no call that marks an action,
  // so the action is marked here, when the cell is handed in.
  return c ? c->Layer_SaveCellInfo(layer, cellX, cellY) : -1;
}

int DWD_Layer_AddPaintingFromText(DWD_HANDLE, ...) { return 0; }
int DWD_Layer_PasteImage(DWD_HANDLE, ...) { return 0; }
int DWD_Layer_EnableLayer(DWD_HANDLE, ...) { return 0; }

// ---- plug-ins ----

int DWD_RegisterPlugin(DWD_HANDLE h, QV_PLUGIN_MODULE module, void* parentWindow) {
  CPaintCanvas* c = CanvasOf(h);
  // The handle goes along with the module rather than the bare canvas, because the handle is what
  // the DWD_ functions take.
  return c ? c->RegisterPlugin(module, h, parentWindow) : -1;
}

int DWD_RunPlugin(DWD_HANDLE h, QV_PLUGIN_ID id) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->RunPlugin(id) : -1;
}

int DWD_StopPlugin(DWD_HANDLE h, QV_PLUGIN_ID id) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->StopPlugin(id) : -1;
}

int DWD_UnregisterPlugin(DWD_HANDLE h, QV_PLUGIN_ID id) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->UnregisterPlugin(id) : -1;
}

// ---- brush package and colours ----

void DWD_Init(const char* packagePath) { DW_Init(packagePath); }
void DWD_Exit() { DW_Exit(); }
void DWD_RGBtoHSVf(float* r, float* g, float* b) { DW_RGBtoHSVf(r, g, b); }
void DWD_HSVtoRGBf(float* h, float* s, float* v) { DW_HSVtoRGBf(h, s, v); }

// ---- transforms ----

int DWD_Layer_PreviewMovingTransform(DWD_HANDLE h, int layer, float a, float b, float c, float d, float tx, float ty) {
  GLGuard gl(h);
  // The canvas is named c0 because c is one of the matrix coefficients. A preview starts no user
  // action; DWD_Layer_ApplyTransform does that when the transform is made final, and
  // DWD_Layer_CancelPreviewTransform drops the preview without one.
  CPaintCanvas* c0 = CanvasOf(h);
  if (!c0) return -1;
  QVAffineTransform t = QVAffineTransformMake(a, b, c, d, tx, ty);
  return c0->Layer_PreviewMovingTransform(layer, t);
}

int DWD_Layer_CancelPreviewTransform(DWD_HANDLE h, int layer) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_CancelPreviewTransform(layer) : -1;
}

int DWD_Layer_ApplyTransform(DWD_HANDLE h, int layer, float a, float b, float c, float d, float tx, float ty) {
  GLGuard gl(h);
  CPaintCanvas* c0 = UserAction(h);
  if (!c0) return -1;
  QVAffineTransform t = QVAffineTransformMake(a, b, c, d, tx, ty);
  return c0->Layer_ApplyTransform(layer, t);
}

// ---- text layers ----

int DWD_LayerText_SetFont(DWD_HANDLE h, int layer, const char* font, int size, int second) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  // The condition groups as (c && font), so a null font answers -1 without reaching the canvas,
  // where it would have to be made into a string. The same holds for the text in
  // DWD_LayerText_SetText and the name in DWD_Layer_AddImageFilter.
  return c && font ? c->LayerText_SetFont(layer, font, size, second) : -1;
}

int DWD_LayerText_SetText(DWD_HANDLE h, int layer, const char* utf8) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c && utf8 ? c->LayerText_SetText(layer, utf8) : -1;
}

int DWD_LayerText_SetDrawingTextFormat(DWD_HANDLE h, int layer, DRAWING_TEXT_FORMAT* format, bool record) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->LayerText_SetDrawingTextFormat(layer, format, record) : -1;
}

int DWD_LayerText_SetShowBezier(DWD_HANDLE h, int layer, bool show) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->LayerText_SetShowBezier(layer, show) : -1;
}

int DWD_LayerText_GetFont(DWD_HANDLE h, int layer, char* buffer, int& size, int& second) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  std::string font;
  const int result = c->LayerText_GetFont(layer, font, size, second);
  // Negative answers pass through, so the caller can tell a missing layer (-1) from one of another
  // type (-2). The buffer is not written then.
  if (result < 0) return result;
  CopyName(font, buffer);
  return 0;
}

// To get a whole text, call first with a null buffer for its length L, then with a buffer of L + 1
// bytes and n = L. The length returned is always the full one, so an answer above n means the copy
// was cut.
int DWD_LayerText_GetText(DWD_HANDLE h, int layer, char* buffer, int n) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  std::string text;
  const int result = c->LayerText_GetText(layer, text);
  if (result < 0) return result;
  if (buffer && n >= 0) {
    // Here n does not count the NUL, unlike the capacity of the message functions: the buffer
    // needs n + 1 bytes, and n = 0 still writes one. The cut is made by bytes, so it can fall
    // inside a multi-byte UTF-8 character.
    const size_t count = std::min(text.size(), static_cast<size_t>(n));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
  }
  return static_cast<int>(text.size());
}

DRAWING_TEXT_FORMAT DWD_LayerText_GetDrawingTextFormat(DWD_HANDLE h, int layer) {
  DRAWING_TEXT_FORMAT format{};
  // The defaults are filled in before the layer is asked, so they are what remains when there is
  // no document or no such text layer. The caller gets no other sign of that.
  CTextLayer::InitTextFormat(&format);
  if (CPaintCanvas* c = CanvasOf(h)) c->LayerText_GetDrawingTextFormat(layer, &format);
  return format;
}

// ---- image filters ----

int DWD_Layer_GetImageFiltersCount(DWD_HANDLE h, int layer) {
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->Layer_GetImageFiltersCount(layer) : -1;
}

int DWD_Layer_AddImageFilter(DWD_HANDLE h, int layer, const char* name) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c && name ? c->Layer_AddImageFilter(layer, name) : -1;
}

int DWD_Layer_RemoveImageFilter(DWD_HANDLE h, int layer, int filter) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  return c ? c->Layer_RemoveImageFilter(layer, filter) : -1;
}

int DWD_Layer_GetFilterName(DWD_HANDLE h, int layer, int filter, char* buffer) {
  CPaintCanvas* c = CanvasOf(h);
  if (!c) return -1;
  // The 0 returned below says only that there is a document; whether the filter exists shows in
  // the name alone.
  CopyName(c->Layer_GetFilterName(layer, filter), buffer);
  return 0;
}

int DWD_Layer_SetFilterParam(DWD_HANDLE h, int layer, int filter, int p, VARIABLE_VALUE value, bool record) {
  GLGuard gl(h);
  CPaintCanvas* c = UserAction(h);
  // The canvas counts the leading opacity as parameter 0 and this interface does not, so p = 0
  // becomes 1 and p = 2 becomes 3. DWD_Layer_GetFilterParam must shift by the same one, or a value
  // would be read back from another parameter.
  return c ? c->Layer_SetFilterParam(layer, filter, p + 1, value, record) : -1;
}

VARIABLE_VALUE DWD_Layer_GetFilterParam(DWD_HANDLE h, int layer, int filter, int p) {
  CPaintCanvas* c = CanvasOf(h);
  if (c) return c->Layer_GetFilterParam(layer, filter, p + 1);
  VARIABLE_VALUE none{};
  // The value type cannot carry an error code of its own, so no document is shown as -1 in nValue,
  // which a real parameter might hold too.
  none.nValue = -1;
  return none;
}

// ---- export ----

int DWD_ExportAllToImageBuf(DWD_HANDLE h, unsigned char* buffer, int* width, int* height) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  return c ? c->ExportAllToImageBuf(buffer, width, height) : -1;
}

int DWD_GetExprotImageCount(DWD_HANDLE h, int* countX, int* countY, int width, int height) {
  CPaintCanvas* c = CanvasOf(h);
  // The canvas takes the two counts by reference, so null pointers have to be refused before they
  // are dereferenced.
  if (!c || !countX || !countY) return -1;
  return c->GetExprotImageCount(*countX, *countY, width, height);
}

int DWD_ExportToImageBuf(DWD_HANDLE h, unsigned char* buffer, int width, int height, int* outWidth, int* outHeight,
                         int i, int j) {
  GLGuard gl(h);
  CPaintCanvas* c = CanvasOf(h);
  // The order of arguments differs between the two: the canvas wants the indexes i and j and the
  // output sizes before width and height. All of these are plain ints or int pointers, so the
  // compiler would not notice width and height swapped with i and j.
  return c ? c->ExportToImageBuf(buffer, i, j, outWidth, outHeight, width, height) : -1;
}
