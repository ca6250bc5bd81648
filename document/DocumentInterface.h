#pragma once
// The flat interface of the paint document (DWD_ functions): a document handle (a heap box holding the canvas)
// first, forwarded to one canvas operation; and the functions without a handle: the brush engine's tile
// callback and the queries of the image filter catalogue.
//
// A null handle is no document: functions answer -1 (or zero, null, an empty rectangle) and do nothing.
// The host may set a GL context guard on a handle; every function that may draw takes it around the call.

#include "document/CellBufferCache.h"
#include "document/DocumentTypes.h"
#include "document/ImageFilterInfo.h"
#include "document/PluginModule.h"
#include "document/TextFormat.h"

typedef void* DWD_HANDLE;
typedef int (*DWD_NOTIFY)(int, int);

// ---- opening and closing ----
// Null (with the reason printed) when the file is no document or the display textures cannot be made.
DWD_HANDLE DWD_OpenDatabaseAndTable2(const char* path, DWD_NOTIFY notify, int x, int y, int width, int height,
                                     int displayWidth, int displayHeight);
DWD_HANDLE DWD_OpenDatabaseAndTable(const char* path, DWD_NOTIFY notify, int x, int y, int width, int height);
// The same, saying why no document came (failure may be null): DWD_OPEN_NO_ROOM when the disk had no room for
// what the open had to write (the file and its unsaved work are left as they were, for an open with room),
// else DWD_OPEN_FAILED, with the reason in message (at most capacity - 1 bytes and a NUL); DWD_OPEN_OK with a
// document.
enum { DWD_OPEN_OK = 0, DWD_OPEN_FAILED = -1, DWD_OPEN_NO_ROOM = -2 };
DWD_HANDLE DWD_OpenDocument(const char* path, DWD_NOTIFY notify, int x, int y, int width, int height,
                            int displayWidth, int displayHeight, int* failure, char* message, int capacity);
void DWD_CloseDatabase(DWD_HANDLE h);
// lock(context) and unlock(context) are called around every call on h that may touch GL.
void DWD_SetContextGuard(DWD_HANDLE h, void (*lock)(void*), void (*unlock)(void*), void* context);
int DWD_GetCanvasSize(DWD_HANDLE h, int* width, int* height);
// Gives the display textures the size of a view that outgrew (or no longer needs) them and starts a refresh;
// the view rectangle grows about its centre with them, so the zoom stays. 0; -1 for a size GL cannot make
// (nothing changes); -2 while a stroke is drawn (ask again after it).
int DWD_SetCanvasSize(DWD_HANDLE h, int width, int height);
// The largest display size GL lets this document's context make (its texture, render buffer and viewport
// limits); 0 x 0 without a context.
int DWD_GetLargestCanvasSize(DWD_HANDLE h, int* width, int* height);
// 0, or the SQLite code of a write still failing with its message (at most capacity - 1 bytes and a NUL).
int DWD_GetSaveError(DWD_HANDLE h, char* message, int capacity);
// True while the document's writes fail for want of room (a full disk or quota, no inode left, a file size
// limit): the work not written stays in memory, shown and retried, until room is made.
bool DWD_SaveFailedForRoom(DWD_HANDLE h);
// True while they fail because the document's file may grow no further (a file size limit): room on the disk
// does not help then.
bool DWD_SaveFailedForFileSize(DWD_HANDLE h);
// While writes fail, the work not written lives in memory, up to a bound: 1 while the document takes new work,
// 0 once that work has reached its bound (no new stroke should begin then). -1 without a document.
int DWD_TakesNewWork(DWD_HANDLE h);
// The bytes of work not written yet, and the bound past which the document takes no new work while its writes
// fail. -1 without a document.
long long DWD_GetUnwrittenBytes(DWD_HANDLE h);
long long DWD_GetUnwrittenBound(DWD_HANDLE h);
void DWD_SetUnwrittenBound(DWD_HANDLE h, long long bytes);
// What the work not written holds: 0 nothing, 1 marks (strokes), 2 a photo or layers brought in, 3 other changes.
int DWD_GetUnwrittenKind(DWD_HANDLE h);
// callback(context, code) runs on the document's save thread after each write that failed (code: SQLite's),
// and with code 0 once writes go through again. Null callback: none.
void DWD_SetSaveErrorCallback(DWD_HANDLE h, void (*callback)(void* context, int code), void* context);
// 1 once every finished action is in the file, else -1. Each action reaches the file whole or not at all; where
// undo or redo left the state shown reaches it with the save thread's next batch (the next open goes back there),
// and the redo branch is cut by the next action or the close.
int DWD_WaitFinishSaving(DWD_HANDLE h);
// Makes the file hold the state shown now: a redo branch left by undo is cut (as the next action or the close
// would cut it) and every finished action written. 0, or -1 while a stroke is under way or when the cut cannot
// be written (the branch is kept then).
int DWD_SettleShownState(DWD_HANDLE h);
// Where the state shown lies in the document's history: undo and redo move it without writing the file, so it
// tells, beside the file, whether what the user sees changed. -1 without a document.
int DWD_GetEventIndex(DWD_HANDLE h);
// The newest event index of the document's history, undone steps included; -1 without a document.
int DWD_GetNewestEventIndex(DWD_HANDLE h);

