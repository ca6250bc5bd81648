#pragma once
// The spine of an open paint document: the document file, the layer stack, the five display textures the
// layers are composited through, the background, the temporary overlays and the plug-in modules. Every
// operation of the flat document interface is a member call on it.
//
// Threads, locks and GL:
// - The canvas's GL objects belong to the context that was current when it was built; every member that draws
//   runs on the thread that opened it with that context current (the interface takes the host's context
//   guard around such calls). The canvas is destroyed with its context current.
// - m_layersLock, the layer-stack lock: the plug-in's worker reads layers (bounds, copy-out) under it shared;
//   every change of the stack (add, delete, reorder, destruction) holds it exclusively.
// - Layer refresh threads report through MyNotifyRefreshCB; the application's notify callback is called on
//   the canvas's own thread only (reports from refresh threads are queued and handed over by ContinueRefresh).
//   Waits for a refresh sleep on m_refreshCond, which every layer report wakes.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/AffineTransform.h"
#include "document/Database.h"
#include "document/DocumentTypes.h"
#include "document/EventInfo.h"
#include "document/ImageFilterInfo.h"
#include "document/PluginModule.h"
#include "document/TempSignManagerment.h"
#include "document/TextFormat.h"

class CDisplayTexture;
class CMovingBackgroundTexture;
class CVirtualLayer;
class CPaintLayer;
class CSelectionLayer;
class CTextLayer;

typedef int (*CanvasNotifyCallback)(int, int);

enum enumPAINTING_STATUS { PAINTING_USER = 1, PAINTING_UNDO = 2, PAINTING_REDO = 3 };

// The canvas's refresh status.
enum { CANVAS_REFRESHING = 1, CANVAS_ACTIVE_DONE = 3, CANVAS_REFRESHED = 4, CANVAS_VIEW_MOVED = 6 };

// Event classes the canvas writes.
enum {
  EVENT_CREATE_BRUSH = 3,
  EVENT_STROKE_POINT = 5,
  EVENT_DESTROY_BRUSH = 7,
  EVENT_BRUSH_PARAM = 8,
  EVENT_OLD_BACKGROUND = 9,
  EVENT_BEGIN_STROKE = 10,
  EVENT_END_STROKE = 11,
  EVENT_BACKGROUND = 12,
  EVENT_BACKGROUND_RATIO = 14,
  EVENT_SELECTION_OPERATION = 15,
  EVENT_LAYER_ADD = 30,
  EVENT_LAYER_COPY = 31,
  EVENT_LAYER_DELETE = 32,
  EVENT_LAYER_ACTIVE = 34,
  EVENT_LAYER_ORDER = 35,
  EVENT_LAYER_VISIBLE = 36,
  EVENT_LAYER_OFFSET = 37,
  EVENT_LAYER_ALPHA = 38,
  EVENT_LAYER_CLEAR = 40,
  EVENT_LAYER_CONVERT = 41,
  EVENT_LAYER_LIMIT = 42,
  EVENT_LAYER_TRANSFORM = 43,
  EVENT_SELECTION_MASK = 44,
  EVENT_TEXT_FONT = 60,
  EVENT_TEXT_TEXT = 61,
  EVENT_TEXT_FORMAT = 62,
  EVENT_FILTERS = 70,
  EVENT_IMPORT_IMAGE = 80,
  EVENT_PLUGIN = 90,
};

// Layer_Add modes.
enum { LAYER_ADD_NEW = -1, LAYER_ADD_RESTORE = 1 };

class CPaintCanvas {
 public:
  // Opens (or creates) the document at path showing canvasRect on a display of displayWidth x displayHeight.
  // Check IsOpen() afterwards: a file that is no document, or display textures that cannot be made, leave the
  // canvas closed with the reason in GetOpenError().
  CPaintCanvas(const char* path, DW_RECT& canvasRect, CanvasNotifyCallback notify, int displayWidth,
               int displayHeight, int reserved = 0);
  virtual ~CPaintCanvas();
  CPaintCanvas(const CPaintCanvas&) = delete;
  CPaintCanvas& operator=(const CPaintCanvas&) = delete;

