#pragma once
// The user's marks as document strokes: subject and background marks on the scribble layer (blur mode 1),
// blur-level marks and the blur-type presets on the level layer (blur mode 2), clearing, and undo and redo
// limited to the current mode's layer. A finished mark queues the worker's next command. Also the zoom that
// keeps the brush's on-screen size. Main thread only.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugin/BlurProcessor.h"
#include "plugin/MarkSteps.h"
#include "plugin/ScribbleInput.h"
#include "plugin/ScribbleState.h"

namespace appkit {
class Timer;
}

namespace plugin {

// The brush engine's setting indices this view sets.
enum BrushSetting { kBrushOpaque = 0, kBrushRadiusLogarithmic = 3, kBrushHardness = 4, kBrushDabsPerBasicRadius = 5 };

// The mark colours (0x00BBGGRR).
constexpr unsigned kSubjectColour = 0x0000ff;
constexpr unsigned kBackgroundColour = 0x6f3500;
// Level tools 1-6: in focus, then blur levels 1-5.
constexpr unsigned kLevelColours[6] = {0x0000ff, 0xfff6cc, 0xffcc99, 0xffa066, 0xb36333, 0x6f3500};

class ScribbleMarking : public ScribbleInput {
 public:
  // Posted (main thread) when a mark or a clear is refused because the document takes no new work: its writes
  // fail and the work it holds only in memory reached its bound. The shell tells the user.
  static constexpr const char* kMarksRefused = "scribbleMarksRefused";

  ScribbleMarking(ScribbleState& state, BlurProcessor& processor);
  ~ScribbleMarking() override;  // destroys both brushes
  ScribbleMarking(const ScribbleMarking&) = delete;
  ScribbleMarking& operator=(const ScribbleMarking&) = delete;

  // ---- ScribbleInput ----
  void mouseDown(const ScribblePointer& p) override;
  void mouseDragged(const ScribblePointer& p) override;
  void mouseUp(const ScribblePointer& p) override;
  bool beResponsingMouseEvents() const override { return stroking_; }
  void scrollWheel(float deltaY) override;

  // ---- tools ----
  void changeColor(unsigned colour) { colour_ = colour; }
  unsigned color() const { return colour_; }
  // A brush of the brush package by entry name ("pen_1.bru", "eraser_1.bru"); null or unknown: no brush.
  void changeBrush(const char* name);
  // The brushes chosen from now on are made (and so recorded in the document) only when they first paint: a
  // session taken up again writes nothing into the document it finds.
  void deferBrushUntilStroke() { deferBrush_ = true; }
  // The next blur mode chosen is the one a session taken up again starts in: its layers stay as the document
  // holds them (showing and activating them would write the document) until the user first changes the marks.
  // A new photo's mode shows its layers at once.
  void deferModeLayersUntilMarking(bool defer) {
    deferModeLayers_ = defer;
    modeLayersPending_ = false;
  }
  void changeBrushRadius(float sliderValue);
  bool hasBrush() const { return brush_ != nullptr; }
  void* brush() const { return brush_; }
  void setPaintStatus(int status) { state_.paintStatus = status; }
  void setPaintBlurLevel(int level) { state_.paintBlurLevel = level; }
  void setBlurMode(int mode);
  // Paints blur-type preset t (1-4; anything else leaves the level layer empty) and queues the levels and blur
  // 0.3 s later.
  void setBlurType(int type);
  // The preset the level layer holds as setBlurType painted it (the type whose lines all show in their
  // colours, the one with most lines when several do); 0 when none does.
  int storedBlurType() const;
  void clearScribble();
  // Undo takes back the newest step (a mark, a Clear, a blur type) when it was made in the current mode, redo
  // brings back what the last undo took; what lies between is passed over (MarkSteps). A step of the other mode
  // is left alone. Neither reaches the photo's import.
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  // A photo came in: everything the document holds now is the import's. fromDocument: a session taken up
  // again, whose marks the document kept (none when it kept none).
  void holdUndoAtImport(bool fromDocument);
  // The newest event of the document's history that marking never writes (a layer made or deleted, the
  // background, the photo): where the photo's import ends. 0 for none, -1 when the history cannot be read.
  static int importEnd(DWD_HANDLE document);
  const MarkSteps& markSteps() const { return marks_; }
  // Called after every change of what undo and redo offer (main thread).
  void setHistoryObserver(std::function<void()> observer) { historyObserver_ = std::move(observer); }