// ---- brushes and strokes ----
void* DWD_CreateBrushFromPackage(DWD_HANDLE h, const char* entry);
void* DWD_CreateBrush(DWD_HANDLE h, const char* path);
void DWD_DestroyBursh(DWD_HANDLE h, void* brush);
void DWD_SetBrushParam(DWD_HANDLE h, void* brush, int setting, float value);
float DWD_GetBrushParam(DWD_HANDLE h, void* brush, int setting);
void DWD_BeginOneStroke(DWD_HANDLE h);
void DWD_StrokeTo(DWD_HANDLE h, void* brush, unsigned int colour, int x, int y, float pressure, float interval);
int DWD_EndOneStroke(DWD_HANDLE h);
void DWD_LayerBeginOneStroke(DWD_HANDLE h, int layer);
int DWD_LayerEndOneStroke(DWD_HANDLE h, int layer);
int DWD_UndoStroke(DWD_HANDLE h);
int DWD_RedoStroke(DWD_HANDLE h);
int DWD_RecordEvent(DWD_HANDLE h, void* event);

// ---- refresh and display ----
// Draws into the display textures what the refresh threads delivered since the last frame. 1 while a refresh
// is still under way (the host draws another frame to show what comes next), 0 when the canvas is complete.
int DWD_CanvasDisplayPrepare(DWD_HANDLE h);
void DWD_CanvasDisplay2(DWD_HANDLE h, qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3);
// The older display into (x, y, width, height) of the view; -1 without an active layer.
int DWD_CanvasDisplay(DWD_HANDLE h, int x, int y, int width, int height);
int DWD_StartRefreshing(DWD_HANDLE h);
int DWD_StartRefreshingActiveLayer(DWD_HANDLE h);
// Whether a refresh is under way (its cells still to be drawn or its completion to come); no GL work.
bool DWD_CanvasRefreshing(DWD_HANDLE h);
int DWD_WaitRefreshed2(DWD_HANDLE h);
int DWD_WaitRefreshed(DWD_HANDLE h);
int DWD_CancelRefreshing(DWD_HANDLE h);
int DWD_RefreshFrameBuffer(DWD_HANDLE h);

// ---- view ----
int DWD_GetPos(DWD_HANDLE h, int* left, int* top, int* width, int* height);
int DWD_MoivingToPos(DWD_HANDLE h, int left, int top, int width, int height);
// The view rectangle in fractions of a canvas unit, for a view that must lie closer than a unit: at a large zoom
// a unit spans many display pixels. DWD_GetPos gives the same rectangle to the nearest whole unit.
int DWD_GetViewRect(DWD_HANDLE h, double* left, double* top, double* width, double* height);
int DWD_MoveToViewRect(DWD_HANDLE h, double left, double top, double width, double height);
int DWD_ConvertLogicalToView(DWD_HANDLE h, qvpoint* point);
int DWD_ConvertViewToLogical(DWD_HANDLE h, qvpoint* point);
void DWD_SetTransformContorllerPoints(DWD_HANDLE h, int show, qvpoint* corners, qvpoint* point, int selected);
int DWD_GetBoundRect(DWD_HANDLE h, int layer, int* left, int* top, int* width, int* height);

// ---- background ----
int DWD_SetBackground(DWD_HANDLE h, const char* name, bool resource, bool tile);
// Copies the name (at most 511 bytes and a NUL) when buffer is not null.
int DWD_GetBackground(DWD_HANDLE h, char* buffer);
int DWD_SetBackgroundRatio(DWD_HANDLE h, float ratio, bool record);
float DWD_GetBackgroundRatio(DWD_HANDLE h);
// The colour the canvas shows where no background picture lies (0-255 each; white unless set). Not recorded.
int DWD_SetBackgroundColor(DWD_HANDLE h, int red, int green, int blue, int alpha);
int DWD_ExportAllToImageBuf(DWD_HANDLE h, unsigned char* buffer, int* width, int* height);
int DWD_GetExprotImageCount(DWD_HANDLE h, int* countX, int* countY, int width, int height);
int DWD_ExportToImageBuf(DWD_HANDLE h, unsigned char* buffer, int width, int height, int* outWidth, int* outHeight,
                         int i, int j);