  bool IsOpen() const { return m_bOpen; }
  // Hands the finished actions to the save thread as one transaction: everything queued since the last seal,
  // unless a stroke is under way or an undo left a branch to redo (that state reaches the file with the next
  // action, which cuts the branch, or with the close). Called where no action can be half done: at a stroke's
  // end, before undo and redo read the log, between frames, before a wait for the file and at the close.
  void SealIfSettled();
  const std::string& GetOpenError() const { return m_strOpenError; }
  // True when the open failed for want of room on the disk; the file was left as it was.
  bool OpenFailedForRoom() const { return m_bOpenNoRoom; }
  CDatabase* GetDatabase() { return m_pDatabase.get(); }
  int GetCanvasSize(int* width, int* height);

  // ---- layer stack and layer operations ----
  int Layer_Add(int position, int type, int layerId, int stroke, int mode);
  int Layer_Delete(int layerId, bool flag);
  int Layer_SetActive(int layerId);
  int Layer_ChangeOrder(int layerId, int position);
  int Layer_SetVisible(int layerId, bool visible);
  int Layer_SetAlpha(int layerId, int alpha, bool record);
  int Layer_SetOffset(int layerId, int x, int y);
  int Layer_PreviewMovingOffset(int layerId, int dx, int dy);
  int Layer_GetOffset(int layerId, int* x, int* y);
  int Layer_Copy(int layerId, int newLayerId, int stroke);
  int Layer_Convert(int layerId, int type, int newLayerId, int stroke);
  int Layer_CreateSelectionMask(int stroke);
  int EnableSeletionLayerOperation(bool on);
  int Layer_SetLimited(int layerId, DW_RECT limit);
  DW_RECT Layer_GetLimited(int layerId);
  int Layer_GetOrder(int layerId);
  int Layer_GetIDWithOrder(int position);
  int Layer_GetType(int layerId);
  int Layer_GetCountNoMask();
  int Layer_GetActive();
  bool Layer_IsVisible(int layerId);
  int Layer_GetAlpha(int layerId);
  int Layer_GetThumbSize(int layerId, int* width, int* height);
  int Layer_GetThumbData(int layerId, unsigned char* rgba);
  int Layer_EnableLayer(int, int) { return 0; }
  int Layer_Combine(int, int, int) { return 0; }
  int Layer_Split(int, int, int) { return 0; }

  // ---- cells ----
  unsigned char* Layer_GetCellBuffer(int layerId, int cx, int cy, int flag);
  // Takes (lock true) or gives back the paint layer's pixel lock for writing lent cell memory. -1 for no such
  // paint layer.
  int Layer_LockCells(int layerId, bool lock);
  int Layer_UpdateCell(int layerId, int cx, int cy, bool flag);
  int Layer_SaveCellInfo(int layerId, int cx, int cy);
  int SetCellsColor(int layerId, int cx, int cy, unsigned int colour, int countX, int countY);
  // Safe on another thread (holds the layer-stack lock shared).
  int PaintLayer_CopyToContinuousMemory(int layerId, DW_RECT rect, unsigned char* rgba);

  // ---- background ----
  int SetBackground(const char* name, bool fromBundle, bool tile, bool record);
  int SetBackgroundRatio(float ratio, bool record);
  // The colour shown where no background picture lies (white unless set). It belongs to the display, not to the
  // document's work: it is neither recorded nor undone.
  int SetBackgroundColor(int red, int green, int blue, int alpha);
  float GetBackgroundRatio();
  std::string getCurrentBackground();