  // ---- zoom (the document's view rectangle follows; "setZoom" is posted) ----
  void changeCanvasScale(float scale);
  void onFitToView();
  void onNormalView();

  // The marker widget moved: its rectangle in window points (origin bottom left) becomes the marker rectangle
  // in photo pixels, read by the next command.
  void setMarkerRectInWindow(const ViewRect& r, float contentWidth, float contentHeight);

  // The preset lines' end points in canvas coordinates (exposed for the widget's tests).
  static constexpr const char* kZoomNotification = "setZoom";

 private:
  ViewPoint toCanvas(const ScribblePointer& p) const;
  void makeModeLayerActive();
  void showModeLayers();
  void settleModeLayers();
  void applySliderRadius();
  void drawPresetLine(float x1, float y1, float x2, float y2, unsigned colour, bool vertical);
  bool ready() const { return state_.document && state_.photoLoaded(); }
  // False (and the refusal posted) when the document takes no new work.
  bool takesNewWork() const;
  void replaceBrush(const char* name);
  void setBrushRadius(float sliderValue);
  // The document records a brush change (another brush, its size for a new zoom, pane or window) as a step of
  // its own, and any step recorded where undo stopped cuts the redo off. While marks wait to be redone, brush
  // changes are therefore held and made when the next stroke begins (which cuts the redo anyway): a view change
  // never takes the redo away, whatever else has run since the undo.
  bool brushChangesHeld() const { return marks_.anyUndone(); }
  void makeHeldBrushChanges();
  // A change that is no mark was recorded (a blur type, the layers of a mode): the marks waiting to be redone
  // are gone with the document's redo.
  void cutMarksRedo();
  // The marks' list into the document, with the action under way.
  void storeMarks();
  // What undo and redo offer may have changed.
  void historyChanged();
  // The document's event index once its redo (if any) is cut.
  int settledEventIndex();
  // Ends the stroke under way (its last point painted).
  void endStroke();
  // The document's view at this scale about its middle, the brush's size kept on screen; the layers are not
  // reloaded.
  void zoomView(float scale);
  // The layers reload for the view now; a reload waiting for the wheel to pause is not needed any more.
  void refreshLayers();
  void refreshWhenWheelPauses();
  // The newest mark's matte (and the level layer's levels) again, after undo or redo.
  void startMatte();

  ScribbleState& state_;
  BlurProcessor& processor_;
  void* brush_ = nullptr;        // the drawing brush
  void* presetBrush_ = nullptr;  // the blur-type presets' brush, made on first use
  bool deferBrush_ = false;
  bool deferModeLayers_ = false;  // the next blur mode leaves the layers as they are
  bool modeLayersPending_ = false;  // the blur mode's layers are still to be shown
  std::string pendingBrush_;  // the brush chosen while deferred; empty: none
  unsigned colour_ = 0;
  bool stroking_ = false;
  int lastX_ = 0;  // the stroke's last point, canvas coordinates
  int lastY_ = 0;
  std::chrono::steady_clock::time_point prevTime_;
  std::shared_ptr<appkit::Timer> presetTimer_;
  std::shared_ptr<appkit::Timer> refreshAfterWheel_;
  MarkSteps marks_;
  std::optional<std::string> heldBrush_;  // a brush chosen while marks wait to be redone ("" none)
  std::optional<float> heldRadius_;       // a brush size (slider value) set meanwhile
  std::function<void()> historyObserver_;
};

}  // namespace plugin
