#pragma once
// The engine layer that hosts the working paint document and shows it: it owns the document and brush
// handles, keeps the working copy in the Caches folder, draws the canvas every frame, carries the plug-in's
// module record to every document it opens, and turns undo, redo, zoom, panning and files into document calls.

#include <memory>
#include <string>
#include <vector>

#include "document/DocumentInterface.h"
#include "editor/DrawViewInterface.h"
#include "engine/scene/CCLayer.h"

namespace appkit {
class Timer;
}

namespace stage2d {
class CCSprite;
}

namespace plugin {
struct MarkHistory;
}

namespace appkit {
class Timer;
}

namespace app {

struct WorkingCopyRecord;

// What a document open did not manage, for the caller to tell the user.
struct OpenResult {
  bool ok = false;
  std::string error;
};

// How the first document of a run treats a working copy left behind.
enum class WorkingCopyStart {
  Fresh,    // the last run ended in order: the copy holds nothing unsaved and is replaced by a new document
  Recover,  // the last run did not end in order: the copy is opened when it passes the open checks
};

// The editor's tools; the tool panel selects them through the main view.
typedef enum {
  kDauberyStateSelection = 0,
  kDauberyStateLayerPos = 1,
  kDauberyStateTransform = 2,
  kDauberyStateDraw = 3,
  kDauberyStateEraser = 4,
  kDauberyStateText = 5,
  kDauberyStateCanvasZoom = 6,
  kDauberyStateLayerZoom = 7,
  kDauberyStatePickColor = 8,
  kDauberyStateImage = 9,
} tagDauberyState;

// What the drawing view asks of the view that holds it (the main view): the picked colour, the tool
// panel's buttons and the text caret. A parent that is none of this is not asked.
class DrawViewParent {
 public:
  virtual ~DrawViewParent() = default;
  virtual void setColor(int r, int g, int b) = 0;
  virtual int toolBrush() = 0;
  virtual int toolText() = 0;
  virtual void addFocusOnCanvas(stage2d::CCPoint p) = 0;
  virtual void removeFocusOnCanvas() = 0;
  virtual stage2d::CCSprite* textCaret() const = 0;
};

class DrawView : public stage2d::CCLayer, public DrawViewInterface {
 public:
  // The GL context lock of the view the document draws into; taken around every document call that may draw.
  struct ContextGuard {
    void (*lock)(void*) = nullptr;
    void (*unlock)(void*) = nullptr;
    void* context = nullptr;
  };

  // Opens the working document (a new one, or the one left behind for Recover). Not autoreleased; null
  // when the layer cannot be made or no document opens.
  static DrawView* create(const ContextGuard& guard, WorkingCopyStart start = WorkingCopyStart::Fresh);
  ~DrawView() override;

  bool init() override;
  void draw() override;

  // ---- the document ----
  DWD_HANDLE document() const { return m_hDocument; }
  void* brush() const { return m_pBrush; }
  // Closes the plug-in (when registered), the brush, the document and the brush engine, in this order.
  void releaseData();
  // True when the working copy left behind by an unclean end was damaged and put aside under this name.
  const std::string& damagedCopyPath() const { return m_damagedCopyPath; }
  // Damaged copies are put aside as "<working copy>.damaged-<time>"; the newest this many are kept.
  static constexpr int kDamagedCopiesKept = 3;
  // Why the last create gave no view, in the user's words (empty when it gave one). Main thread.
  static const std::string& lastCreateFailure();
  // What the last opening of the working copy had to tell the user (unsaved work of another document found
  // and kept aside, and where), handed out once; empty when nothing.
  std::string takeOpenNotice(std::string* headline = nullptr);
  // Keeps in the record beside the working copy what of the work the copy has not taken (DWD_GetUnwrittenKind;
  // 0 once it has taken it all): the start after a session that ended before then says what it lost.
  void recordUnwritten(int kind);
  // Posted on the main thread (AppKit bus) when the document's writes fail, again at each retry that fails,
  // and once when they go through again.
  static constexpr const char* kWritesFailed = "documentWritesFailed";
  static constexpr const char* kWritesResumed = "documentWritesResumed";

  // ---- plug-in hosting: the module is kept and registered with every document this view opens ----
  int registPlugin(const QV_PLUGIN_MODULE* module, void* parentWindow);
  int runPlugin(QV_PLUGIN_ID id);
  // Stops the running plug-in's work and waits until its running step has given up (the program is ending);
  // it stays registered until the document closes.
  void stopPlugin();
  bool isPluginRegistered() const { return m_pluginRegistered; }

