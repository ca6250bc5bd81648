#include "plugin/ScribbleMarking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Trace.h"
#include "document/DocumentSettings.h"
#include "plugin/StoredSession.h"

namespace plugin {

namespace {

constexpr float kFirstPointInterval = 5.1f;  // a stroke's first point: long after anything before it
constexpr float kPresetPointInterval = 0.005f;
constexpr float kEndOfStrokeInterval = -1.0f;  // the brush engine's end of a stroke
constexpr double kPresetDelaySeconds = 0.3;  // the levels and blur follow a preset after this long
constexpr double kWheelPauseSeconds = 0.5;   // the layers reload this long after the last wheel step

bool isLevelTool(int tool) { return tool >= 2 && tool <= 7; }

// An undo or a redo of the marks as one change of the state shown: where the document's undo stands, what redo
// offers and the blur type reach the file together, so that a process killed in the middle comes back to the
// marks before it or after it, with their redo.
class ShownChange {
 public:
  explicit ShownChange(DWD_HANDLE document) : document_(document) { DWD_BeginShownChange(document_); }
  ~ShownChange() { DWD_EndShownChange(document_); }
  ShownChange(const ShownChange&) = delete;
  ShownChange& operator=(const ShownChange&) = delete;

 private:
  DWD_HANDLE document_;
};

// One line of a preset: end points as fractions of the photo layer's rectangle.
struct PresetLine {
  double a1, b1, a2, b2;
  unsigned colour;
  bool vertical;
};

constexpr unsigned kL1 = 0xfff6cc, kL2 = 0xffcc99, kL3 = 0xffa066, kL4 = 0xb36333, kL5 = 0x6f3500;

const std::vector<PresetLine>& presetLines(int type) {
  static const std::vector<PresetLine> none;
  static const std::vector<PresetLine> presets[4] = {
      {{1.0 / 3, 0.5, 2.0 / 3, 0.5, kL5, false}},
      {{0.2, 0.1, 0.8, 0.1, kL5, false},
       {0.2, 0.3, 0.8, 0.3, kL4, false},
       {0.2, 0.5, 0.8, 0.5, kL3, false},
       {0.2, 0.7, 0.8, 0.7, kL2, false},
       {0.2, 0.9, 0.8, 0.9, kL1, false}},
      {{0.9, 0.25, 0.9, 0.75, kL5, true},
       {0.7, 0.25, 0.7, 0.75, kL4, true},
       {0.5, 0.25, 0.5, 0.75, kL3, true},
       {0.3, 0.25, 0.3, 0.75, kL2, true},
       {0.1, 0.25, 0.1, 0.75, kL1, true},
       {0.6, 0.05, 0.8, 0.05, kL5, false},
       {0.2, 0.95, 0.4, 0.95, kL1, false}},
      {{0.9, 0.25, 0.9, 0.75, kL1, true},
       {0.7, 0.25, 0.7, 0.75, kL2, true},
       {0.5, 0.25, 0.5, 0.75, kL3, true},
       {0.3, 0.25, 0.3, 0.75, kL4, true},
       {0.1, 0.25, 0.1, 0.75, kL5, true},
       {0.2, 0.05, 0.4, 0.05, kL5, false},
       {0.6, 0.95, 0.8, 0.95, kL1, false}},
  };
  return type >= 1 && type <= 4 ? presets[type - 1] : none;
}

}  // namespace

ScribbleMarking::ScribbleMarking(ScribbleState& state, BlurProcessor& processor)
    : state_(state), processor_(processor) {}

ScribbleMarking::~ScribbleMarking() {
  if (presetTimer_) presetTimer_->invalidate();
  if (refreshAfterWheel_) refreshAfterWheel_->invalidate();
  if (state_.document) {
    if (brush_) DWD_DestroyBursh(state_.document, brush_);
    if (presetBrush_) DWD_DestroyBursh(state_.document, presetBrush_);
  }
}

ViewPoint ScribbleMarking::toCanvas(const ScribblePointer& p) const {
  return windowToCanvas({p.x, p.y}, documentView(state_.document), p.contentWidth, p.contentHeight, state_.scale);
}

void ScribbleMarking::makeModeLayerActive() {
  const int layer = state_.blurMode == 2 ? state_.levelLayer : state_.blurMode == 1 ? state_.scribbleLayer : -1;
  if (layer < 0) return;
  if (DWD_Layer_GetActive(state_.document) != layer) DWD_Layer_SetActive(state_.document, layer);
}

// ---- strokes ----

bool ScribbleMarking::takesNewWork() const {
  if (DWD_TakesNewWork(state_.document) != 0) return true;
  appkit::NotificationCenter::defaultCenter().post(kMarksRefused);
  return false;
}

void ScribbleMarking::mouseDown(const ScribblePointer& p) {
  if (!ready() || !takesNewWork()) return;
  processor_.stopCutOutImageThread();
  // Whatever the press writes into the document cuts its redo: the marks' redo goes first.
  cutMarksRedo();
  settleModeLayers();
  makeModeLayerActive();
  if (deferBrush_) {
    deferBrush_ = false;
    if (!pendingBrush_.empty()) changeBrush(std::string(pendingBrush_).c_str());
    pendingBrush_.clear();
  }
  makeHeldBrushChanges();
  // Without a brush no stroke is begun: nothing would end it.
  if (!brush_) return;
  const ViewPoint q = toCanvas(p);
  DWD_BeginOneStroke(state_.document);
  // The stroke's first event is the newest now (the document cut its redo, if any, to record it). The list
  // joins the stroke's action: it reaches the file with the stroke's events.
  const int now = DWD_GetEventIndex(state_.document);
  if (state_.blurMode == 1 || state_.blurMode == 2) {
    marks_.add({now - 1, state_.blurMode, state_.blurType, MarkSteps::Kind::Stroke}, now - 1);
    storeMarks();
    historyChanged();
  } else {
    cutMarksRedo();
  }
  lastX_ = int(q.x);
  lastY_ = int(q.y);
  DWD_StrokeTo(state_.document, brush_, colour_, lastX_, lastY_, 1.0f, kFirstPointInterval);
  appkit::traceMark("press-handed");
  prevTime_ = std::chrono::steady_clock::now();
  stroking_ = true;
  state_.userMarks = true;
}

void ScribbleMarking::mouseDragged(const ScribblePointer& p) {
  if (!stroking_ || !brush_ || !ready()) return;
  const ViewPoint q = toCanvas(p);
  const auto now = std::chrono::steady_clock::now();
  const float interval = std::chrono::duration<float>(now - prevTime_).count();
  lastX_ = int(q.x);
  lastY_ = int(q.y);
  DWD_StrokeTo(state_.document, brush_, colour_, lastX_, lastY_, 1.0f, interval);
  appkit::traceMark("motion-handed");
  prevTime_ = now;
}

void ScribbleMarking::mouseUp(const ScribblePointer&) {
  if (!stroking_) return;
  appkit::traceMark("mouse-up");
  endStroke();
  if (!state_.document) return;
  appkit::traceMark("stroke-ended");
  if (state_.blurMode == 1) {
    processor_.grabCutWithScribble();
  } else if (state_.blurMode == 2) {
    processor_.watershedSegmentation(true);
  }
}

// ---- brushes ----

void ScribbleMarking::changeBrush(const char* name) {
  if (state_.document && brushChangesHeld()) {
    heldBrush_ = name ? name : "";
    stroking_ = false;
    return;
  }
  replaceBrush(name);
}

void ScribbleMarking::makeHeldBrushChanges() {
  std::optional<std::string> brush = std::move(heldBrush_);
  std::optional<float> radius = heldRadius_;
  heldBrush_.reset();
  heldRadius_.reset();
  if (brush) replaceBrush(brush->empty() ? nullptr : brush->c_str());
  if (radius) setBrushRadius(*radius);
}

void ScribbleMarking::replaceBrush(const char* name) {
  if (!state_.document) return;
  if (deferBrush_ && !brush_) {
    pendingBrush_ = name ? name : "";
    stroking_ = false;
    return;
  }
  if (brush_) DWD_DestroyBursh(state_.document, brush_);
  brush_ = nullptr;
  stroking_ = false;  // a stroke's points belong to the brush that began it
  if (!name) return;
  brush_ = DWD_CreateBrushFromPackage(state_.document, name);
  if (!brush_) {
    std::fprintf(stderr, "background blur: the brush \"%s\" is not in the brush package; marks are off\n", name);
    return;
  }
  DWD_SetBrushParam(state_.document, brush_, kBrushHardness, 1.0f);
  DWD_SetBrushParam(state_.document, brush_, kBrushOpaque, 2.0f);
  DWD_SetBrushParam(state_.document, brush_, kBrushDabsPerBasicRadius, 1.0f);
  if (isLevelTool(state_.paintBlurLevel)) {
    DWD_SetBrushParam(state_.document, brush_, kBrushRadiusLogarithmic, state_.paintBlurLevel == 7 ? 2.5f : 1.5f);
  } else {
    applySliderRadius();
  }
}

void ScribbleMarking::changeBrushRadius(float sliderValue) {
  if (state_.document && brushChangesHeld()) {
    heldRadius_ = sliderValue;
    return;
  }
  setBrushRadius(sliderValue);
}

void ScribbleMarking::setBrushRadius(float sliderValue) {
  // The radius is e^v display pixels at every zoom; before a photo there is no scale to divide by.
  if (!state_.document || !brush_ || !(state_.scale > 0.0f)) return;
  DWD_SetBrushParam(state_.document, brush_, kBrushRadiusLogarithmic,
                    brushRadiusLogarithmic(sliderValue, state_.scale));
}

void ScribbleMarking::applySliderRadius() {
  if (state_.brushSizeSlider) changeBrushRadius(*state_.brushSizeSlider);
}

void ScribbleMarking::endStroke() {
  stroking_ = false;
  if (!state_.document) return;
  // The brush's smoothing may still hold the last point: it is painted now, as part of this stroke. Left for
  // the next stroke's first point, it would be painted in that stroke's colour, on its layer and in its undo
  // step (a background mark ending in a subject segment).
  if (brush_) DWD_StrokeTo(state_.document, brush_, colour_, lastX_, lastY_, 1.0f, kEndOfStrokeInterval);
  DWD_EndOneStroke(state_.document);
}

void ScribbleMarking::cutMarksRedo() {
  if (!marks_.anyUndone() || !state_.document) return;
  marks_.cut(DWD_GetEventIndex(state_.document));
  storeMarks();
  historyChanged();
}

void ScribbleMarking::storeMarks() {
  if (state_.document) StoredSession::storeMarks(state_.document, marks_.encode());
}

void ScribbleMarking::historyChanged() {
  // Back at the newest step, nothing is left to cut off: the brush changes held meanwhile are made now.
  if (!marks_.anyUndone()) makeHeldBrushChanges();
  // What redo offers goes with where the document's undo stands, so that a restart offers it again.
  if (state_.document) {
    StoredSession::storeUndone(state_.document, marks_.encodeUndone(DWD_GetNewestEventIndex(state_.document)));
  }
  if (historyObserver_) historyObserver_();
}

int ScribbleMarking::settledEventIndex() {
  // A redo the document still holds goes first (it would be cut by the next change's first write), so that the
  // index read is the one just below that change's first event.
  DWD_SettleShownState(state_.document);
  return DWD_GetEventIndex(state_.document);
}

// ---- modes, presets, clearing, undo ----

void ScribbleMarking::setBlurMode(int mode) {
  if (!state_.document || mode == state_.blurMode) return;
  if (mode == 1) {
    state_.paintBlurLevel = 0;
    processor_.stopCutOutImageThread();
  } else if (mode == 2) {
    state_.paintStatus = 0;
  }
  state_.blurMode = mode;
  modeLayersPending_ = deferModeLayers_;
  deferModeLayers_ = false;
  if (!modeLayersPending_) {
    cutMarksRedo();
    makeHeldBrushChanges();
    showModeLayers();
  }
  if (historyObserver_) historyObserver_();
}

void ScribbleMarking::showModeLayers() {
  DWD_HANDLE d = state_.document;
  if (state_.blurMode == 1) {
    DWD_Layer_SetVisible(d, state_.scribbleLayer, true);
    DWD_Layer_SetVisible(d, state_.levelLayer, false);
    DWD_Layer_SetActive(d, state_.scribbleLayer);
  } else if (state_.blurMode == 2) {
    DWD_Layer_SetVisible(d, state_.scribbleLayer, false);
    DWD_Layer_SetVisible(d, state_.levelLayer, true);
    DWD_Layer_SetActive(d, state_.levelLayer);
  }
  DWD_StartRefreshing(d);
}

void ScribbleMarking::settleModeLayers() {
  deferModeLayers_ = false;
  if (!modeLayersPending_) return;
  modeLayersPending_ = false;
  cutMarksRedo();
  makeHeldBrushChanges();
  showModeLayers();
}

void ScribbleMarking::setBlurType(int type) {
  if (!ready()) return;
  DWD_HANDLE d = state_.document;
  cutMarksRedo();
  settleModeLayers();
  makeHeldBrushChanges();
  processor_.stopCutOutImageThread();
  // The blur type paints the level layer anew: the level marks below no longer show. Kept with its events.
  const int now = settledEventIndex();
  const int madeIn = state_.blurMode == 1 || state_.blurMode == 2 ? state_.blurMode : -1;
  marks_.add({now, 2, type >= 1 && type <= 4 ? type : 0, MarkSteps::Kind::Wipe, madeIn}, now);
  storeMarks();
  DWD_Layer_SetVisible(d, state_.levelLayer, true);
  DWD_Layer_SetActive(d, state_.levelLayer);
  DWD_Layer_Clear(d, state_.levelLayer);
  DWD_WaitRefreshed2(d);
  if (!presetBrush_) {
    presetBrush_ = DWD_CreateBrushFromPackage(d, "pen_1.bru");
    if (presetBrush_) {
      DWD_SetBrushParam(d, presetBrush_, kBrushRadiusLogarithmic, 1.5f);
      DWD_SetBrushParam(d, presetBrush_, kBrushHardness, 1.0f);
      DWD_SetBrushParam(d, presetBrush_, kBrushOpaque, 2.0f);
      DWD_SetBrushParam(d, presetBrush_, kBrushDabsPerBasicRadius, 1.0f);
    } else {
      std::fprintf(stderr, "background blur: the brush \"pen_1.bru\" is not in the brush package; the blur type "
                           "is applied without its lines\n");
    }
  }
  int left = 0, top = 0, width = 0, height = 0;
  DWD_GetBoundRect(d, state_.imageLayer, &left, &top, &width, &height);
  for (const PresetLine& line : presetLines(type)) {
    drawPresetLine(float(left + line.a1 * width), float(top + line.b1 * height), float(left + line.a2 * width),
                   float(top + line.b2 * height), line.colour, line.vertical);
  }
  if (state_.blurMode != 2) {
    DWD_Layer_SetActive(d, state_.scribbleLayer);
    DWD_Layer_SetVisible(d, state_.levelLayer, false);
  }
  if (presetTimer_) presetTimer_->invalidate();
  presetTimer_ = appkit::Timer::schedule(kPresetDelaySeconds, false,
                                         [this](appkit::Timer&) { processor_.watershedSegmentAndBlur(); });
  state_.blurType = type;
  StoredSession::storeBlurType(d, type);
  historyChanged();
}

int ScribbleMarking::storedBlurType() const {
  if (!ready() || state_.levelLayer < 0) return 0;
  int left = 0, top = 0, width = 0, height = 0;
  if (DWD_GetBoundRect(state_.document, state_.imageLayer, &left, &top, &width, &height) != 0 || width <= 0 ||
      height <= 0)
    return 0;
  // A line shows where the pixel half way along it has the line's colour (the layer is premultiplied).
  auto shows = [&](const PresetLine& line) {
    const int x = int(left + (line.a1 + line.a2) / 2 * width);
    const int y = int(top + (line.b1 + line.b2) / 2 * height);
    unsigned char p[4] = {0, 0, 0, 0};
    if (DWD_PaintLayer_CopyToContinuousMemory(state_.document, state_.levelLayer, DW_RECT{x, y, 1, 1}, p) != 0 ||
        p[3] < 128)
      return false;
    for (int c = 0; c < 3; ++c) {
      const int want = int((line.colour >> (8 * c)) & 0xff);
      if (std::abs(p[c] * 255 / p[3] - want) > 24) return false;
    }
    return true;
  };
  int found = 0;
  size_t lines = 0;
  for (int type = 1; type <= 4; ++type) {
    const std::vector<PresetLine>& preset = presetLines(type);
    if (preset.size() > lines && std::all_of(preset.begin(), preset.end(), shows)) {
      found = type;
      lines = preset.size();
    }
  }
  return found;
}

void ScribbleMarking::drawPresetLine(float x1, float y1, float x2, float y2, unsigned colour, bool vertical) {
  if (!presetBrush_) return;
  DWD_HANDLE d = state_.document;
  DWD_BeginOneStroke(d);
  DWD_StrokeTo(d, presetBrush_, colour, int(x1), int(y1), 1.0f, kFirstPointInterval);
  if (vertical) {
    for (int y = int(y1 + 50); y <= y2; y += 50)
      DWD_StrokeTo(d, presetBrush_, colour, int(x1), y, 1.0f, kPresetPointInterval);
  } else {
    for (int x = int(x1 + 50); x <= x2; x += 50)
      DWD_StrokeTo(d, presetBrush_, colour, x, int(y1), 1.0f, kPresetPointInterval);
  }
  DWD_StrokeTo(d, presetBrush_, colour, int(x2), int(y2), 1.0f, kPresetPointInterval);
  DWD_StrokeTo(d, presetBrush_, colour, int(x2), int(y2), 1.0f, kPresetPointInterval);
  DWD_EndOneStroke(d);
}

void ScribbleMarking::clearScribble() {
  if (!ready() || !takesNewWork()) return;
  const int layer = state_.blurMode == 2 ? state_.levelLayer : state_.blurMode == 1 ? state_.scribbleLayer : -1;
  if (layer < 0) return;
  // A layer that holds nothing is left alone, and so is the redo: an undo of its clearing would change nothing.
  if (!marks_.layerHoldsSomething(state_.blurMode, DWD_GetEventIndex(state_.document))) return;
  cutMarksRedo();
  settleModeLayers();
  makeHeldBrushChanges();
  processor_.stopCutOutImageThread();
  state_.userMarks = true;
  // Cleared as one bracket of three events (begin, clear, end): a mark of its own, kept with its events.
  const int now = settledEventIndex();
  marks_.add({now, state_.blurMode, state_.blurType, MarkSteps::Kind::Clear}, now);
  storeMarks();
  if (DWD_Layer_Clear(state_.document, layer) != 0) {
    marks_.dropNewest();
    storeMarks();
  }
  historyChanged();
  if (state_.blurMode == 2) {
    processor_.dropContour();
    processor_.watershedSegmentation(true);
  } else {
    processor_.grabCutWithScribble();
  }
}

bool ScribbleMarking::canUndo() const {
  return ready() && marks_.toUndo(state_.blurMode, DWD_GetEventIndex(state_.document)) != nullptr;
}

bool ScribbleMarking::canRedo() const {
  int to = 0, blurType = 0;
  return ready() && marks_.toRedo(state_.blurMode, &to, &blurType);
}

void ScribbleMarking::undo() {
  if (!ready()) return;
  // Undo in the middle of a stroke takes back the stroke being drawn: it ends here, and the rest of the drag
  // paints nothing.
  if (stroking_) endStroke();
  DWD_HANDLE d = state_.document;
  const int start = DWD_GetEventIndex(d);
  const MarkSteps::Mark* mark = marks_.toUndo(state_.blurMode, start);
  if (!mark) return;
  const int stop = std::max(mark->before, marks_.floor());
  const int blurType = marks_.blurTypeBelow(*mark);
  processor_.stopCutOutImageThread();
  {
    const ShownChange change(d);
    // Back over the steps after the mark and the mark itself: the document undoes one step (a whole stroke, with
    // the brush changes above it) a call. Redo walks forward to where this began.
    int steps = 0;
    for (int now = start; now > stop; ++steps) {
      if (DWD_UndoStroke(d) == -1) break;
      const int after = DWD_GetEventIndex(d);
      if (after < marks_.floor()) {
        // A step of the import is never taken back.
        DWD_RedoStroke(d);
        break;
      }
      if (after >= now) break;
      now = after;
    }
    if (DWD_GetEventIndex(d) == start) return;
    marks_.undone(state_.blurMode, steps, state_.blurType, DWD_GetEventIndex(d));
    state_.blurType = blurType;
    StoredSession::storeBlurType(d, blurType);
    state_.userMarks = true;
    historyChanged();
  }
  // The undo shows once the file holds it: a process killed after that comes back to it.
  DWD_WaitFinishSaving(d);
  startMatte();
}

void ScribbleMarking::redo() {
  int steps = 0, blurType = 0;
  if (!ready() || stroking_ || !marks_.toRedo(state_.blurMode, &steps, &blurType)) return;
  DWD_HANDLE d = state_.document;
  processor_.stopCutOutImageThread();
  const int start = DWD_GetEventIndex(d);
  {
    const ShownChange change(d);
    // Forward to where the undo began. The document groups events into steps one way going back (brush changes
    // with the stroke below them) and another going forward (with the stroke above), so the walk goes by event
    // index, not by a count of steps, and comes back over what it passed: an undo always ends where one began.
    const int target = marks_.redoTarget(DWD_GetNewestEventIndex(d));
    for (int now = start; now < target;) {
      if (DWD_RedoStroke(d) == -1) break;
      const int after = DWD_GetEventIndex(d);
      if (after <= now) break;
      now = after;
    }
    for (int now = DWD_GetEventIndex(d); now > target;) {
      if (DWD_UndoStroke(d) == -1) break;
      const int after = DWD_GetEventIndex(d);
      if (after >= now) break;
      now = after;
    }
    if (DWD_GetEventIndex(d) == start) {
      // The document has nothing left to redo: neither have the marks.
      cutMarksRedo();
      return;
    }
    marks_.redone();
    state_.blurType = blurType;
    StoredSession::storeBlurType(d, state_.blurType);
    state_.userMarks = true;
    historyChanged();
  }
  // As after an undo: the redo shows once the file holds it.
  DWD_WaitFinishSaving(d);
  startMatte();
}

void ScribbleMarking::startMatte() {
  if (state_.blurMode == 2) {
    processor_.watershedSegmentation(true);
  } else if (state_.blurMode == 1) {
    processor_.grabCutWithScribble();
  }
}

int ScribbleMarking::importEnd(DWD_HANDLE document) {
  static constexpr int kMarkingEvents[] = {3, 4, 5, 7, 8, 10, 11, 34, 36, 40};
  return DWD_GetNewestEventNotOf(document, kMarkingEvents, int(std::size(kMarkingEvents)));
}

void ScribbleMarking::holdUndoAtImport(bool fromDocument) {
  marks_.reset(0);
  heldBrush_.reset();
  heldRadius_.reset();
  DWD_HANDLE d = state_.document;
  if (!d) return;
  // Taken up again, the session writes nothing: the marks the document kept, as far as they fit its history.
  // The import ends with the newest event of a kind marking never writes (a layer made or deleted, the
  // background, the photo): whatever the kept list says, undo stops there.
  if (fromDocument) {
    const int floor = importEnd(d);
    // Marks undone before the document was closed or the run killed are still in its history, ready for redo.
    const int newest = DWD_GetNewestEventIndex(d);
    const StoredSession kept = StoredSession::read(d);
    marks_ = MarkSteps::decode(kept.marks, newest, floor >= 0 ? floor : DWD_GetEventIndex(d));
    marks_.restoreUndone(kept.undone, DWD_GetEventIndex(d), newest);
  } else {
    marks_.reset(DWD_GetEventIndex(d));
    StoredSession::storeMarks(d, {});
  }
  if (historyObserver_) historyObserver_();
}

// ---- zoom ----

void ScribbleMarking::changeCanvasScale(float scale) {
  if (!(scale > 0.0f) || !ready()) return;
  zoomView(scale);
  refreshLayers();
}

void ScribbleMarking::zoomView(float scale) {
  int cw = 0, ch = 0;
  DWD_GetCanvasSize(state_.document, &cw, &ch);
  const ViewRect view = documentView(state_.document);
  const ViewPoint centre{view.left + view.width * 0.5f, view.top + view.height * 0.5f};
  moveDocumentView(state_.document, zoomedViewRect(view, centre, state_.scale, scale, float(cw), float(ch)));
  state_.scale = clampedScale(scale);
  appkit::NotificationCenter::defaultCenter().post(kZoomNotification, nullptr);
  if (!isLevelTool(state_.paintBlurLevel)) applySliderRadius();
}

void ScribbleMarking::refreshLayers() {
  if (refreshAfterWheel_) refreshAfterWheel_->invalidate();
  refreshAfterWheel_.reset();
  if (state_.document) DWD_StartRefreshing(state_.document);
}

void ScribbleMarking::refreshWhenWheelPauses() {
  if (refreshAfterWheel_) refreshAfterWheel_->invalidate();
  refreshAfterWheel_ = appkit::Timer::schedule(kWheelPauseSeconds, false, [this](appkit::Timer&) {
    refreshAfterWheel_.reset();
    // The refresh's first frame draws the whole view: a stroke under way would wait for it. The document
    // reloads the layers of a moved view itself when the stroke ends.
    if (!stroking_) refreshLayers();
  });
}

void ScribbleMarking::onFitToView() {
  if (!ready()) return;
  const float s = fitScale(state_.imageWidth, state_.imageHeight, state_.viewWidth, state_.viewHeight);
  if (!(s > 0.0f)) return;
  state_.scale = s;
  int cw = 0, ch = 0;
  DWD_GetCanvasSize(state_.document, &cw, &ch);
  const ViewRect r = fittedViewRect(s, float(cw), float(ch));
  // The photo comes to the middle of its pane also when the pane is not the one it was imported for.
  int left = 0, top = 0, width = 0, height = 0;
  DWD_GetBoundRect(state_.document, state_.imageLayer, &left, &top, &width, &height);
  const ViewPoint shift = fitShift({left + state_.imageWidth * 0.5f, top + state_.imageHeight * 0.5f},
                                   {state_.viewCentreOffsetX, state_.viewCentreOffsetY}, s);
  moveDocumentView(state_.document, {r.left + shift.x, r.top + shift.y, r.width, r.height});
  refreshLayers();
  appkit::NotificationCenter::defaultCenter().post(kZoomNotification, nullptr);
  if (!isLevelTool(state_.paintBlurLevel)) applySliderRadius();
}

void ScribbleMarking::onNormalView() {
  if (!ready()) return;
  onFitToView();
  changeCanvasScale(1.0f);
  appkit::NotificationCenter::defaultCenter().post(kZoomNotification, nullptr);
}

void ScribbleMarking::scrollWheel(float deltaY) {
  if (!ready()) return;
  const float s = wheelScale(state_.scale, deltaY, state_.minScale);
  if (!(s > 0.0f)) return;
  // Every step shows the photo at its new scale from the picture on screen; the layers reload once, when
  // the steps pause: a refresh for each step cost its whole-view clears and a whole frame each time.
  zoomView(s);
  refreshWhenWheelPauses();
}

void ScribbleMarking::setMarkerRectInWindow(const ViewRect& r, float contentWidth, float contentHeight) {
  if (!ready() || !(state_.scale > 0.0f)) return;
  // The marker's top-left corner (its origin is the bottom left, y growing upwards).
  const ViewPoint corner = toCanvas({r.left, r.top + r.height - 1.0f, contentWidth, contentHeight});
  int left = 0, top = 0, width = 0, height = 0;
  DWD_GetBoundRect(state_.document, state_.imageLayer, &left, &top, &width, &height);
  state_.markerInImage = {std::trunc(corner.x - left), std::trunc(corner.y - top), std::trunc(r.width / state_.scale),
                          std::trunc(r.height / state_.scale)};
  state_.userMarks = true;
  StoredSession::storeMarker(state_.document, state_.markerInImage);
}

}  // namespace plugin