int DWD_PaintLayer_CopyToContinuousMemory(DWD_HANDLE h, int layer, DW_RECT rect, unsigned char* buffer);

// ---- layers ----
int DWD_Layer_Add(DWD_HANDLE h, int position);
int DWD_Layer_Add2(DWD_HANDLE h, int position, int type);
int DWD_Layer_Add_ImageData(DWD_HANDLE h, int type, int position, unsigned char* rgba, int width, int height, int x,
                            int y);
int DWD_LayerPaint_ImportImageData(DWD_HANDLE h, int layer, unsigned char* rgba, int width, int height, int x, int y);
int DWD_Layer_GetType(DWD_HANDLE h, int layer);
int DWD_Layer_Copy(DWD_HANDLE h, int layer);
int DWD_Layer_Convert(DWD_HANDLE h, int layer, int type);
int DWD_Layer_ChangeOrder(DWD_HANDLE h, int layer, int position);
int DWD_Layer_Delete(DWD_HANDLE h, int layer, bool flag);
int DWD_Layer_GetActive(DWD_HANDLE h);
int DWD_Layer_SetActive(DWD_HANDLE h, int layer);
int DWD_Layer_GetOrder(DWD_HANDLE h, int layer);
int DWD_Layer_GetIDWithOrder(DWD_HANDLE h, int position);
int DWD_Layer_GetCount(DWD_HANDLE h);
int DWD_Layer_GetOffset(DWD_HANDLE h, int layer, int* x, int* y);
int DWD_Layer_SetOffset(DWD_HANDLE h, int layer, int x, int y);
int DWD_Layer_PreviewMovingOffset(DWD_HANDLE h, int layer, int x, int y);
int DWD_Layer_Combine(DWD_HANDLE h, int a, int b, int c);
int DWD_Layer_SetVisible(DWD_HANDLE h, int layer, bool visible);
bool DWD_Layer_IsVisible(DWD_HANDLE h, int layer);
int DWD_Layer_SetAlpha(DWD_HANDLE h, int layer, int alpha, bool record);
int DWD_Layer_GetAlpha(DWD_HANDLE h, int layer);
int DWD_Layer_GetThumbSize(DWD_HANDLE h, int layer, int* width, int* height);
int DWD_Layer_GetThumbData(DWD_HANDLE h, int layer, unsigned char* rgba);
int DWD_Layer_Clear(DWD_HANDLE h, int layer);
int DWD_SetCellsColor(DWD_HANDLE h, int layer, int cellX, int cellY, unsigned int colour, int across, int down);
int DWD_EnableSeletionLayerOperation(DWD_HANDLE h, bool enable);
// A cell's memory, lent for direct writing (flag 0) or reading (1). Write it only between
// DWD_Layer_LockCells and DWD_Layer_UnlockCells on that layer: the layer's refresh thread copies cells out
// meanwhile, and the lock is the one it copies under. DWD_Layer_SaveCellInfo is called after the unlock.
unsigned char* DWD_Layer_GetCellBuffer(DWD_HANDLE h, int layer, int cellX, int cellY, int flag);
// Holds off every reader of the layer's cells (its refresh thread, copy-outs) until the unlock. 0; -1 for no
// such paint layer. Main thread; no other document call on the layer between the two but GetCellBuffer.
int DWD_Layer_LockCells(DWD_HANDLE h, int layer);
int DWD_Layer_UnlockCells(DWD_HANDLE h, int layer);
int DWD_Layer_UpdateCell(DWD_HANDLE h, int layer, int cellX, int cellY, bool flag);
int DWD_Layer_SaveCellInfo(DWD_HANDLE h, int layer, int cellX, int cellY);
int DWD_Layer_AddPaintingFromText(DWD_HANDLE h, ...);
int DWD_Layer_PasteImage(DWD_HANDLE h, ...);
int DWD_Layer_EnableLayer(DWD_HANDLE h, ...);

int DWD_Layer_PreviewMovingTransform(DWD_HANDLE h, int layer, float a, float b, float c, float d, float tx, float ty);
int DWD_Layer_CancelPreviewTransform(DWD_HANDLE h, int layer);
int DWD_Layer_ApplyTransform(DWD_HANDLE h, int layer, float a, float b, float c, float d, float tx, float ty);