  // ---- undo, refresh, view ----
  // One step of the document back or forth. While the plug-in holds a photo the step is the plug-in's mark
  // undo or redo, the same as its own: the menu's undo never takes away the photo or the marks' layers.
  void onUndo();
  void onRedo();
  // Whether onUndo and onRedo have a step to take (the document's own steps count as one while no plug-in
  // holds a photo).
  bool canUndo() const;
  bool canRedo() const;
  void startRefreshing(float dt = 0);
  void getPos(int* left, int* top, int* width, int* height) override;
  void getBoundsRect(int* left, int* top, int* width, int* height);
  void zoom(stage2d::CCObject* value);
  void onZoomIn();
  void onZoomOut();
  void canvasZoomLeft();
  void canvasZoomRight();
  void canvasZoomUp();
  void canvasZoomDown();
  void rightMouseDown(stage2d::CCObject* touches);
  void rightMouseMove(stage2d::CCObject* touches);
  void rightMouseUp(stage2d::CCObject* touches);
  void pushPressure(stage2d::CCObject* pressure);
  const std::vector<float>& pressures() const { return m_pressures; }

  // ---- files ----
  // Opens a copy of the document at path in place of the working document. The file is copied aside and
  // opened there first: a file that is no sound document leaves the current document as it is.
  OpenResult openImage(const char* path);
  // Whether the file at path would open as a document (checked on a copy, as openImage does), without
  // touching the working document.
  OpenResult checkDocument(const char* path);
  // Opens a copy of a replayed document at path in place of the working document and shows rect of it.
  OpenResult playEdit(const char* path, const DW_RECT* rect);
  // Adds the picture as an image layer above the active layer, centred on the view.
  OpenResult importImage(const char* path, bool fromBundle);
  void newImage();

  // ---- need-save flag and paths ----
  // True when the document differs from what was opened or last saved: a change the view made itself, a change
  // of what the document holds (the plug-in's scribbles and choices), or another step shown by undo or redo. An
  // undo and a redo back to the step saved are no change.
  bool doesNeedSave() const;
  void setNeedSave(bool need);
  // A document just opened holds nothing to save: once the writes of its opening have reached the file, the
  // file as it is now counts as saved.
  void markOpenedUnchanged();
  const char* getTempFilePath() const { return m_workingCopyPath.c_str(); }
  const char* getSaveFilePath() const { return m_savePath.c_str(); }
  // The path a Save writes to; the work now carries that document's name.
  void setSaveFilePath(const char* path);
  // The work was just saved to path: it holds nothing unsaved and carries that document's name, in one write
  // of the record, so that no crash finds the saved state under the old names.
  void markSavedTo(const std::string& path);
  // The document file the work carries the name of (saved to or opened from); empty for new work. A start
  // after a quit or a crash gets it back with the work.
  const std::string& documentPath() const { return m_documentPath; }
  void setDocumentPath(const std::string& path);
  // The work no longer is the document it carried the name of (another photo replaced its photo): it carries
  // no name and no save path, so the next Save asks where to go instead of writing over that document.
  void forgetDocumentName();
  const std::string& replayEditPath() const { return m_replayEditPath; }

  // ---- the canvas background (DrawViewBackground.cpp) ----
  void setBackgroundImage(const char* name, bool fromBundle, bool tile) override;
  float getBackgroundRatio() override;
  void setBackgroundRatio(float ratio, bool record) override;

  // ---- brushes, the tool state and the touch tools (DrawViewTools.cpp) ----
  void setBrush(const char* name) override;
  void setBrushProperty(int setting, float value) override;
  // The value of brush setting 5, kept here rather than in the brush.
  float brushProperty5() const { return m_brushProperty5; }
  void setDauberyState(tagDauberyState state);
  tagDauberyState getDauberyState() const { return m_state; }
  void ccTouchesBegan(stage2d::CCSet* touches, stage2d::CCEvent* event) override;
  void ccTouchesMoved(stage2d::CCSet* touches, stage2d::CCEvent* event) override;
  void ccTouchesEnded(stage2d::CCSet* touches, stage2d::CCEvent* event) override;
  void ccTouchesCancelled(stage2d::CCSet* touches, stage2d::CCEvent* event) override;
  // The layer move, or the transform controller while it is shown.
  void movingWithTouchBegan(stage2d::CCSet* touches);
  void movingWithTouchMoved(stage2d::CCSet* touches);
  void movingWithTouchEnded(stage2d::CCSet* touches);
  void pickColorWithTouchBegan(stage2d::CCSet* touches);
  void pickColorWithTouchMoved(stage2d::CCSet* touches);
  void pickColorWithTouchEnded(stage2d::CCSet* touches);
  // After every change of the active layer the view makes: the tool's bars follow the new layer.
  void cbLayerswitched();
  // Kept for the main view's layer-zoom forwarders; they have no effect.
  void layerZoomLeft() {}
  void layerZoomRight() {}
  void layerZoomUp() {}
  void layerZoomDown() {}
  void onPickColor();