  // ---- strokes, events, undo and redo ----
  void setPaintingStatus(enumPAINTING_STATUS status);
  enumPAINTING_STATUS GetPaintingStatus() const { return m_ePaintingStatus; }
  void BeginOneStroke();
  void StrokeTo(void* brush, unsigned int colour, int x, int y, float pressure, float timeInterval,
                std::map<STROKE_POS, void*, stroke_cmp>& changed);
  int EndOneStroke();
  int LayerBeginOneStroke(int layerId);
  int LayerEndOneStroke(int layerId);
  void PrepareForNextStroke();
  void* CreateBrush(const char* path);
  void* CreateBrushFromPackage(const char* entryName);
  void SetBrushParam(void* brush, int setting, float value);
  float GetBrushParam(void* brush, int setting);
  void DestroyBursh(void* brush);
  int Layer_Clear(int layerId);
  int LayerPaint_ImportImageData(int layerId, unsigned char* rgba, int width, int height, int x, int y);
  int UndoStroke();
  int RedoStroke();
  // Gives the copy of this document at file the state shown when undo left a redo branch (which the document
  // itself keeps until the next action or the close): 0, or -1 with the reason in error.
  int WriteShownStateInto(const char* file, std::string* error);
  // The file takes the state shown: the redo branch is cut and every finished action written. False while a
  // stroke is under way or when the cut cannot be written (nothing is cut then).
  bool SettleShownState();
  // Where undo left the state shown reaches the file with the save thread's next batch; an open of the document
  // goes back there by undoing from its newest event, so that a killed process comes back to what was shown,
  // with its redo.
  void ReturnToShownPlace();
  int GetCurStroke() const { return m_nCurStroke; }
  int GetCurEventIndex() const { return m_nCurEventIndex; }
  int GetMaxEventIndex() const { return m_nMaxEventIndex; }
  bool IsInStroke() const { return m_bInStroke; }

  // ---- refresh and display ----
  int StartRefreshing(bool activeOnly);
  int ContinueRefresh();
  int CancelRefreshing();
  // Drives the refresh until it completes: 0, or -1 when no layer can progress any more.
  int WaitRefreshedOnly();
  int WaitRefreshed(CDisplayTexture* target);
  int RefreshFrameBuffer();
  int MoivingToPos(DW_VIEW_RECT rect);
  // Gives the display textures a new size (a view larger or smaller than they are). The view rectangle grows or
  // shrinks about its centre with them, so a canvas unit keeps its size on screen; what was shown stays shown,
  // centred, until the refresh the caller starts completes. 0; -1 for a size GL cannot make (nothing changes);
  // -2 while a stroke draws into the active texture (asked again after it).
  int SetDisplaySize(int width, int height);
  // The view rectangle to the nearest whole unit; GetViewRect gives it as it was asked for.
  DW_RECT GetPos();
  DW_VIEW_RECT GetViewRect();
  void Display2(qvpoint p0, qvpoint p1, qvpoint p2, qvpoint p3);
  // The older display: the textures at full size centred in (x, y, w, h), y from the top; -1 without an
  // active layer.
  int Display(int x, int y, int w, int h);
  // The cell at the centre of the requested view.
  void GetPosCellCenter(int& cx, int& cy);
  int GetRefreshStatus() const { return m_nRefreshStatus; }
  // The time a frame spends drawing arrived cells while a refresh progresses (at least one cell per frame).
  void SetRefreshFrameBudget(std::chrono::microseconds budget) { m_refreshFrameBudget = budget; }
  DW_VIEW_RECT GetShownRect() const { return m_rectShown; }

  // ---- view ----
  QVAffineTransform TransformConvertLogicalToView(bool noOffset);
  QVAffineTransform TransformConvertViewToLogical(bool noOffset);
  int ConvertLogicalToView(qvpoint* p);
  int ConvertViewToLogical(qvpoint* p);
  void SetContorllerPoints(bool show, qvpoint* corners, qvpoint* centre, int selected);
  // A layer's content rectangle, or the union of all for -1; empty for an unknown id. Safe on another thread.
  DW_RECT GetBoundRect(int layerId);

  // ---- export ----
  int GetExprotImageCount(int& countX, int& countY, int tileWidth, int tileHeight);
  // Tile (tileX, tileY) of the content with a margin of one cell, one document pixel per pixel; the buffer holds
  // tileWidth x tileHeight pixels, the size written is at most that.
  int ExportToImageBuf(unsigned char* rgba, int tileX, int tileY, int* width, int* height, int tileWidth,
                       int tileHeight);
  // All content into a square of *width x *height (a multiple of the display size), reduced when it does not
  // fit; -1 for another size or no content.
  int ExportAllToImageBuf(unsigned char* rgba, int* width, int* height);
  // The older form: all content with a margin cell, widened to a square, in one 1024 x 1024 display (rows
  // bottom first as the display reads them); -1 for another size or display size.
  int ExportAllToImageBuf(unsigned char* rgba, int width, int height);