// ---- text layers (-1 no such layer, -2 not a text layer) ----
int DWD_LayerText_SetFont(DWD_HANDLE h, int layer, const char* font, int size, int second);
int DWD_LayerText_SetText(DWD_HANDLE h, int layer, const char* utf8);
int DWD_LayerText_SetDrawingTextFormat(DWD_HANDLE h, int layer, DRAWING_TEXT_FORMAT* format, bool record);
int DWD_LayerText_SetShowBezier(DWD_HANDLE h, int layer, bool show);
// Copies the font path (at most 511 bytes and a NUL) when buffer is not null.
int DWD_LayerText_GetFont(DWD_HANDLE h, int layer, char* buffer, int& size, int& second);
// The byte length of the text, or -1/-2; copies at most n bytes and a NUL when buffer is not null.
int DWD_LayerText_GetText(DWD_HANDLE h, int layer, char* buffer, int n);
// The layer's format; the default format when the layer is missing or not a text layer.
DRAWING_TEXT_FORMAT DWD_LayerText_GetDrawingTextFormat(DWD_HANDLE h, int layer);

// ---- image filters on layers (parameter p counts after the leading opacity) ----
int DWD_Layer_GetImageFiltersCount(DWD_HANDLE h, int layer);
int DWD_Layer_AddImageFilter(DWD_HANDLE h, int layer, const char* name);
int DWD_Layer_RemoveImageFilter(DWD_HANDLE h, int layer, int filter);
// Copies the name (at most 511 bytes and a NUL) when buffer is not null.
int DWD_Layer_GetFilterName(DWD_HANDLE h, int layer, int filter, char* buffer);
int DWD_Layer_SetFilterParam(DWD_HANDLE h, int layer, int filter, int p, VARIABLE_VALUE value, bool record);
VARIABLE_VALUE DWD_Layer_GetFilterParam(DWD_HANDLE h, int layer, int filter, int p);

// ---- plug-ins ----
int DWD_RegisterPlugin(DWD_HANDLE h, QV_PLUGIN_MODULE module, void* parentWindow);
int DWD_RunPlugin(DWD_HANDLE h, QV_PLUGIN_ID id);
int DWD_StopPlugin(DWD_HANDLE h, QV_PLUGIN_ID id);
int DWD_UnregisterPlugin(DWD_HANDLE h, QV_PLUGIN_ID id);

// ---- playback documents (the handle holds a playback canvas; on any other handle these do nothing and
// answer -1 or null) ----
// The brush a playback hands to editing: the five recorded parameters (-5 not set) and the entry name.
struct BRUSH_INFO {
  float params[5];
  char name[512];
};
// A new working document at workingPath (emptied when it exists) replaying the document at recordedPath; null
// (with the reason printed) when either cannot be opened.
DWD_HANDLE DWD_PB_OpenDatabaseAndTable2(const char* workingPath, const char* recordedPath, DWD_NOTIFY notify, int x,
                                        int y, int width, int height);
DWD_HANDLE DWD_PB_OpenDatabaseAndTable(const char* workingPath, const char* recordedPath, DWD_NOTIFY notify);
void DWD_PB_Close_Database(DWD_HANDLE h);
// Replays the next event (live: stroke points through the brush; fast: strokes whole); the new event index,
// or -1 when every event has been replayed.
int DWD_PB_PlayBackNextEvent(DWD_HANDLE h, bool live);
int DWD_PB_PlayBackNext(DWD_HANDLE h, int n);
void DWD_PB_PlayBackSeekTo(DWD_HANDLE h, int index);
int DWD_PB_GetMaxEventIndex(DWD_HANDLE h);
int DWD_PB_GetMaxStroke(DWD_HANDLE h);
int DWD_PB_PlayAgain(DWD_HANDLE h);
// Writes the view and the replay brush (name: at most 511 bytes and a NUL), ends a stroke left open, turns
// selection-layer operation off; the same handle, now edited as an ordinary document.
DWD_HANDLE DWD_PB_EnterEdit(DWD_HANDLE h, const char* path, int* left, int* top, int* width, int* height,
                            char* brushName, float* brushParams);

// ---- brush package and colours ----
void DWD_Init(const char* packagePath);
void DWD_Exit();
void DWD_RGBtoHSVf(float* r, float* g, float* b);
void DWD_HSVtoRGBf(float* h, float* s, float* v);

// Filter catalogue. Rows and parameters out of range give -1, an empty name or a zeroed parameter.
int DWD_GetSupportedCount();
int DWD_GetAlgorithmSupportedCount();
// Copies the row's name (at most 99 bytes and a NUL) into the buffer when it is not null; 0.
int DWD_GetAlgorithmName(int row, char* buffer);
// The row's parameters, not counting its leading "opacity".
int DWD_GetParamCount(int row);
int DWD_GetAlgorithmParamCount(int row);
// Parameter p of the row, counted after "opacity".
UNI_VARIABLE DWD_GetParamInfo(int row, int p);
UNI_VARIABLE DWD_GetAlgorithmParamInfo(int row, int p);
// The filter identifier of the name, its row through row; -1 (row untouched) when the catalogue lacks it.
int DWD_GetAlgorithmFromName(const char* name, int& row);