  // ---- the layer list and layer operations (DrawViewLayers.cpp) ----
  stage2d::CCSize cellSizeForTable(stage2d::extension::CCTableView* table) override;
  stage2d::extension::CCTableViewCell* tableCellAtIndex(stage2d::extension::CCTableView* table,
                                                        unsigned int idx) override;
  unsigned int numberOfCellsInTableView(stage2d::extension::CCTableView* table) override;
  void tableCellTouched(stage2d::extension::CCTableView* table, stage2d::extension::CCTableViewCell* cell) override;
  void tableCellMoved(int from, int to) override;
  void scrollViewDidScroll(stage2d::extension::CCScrollView* view) override;
  void scrollViewDidZoom(stage2d::extension::CCScrollView* view) override;
  int getLayerCount() override;
  void addLayer() override;
  void deleteLayer() override;
  void LayerPos_EnableAutoSlectLayer(bool on) override;
  void LayerPos_SetAlpha(int alpha, bool record) override;
  int LayerPos_GetAlpha() override;
  void setTableViewCellSize(const stage2d::CCSize& size) { m_tableCellSize = size; }
  int getActiveLayerOrder();
  // Adds a text layer above the active layer (the text tool's new text).
  void addLayer2();
  // Empties a text layer, clears a paint layer; image and selection layers keep their pixels.
  void clearLayer();
  void LayerPos_refreshBarInfo(int layerId);
  bool isAutoSelectLayer() const { return m_bAutoSelectLayer; }
  void setLayerPreviewOffset(int x, int y);
  void setLayerOffset(int x, int y);
  // The visibility button of a row (touch up inside).
  void onLayerVisible(stage2d::CCObject* sender, unsigned int event);

  // ---- the transform controller (DrawViewTransform.cpp) ----
  void Transform_Rotate(float degrees, bool commit) override;
  void Transform_Apply() override;
  void Transform_EnableShowController(bool show) override;
  // Moves the frame by (dx, dy) at the zoom the document opened with; the preview's result, 0 while hidden
  // and -1 when the moved frame gives no usable map.
  int Transform_Translate(float dx, float dy, bool commit);
  // The user's answer to the apply-or-cancel question.
  void applyTransform(bool apply);
  // The handle under p (node space): 2i corner i, 2i + 1 the midpoint of the edge from corner i; -1 none.
  int WhichControlPointSelected(const stage2d::CCPoint& p);
  // The Transform tool's touches in node space while the frame is shown.
  void Transform_TouchBegan(const stage2d::CCPoint& p);
  void Transform_TouchMoved(const stage2d::CCPoint& p);
  void Transform_TouchEnded(const stage2d::CCPoint& p);
  bool isTransformControllerShown() const { return m_bShowController; }
  bool isTransformPending() const { return m_bTransformPending; }
  int transformSelectedHandle() const { return m_nSelectedControlPoint; }
  float transformPendingRotation() const { return m_transformRotation; }
  // The frame's four corners and centre in document coordinates.
  const qvpoint* transformControllerPoints() const { return m_transformPoints; }