  // ---- text layers (-1 no such layer, -2 not a text layer) ----
  int LayerText_SetText(int layerId, const std::string& text);
  int LayerText_SetFont(int layerId, const std::string& font, int size, int second);
  int LayerText_SetDrawingTextFormat(int layerId, DRAWING_TEXT_FORMAT* format, bool record);
  int LayerText_SetShowBezier(int layerId, bool show);
  int LayerText_GetFont(int layerId, std::string& font, int& size, int& second);
  int LayerText_GetText(int layerId, std::string& text);
  int LayerText_GetDrawingTextFormat(int layerId, DRAWING_TEXT_FORMAT* format);
  bool EventSave_SetText(const std::string& after, const std::string& before, int layerId);
  bool EventSave_SetFontInfo(const std::string& path, int size, int second, const std::string& oldPath, int oldSize,
                             int oldSecond, int layerId);
  bool EventSave_SetFormat(DRAWING_TEXT_FORMAT& after, DRAWING_TEXT_FORMAT& before, int layerId);

  // ---- image filters ----
  int Layer_GetImageFiltersCount(int layerId);
  int Layer_AddImageFilter(int layerId, const std::string& name);
  int Layer_RemoveImageFilter(int layerId, int index);
  int Layer_SetFilterParam(int layerId, int filter, int parameter, VARIABLE_VALUE value, bool record);
  std::string Layer_GetFilterName(int layerId, int index);
  VARIABLE_VALUE Layer_GetFilterParam(int layerId, int filter, int parameter);
  bool EventSave_SetFilter(const std::string& after, const std::string& before, int layerId);

  // ---- transforms ----
  int Layer_PreviewMovingTransform(int layerId, QVAffineTransform& t);
  int Layer_GetPreviewMovingTransform(int layerId, QVAffineTransform& t);
  int Layer_CancelPreviewTransform(int layerId);
  int Layer_ApplyTransform(int layerId, QVAffineTransform& t);

  // ---- plug-ins ----
  int RegisterPlugin(QV_PLUGIN_MODULE module, void* context, void* parentWindow);
  int RunPlugin(QV_PLUGIN_ID id);
  int StopPlugin(QV_PLUGIN_ID id);
  int UnregisterPlugin(QV_PLUGIN_ID id);
  int RecordEvent(void* record);

  // Display textures and layers, for the interface's tests and the playback canvas.
  // A texture not made yet is made (empty) when asked for.
  CDisplayTexture* GetActiveTexture() { return m_pActiveTexture.get(); }
  CDisplayTexture* GetCompositeTexture();
  CDisplayTexture* GetBelowTexture() { return Below(); }
  CDisplayTexture* GetAboveTexture() { return Above(); }
  // The bytes of the display textures made now (the background's frame buffer included): each is as large as
  // the view.
  size_t DisplayTextureBytes() const;
  CVirtualLayer* GetLayerFromLayerID(int layerId);

  static int MyNotifyRefreshCB(int layerId, int a, int b, void* canvas);
  int NotifyRefreshCB(int layerId, int a, int b);

 protected:
  CVirtualLayer* GetActiveLayer();
  // The text layer with this id; null with error -1 (no such layer) or -2 (another type).
  CTextLayer* TextLayerOf(int layerId, int* error);
  // Draws a text layer block by block into the cells of layer `layerId` under `stroke`, over `bounds`.
  int PasteTextIntoLayer(CTextLayer* text, DW_RECT bounds, int layerId, int stroke);
  CVirtualLayer* GetRealActiveLayer();
  CSelectionLayer* GetSelectionMask();
  double GetInsertValueForNewLayer(int position);
  void SortLayers();
  // A layer object for a row, by type; null for an unknown type.
  std::unique_ptr<CVirtualLayer> MakeLayer(qv_layer_info* row, int stroke);
  void InsertLayer(std::unique_ptr<CVirtualLayer> layer);
  // The first recorded write of an action: cuts the redo branch a former undo left (once per action).
  // false when the cut failed (the action must not write).
  bool BeginAction();
  // Cuts the redo branch that undo left behind, in the file and in the counters; false when it failed.
  // Queues where the state shown lies (none when at the newest event) for the save thread's next batch.
  void StoreShownPlace();
  bool CutRedoBranch();
  // Where the redo cut of the current event index goes: the stroke to continue from and the newest stroke whose
  // cells stay. False when the log cannot be read.
  bool RedoCutPoint(int* stroke, int* kept);
  // Event recording and the layers' record flags, on or off together.
  void SetRecording(bool record);
  // Writes an event of this class with the canvas's counters (index rule of the event list); false when
  // nothing is recorded or the cut failed.
  bool WriteEvent(myeventinfo& event);
  myeventinfo NewEvent(int eventClass);
  // Refreshes after an undo or redo: only the active layer when it is the one concerned.
  void RefreshFor(CVirtualLayer* layer);
  // Undo and redo of a stroke's cells: the layer steps to `stroke`, redrawn in place or refreshed.
  void StepLayerToStroke(CPaintLayer* layer, int stroke);
  int UndoOne(const myeventinfo& event, bool* walkOn);
  // Undo or redo of the layer a clear or an import inside a stroke bracket changed.
  int StepInnerLayer(const myeventinfo& event, bool redo);
  int StepTextFormat(const myeventinfo& event, const std::string& serial);
  int StepFilters(const myeventinfo& event, const std::string& serial);
  int RedoOne(const myeventinfo& event, bool* walkOn);
  // Ends a stroke on layer (shared by EndOneStroke and LayerEndOneStroke).
  int FinishStroke(CVirtualLayer* layer, bool restartHidden);
  void StartStrokeOn(CVirtualLayer* layer);
  void CopyOnto(CDisplayTexture* target, CDisplayTexture* source, float x = 0, float y = 0,
                QVAffineTransform* transform = nullptr);
  void SnapshotToComposite();
  void CompleteRefresh();
  // Every layer has drawn what the refresh loaded: the next ContinueRefresh completes it.
  bool AllLayersLoaded() const;
  // Draws the cells stroked during the refresh into the active texture as their layers hold them now, as a
  // stroke at rest draws them, and forgets them.
  void DrawCellsStrokedDuringRefresh();
  // Draws below, active and above into the composite when a completed refresh left it out of date.
  void EnsureComposite();
  // False for the below or above texture while nothing was drawn into it since it was cleared.
  bool Drawn(CDisplayTexture* part) const;
  // Where the composite snapshot lies in a destination (x, y, w, h) while the view differs from the one shown.
  bool SnapshotPlacement(int x, int y, int w, int h, DW_RECT* placed);
  // Draws source (a picture of the view as it is now) onto the composite snapshot where the snapshot shows that
  // place of the view: moved and scaled as the view moved and zoomed since the snapshot was taken. With `part`
  // (x, y, width, height of the source, top-left origin) only that part is drawn, and onSnapshot, when given,
  // receives where it went on the composite.
  void CopyOntoSnapshot(CDisplayTexture* source, const float* part = nullptr, float* onSnapshot = nullptr);
  void DeliverQueuedNotices();
  void ActivePreview(CVirtualLayer* layer, int* dx, int* dy, QVAffineTransform* t, bool* hasTransform);
  void CloseCanvas();
  // Moves the view to `view`, refreshes every visible layer over the background into the active texture and
  // reads it back (bottom row first) into work.
  void RenderViewInto(DW_RECT view, std::vector<unsigned char>& work);