  // ---- text layers (DrawViewText.cpp) ----
  DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int id) override;
  void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool record) override;
  void setLayerText(stage2d::CCString* text) override;
  void editBoxLostFocus() override;
  // Handler of "notificationTextFontChanged": {"fontName": CCString, "fontSize": CCFloat}.
  void setLayerTextFont(stage2d::CCObject* font);
  void setLayerTextShowBezier(bool show);
  void textWithTouchBegan(stage2d::CCSet* touches);
  void textWithTouchMoved(stage2d::CCSet* touches);
  void textWithTouchEnded(stage2d::CCSet* touches);
  // The text bar, panels and path panel describe this text layer.
  void getAndSetTextUIInfo(int layerId);
  // The path panel alone describes this text layer.
  void getAndSetTextBPathUI(int layerId);
  void setTextBarInitialDrawingFormat();

  // ---- image filters on the active layer (DrawViewFilters.cpp) ----
  void layerChangeFilter(const std::string& name) override;
  int layerSetFilterParam(int p, VARIABLE_VALUE value, bool record) override;
  // Describes the active layer's last filter to the image-filters bar ("index" -1 when it has none).
  void refreshImageFiltersBar();
  // Posts the parameters of the named filter at index filter of the active layer; a name the catalogue
  // lacks posts "index" -1 only.
  void layerGetFilterParam(const std::string& name, int filter);
  int currentFilterIndex() const { return m_currentFilterIndex; }

  void setCurrentColor(int r, int g, int b);
  int currentColor() const { return m_currentColor; }
  const std::string& backgroundName() const { return m_backgroundName; }

 private:
  DrawView(const ContextGuard& guard, WorkingCopyStart start);
  // Opens whatever lies at the working-copy path (a new empty document when nothing does); false when the
  // document cannot be opened (m_openNoRoom tells when for want of room on the disk).
  bool openWorkingCopy();
  // What the user is told when the working copy cannot be opened for want of room; it stays as it was.
  std::string noRoomMessage() const;
  // Copies the file at path to aside and checks the copy: a sound SQLite file that the canvas opens. The copy
  // is left at aside when it passes, removed when it fails.
  OpenResult copyAsideAndCheck(const char* path, const std::string& aside);
  // Renames a damaged working copy left behind (and its journal) so that the user can still reach it. False
  // when it could not be moved: it is then left where it is, untouched.
  bool putWorkingCopyAside(const char* why);
  // Takes up the working copy left by the last run; false when it does not open.
  bool recoverWorkingCopy();
  // The open notice for a last session that ended with work its working copy had not taken (the record's kind).
  void tellLostWork(int kind);
  // The working copy left by the last run lacks work that went only into the record's newer document (saved there
  // while the copy's disk was full): that document is opened in its place, as saved. When it cannot be, the copy
  // stays, unnamed and unsaved, and the open notice says where the newest work is. False when no document is open.
  bool takeUpNewerDocument(WorkingCopyRecord record);
  // Records beside the working copy whether it holds unsaved work and whose document it is (identity: the
  // copy's, when its document is closed already; newerDocument: see WorkingCopyRecord).
  void writeRecord() const;
  void writeRecord(const std::string& identity, const std::string& newerDocument = std::string()) const;
  // Before the working copy is replaced: a record naming no document and no saved state, so that a crash
  // before the new copy is recorded brings its work back unnamed and unsaved, never under the old names.
  void forgetRecord();
  // The working copy's change counter and size now (through the open document when there is one).
  void currentStamp(long long stamp[2]) const;
  void afterOpen();
  void announceBackground(bool always);
  void refreshLayerCache();
  // Every move and scale of the document's view passes here: the plug-in's views over the canvas follow it.
  void applyViewRect(double left, double top, double width, double height);
  // The running plug-in's marks, when it holds a photo.
  bool pluginMarks(plugin::MarkHistory* history) const;
  void afterUndoOrRedo();
  // The document's view rectangle into m_viewRect.
  void storeViewRect();
  // The layers reload for the view half a second after the last of a burst of steps.
  void refreshWhenStepsPause();
  // The document's display textures made as large as a view of vw x vh needs (see CanvasDisplaySize.h); true
  // when they were made anew.
  bool fitDisplayToView(float vw, float vh);
  // Hands the memory of the old size that the GL driver and the allocator keep back to the system once the view
  // has settled after a change of size.
  void releaseMemorySoon();
  // While the document refreshes, the view shows the picture taken at the refresh's start, unchanged until the
  // refresh completes: the cells that arrive go into textures that are not shown yet. They are taken between
  // frames, a period apart, and no frame is drawn for them (each would draw the whole view again for nothing:
  // over 100 ms on a large screen, time the refresh threads need too). The refresh's end asks for the frame.
  void continueRefreshLater();
  void continueRefreshBetweenFrames();
  // Takes what the refresh delivered into the document's textures; true while the refresh goes on (the next
  // turn is then armed).
  bool takeRefreshedCells();
  // The display textures' size: the view shows one of their pixels per view unit.
  float displayWidth() const;
  float displayHeight() const;
  void dragCanvas(stage2d::CCObject* touches, int phase);
  DrawViewParent* parentView() const;
  // Hands a touch phase (0 began, 1 moved, 2 ended) to the current tool's handler.
  void routeTouches(stage2d::CCSet* touches, int phase);
  // The layer move of the layer-position tool.
  void moveLayer(stage2d::CCSet* touches, int phase);
  void pickColor(stage2d::CCSet* touches);
  // Makes the topmost paint layer active when a text layer is (the drawing tools paint on paint layers).
  void leaveTextLayer();

  ContextGuard m_guard;
  WorkingCopyStart m_start;
  DWD_HANDLE m_hDocument = nullptr;
  void* m_pBrush = nullptr;
  bool m_bNeedSave = false;
  int m_initialViewWidth = 2048;
  int m_initialViewHeight = 2048;
  // The largest display size GL allows (read once the document is open) and a size GL refused, not asked again.
  int m_largestDisplay[2] = {0, 0};
  std::shared_ptr<appkit::Timer> m_refreshPoll;
  // The refresh that follows a burst of pan or zoom steps (see refreshWhenStepsPause).
  std::shared_ptr<appkit::Timer> m_refreshAfterSteps;
  int m_refusedDisplay[2] = {0, 0};
  std::shared_ptr<appkit::Timer> m_trimTimer;
  // Frames drawn, and their count when the memory release last looked: it waits for a view at rest.
  unsigned long m_framesDrawn = 0, m_framesAtLook = 0;
  float m_viewRect[4] = {0, 0, 0, 0};  // left, top, width, height
  stage2d::CCPoint m_touchPoint;
  stage2d::CCPoint m_dragStart;
  bool m_dragging = false;
  int m_layerCount = 0;
  int m_activeLayerOrder = 0;
  int m_activeLayerId = -1;
  int m_currentColor = 0;
  tagDauberyState m_state = kDauberyStateDraw;
  float m_brushProperty5 = 0.5f;
  bool m_bLayerMoving = false;
  stage2d::CCPoint m_moveStart;
  bool m_bAutoSelectLayer = false;
  stage2d::CCSize m_tableCellSize;
  // The transform controller's state that the tools read.
  bool m_bShowController = false;
  bool m_bTransformPending = false;
  int m_nSelectedControlPoint = -1;
  std::vector<float> m_pressures;
  std::string m_workingCopyPath;
  std::string m_replayEditPath;
  std::string m_savePath;
  std::string m_documentPath;
  std::string m_backgroundName;
  std::string m_damagedCopyPath;
  bool m_openNoRoom = false;
  std::string m_openError;
  // The working copy left behind passed the document check (it is sound, whatever kept it from opening).
  bool m_copyPassedCheck = false;
  // The working copy's change counter and size when it last held no unsaved change.
  long long m_savedStamp[2] = {0, 0};
  std::string m_openNotice;
  std::string m_openHeadline;  // empty: the notice is about unsaved work that could not be added
  int m_unwrittenRecorded = 0;
  // The document's event index then, and how much of its content its writes had changed (DWD_GetContentChanges).
  int m_savedEventIndex = -1;
  long long m_savedContent = -1;

  // The plug-in module record handed to every document, and the window its views belong to.
  QV_PLUGIN_MODULE m_pluginModule{};
  bool m_hasPluginModule = false;
  void* m_pluginParentWindow = nullptr;
  bool m_pluginRegistered = false;
  QV_PLUGIN_ID m_pluginId = -1;
  bool m_pluginRunning = false;

  // ---- the transform controller (DrawViewTransform.cpp) ----
  // Shows points (corners and centre) as the frame with handle highlighted.
  void showTransformFrame(const qvpoint* points, int handle);
  // Previews the map from the saved frame to corners on the active layer; false (and nothing previewed)
  // when the map is unusable.
  bool previewTransformTo(const qvpoint* corners, int* result = nullptr);
  qvpoint m_transformPoints[5] = {};  // corners 0..3 and the centre, document coordinates
  qvpoint m_transformSaved[5] = {};   // the frame when it was last shown: the "from" of every map
  // (the shown flag, the pending flag and the selected handle are above, with the tools' state)
  float m_transformRotation = 0;  // degrees previewed but not folded into the frame
  stage2d::CCPoint m_transformDragStart;
  float m_transformDragScale[2] = {1, 1};  // document units per view unit, read when the drag starts

  // ---- text layers (DrawViewText.cpp) ----
  bool textCaretShown() const;
  // The touch in top-down view units (y from the top of the visible area) and in node space; false without one.
  bool textTouchPoint(stage2d::CCSet* touches, stage2d::CCPoint* topDown, stage2d::CCPoint* node);
  bool m_bTextDragging = false;   // from a Text tool touch's start to its end
  bool m_bTextDragMoved = false;  // the drag moved the active text layer's path

  // ---- image filters (DrawViewFilters.cpp) ----
  int m_currentFilterIndex = -1;  // the filter of the active layer the bar edits
};

}  // namespace app