  bool m_bOpen = false;
  std::string m_strOpenError;
  bool m_bOpenNoRoom = false;
  std::unique_ptr<CDatabase> m_pDatabase;
  std::vector<CVirtualLayer*> m_vectorPaintLayer;  // owning; sorted by order value, bottom first
  mutable std::shared_mutex m_layersLock;
  std::unique_ptr<CMovingBackgroundTexture> m_pMovingBackgroundTexture;
  std::unique_ptr<CDisplayTexture> m_pActiveTexture, m_pAboveTexture, m_pBelowTexture, m_pScratchTexture,
      m_pCompositeTexture;
  // Only the active texture is made with the canvas; the others when first drawn into or read: a 2048 x 2048
  // render target costs a software GL tens of milliseconds (its 16 MB touched for the first time), and a start
  // showing a photo needs no scratch (only selection and text layers and strokes during a refresh use it) and
  // no above texture (its layer is the top one). Until made a texture is empty: clearing it changes nothing and
  // drawing it would show nothing, so both are left out.
  CDisplayTexture* Scratch();
  CDisplayTexture* Below();
  CDisplayTexture* Above();
  CDisplayTexture* Composite();
  // The texture in slot, made (transparent, as GL makes it) when there is none yet.
  CDisplayTexture* Made(std::unique_ptr<CDisplayTexture>& slot);
  // Clears the texture in slot, when it was made.
  static void ClearIfMade(const std::unique_ptr<CDisplayTexture>& slot);
  bool m_bBelowDrawn = false, m_bAboveDrawn = false;
  // Where the last Display2 showed the active texture: the view rectangle (top-left origin) and the part of
  // the texture (valid pixels) shown in it; not known while a snapshot or a transformed layer is shown.
  struct ActivePlacement {
    bool known = false;
    float x = 0, y = 0, w = 0, h = 0;     // view
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture
  };
  ActivePlacement m_activeShown;
  // The same for the composite snapshot, while the last Display2 showed it.
  ActivePlacement m_snapshotShown;
  // The part of the view (points, GL's bottom-left origin) where the texture placed by `placement` shows its
  // pixels in rect (x, y, width, height, top-left origin), with a margin for the texture's filtering; false
  // when unknown.
  static bool PlacedOnView(const ActivePlacement& placement, const float rect[4], float out[4]);
  bool ActiveTextureOnView(const float rect[4], float out[4]) const { return PlacedOnView(m_activeShown, rect, out); }
  bool SnapshotOnView(const float rect[4], float out[4]) const { return PlacedOnView(m_snapshotShown, rect, out); }
  bool m_bCompositeStale = false;
  int m_nCanvasWidth = 0;
  int m_nCanvasHeight = 0;
  DW_VIEW_RECT m_rectShown{};
  DW_VIEW_RECT m_rectView{};
  CanvasNotifyCallback m_pfnNotify = nullptr;
  std::thread::id m_ownerThread;

  int m_nCurStroke = 0;
  int m_nCurEventIndex = 0;
  int m_nMaxEventIndex = 0;
  bool m_bRecordEvents = false;
  enumPAINTING_STATUS m_ePaintingStatus = PAINTING_USER;
  bool m_bCutPending = false;
  bool m_bReturningToPlace = false;  // the open undoes to the place the file keeps: it stores nothing meanwhile
  bool m_bInStroke = false;
  int m_nStrokeLayer = -1;
  std::map<void*, std::string> m_mapBrushName;

  int m_nRefreshStatus = CANVAS_REFRESHED;
  // The cells, by layer id, that stroke points changed while a refresh was under way. They went onto the
  // snapshot alone; the refresh may have read them before a point changed them, or its layer may not reread
  // them at all (already loaded, or a load that began before the stroke).
  std::map<int, std::set<STROKE_POSXY, stroke_posxy_cmp>> m_cellsStrokedDuringRefresh;
  // Uploading a cell costs about half a millisecond on a software rasteriser: this leaves a frame at 30 fps
  // room for the display itself.
  std::chrono::microseconds m_refreshFrameBudget{8000};
  bool m_bWaitingForRefresh = false;  // WaitRefreshedOnly runs: no frame budget
  int m_nLastLayer = -1;
  std::mutex m_refreshMutex;  // guards the two members below; refresh threads report under it
  std::condition_variable m_refreshCond;
  unsigned long m_nRefreshReports = 0;
  std::vector<std::pair<int, int>> m_queuedNotices;

  CTempSignManagerment m_TempSignManager;
  std::map<QV_PLUGIN_ID, QV_PLUGIN_MODULE> m_mapPlugin;
};
