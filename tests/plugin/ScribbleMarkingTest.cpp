// Marks through the scribble widget's handlers on a real document: strokes land on the current mode's layer
// and queue the mode's command; without a brush nothing is painted or queued; the whole subject chain on a
// synthetic photo hands over a matte that covers the subject.

#include <algorithm>
#include <cmath>
#include <functional>

#include "document/DocumentHandle.h"
#include "document/PaintCanvas.h"
#include "kits/imageio/ImageEncoder.h"
#include "plugin/ScribbleMarking.h"
#include "PluginDocumentFixture.h"

namespace {

using plugintest::PluginDocumentTest;
using plugintest::serveFor;
using plugintest::serveUntil;

class ScribbleMarkingTest : public PluginDocumentTest {
 protected:
  // The stroke points recorded: with an interval (the user's), or the brush's ends of strokes.
  int Points(bool ends = false) {
    EXPECT_EQ(1, DWD_WaitFinishSaving(h));
    doctest::RawDb raw(path);
    return int(raw.Int(std::string("SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = 5 AND Para6 ") +
                       (ends ? "< 0" : ">= 0")));
  }
  // Whether the stroke across (-20..20, 10) shows on the scribble layer, once the canvas has caught up.
  bool StrokeShown() {
    DWD_WaitRefreshed2(h);
    return LayerPixel(session->state().scribbleLayer, 0, 10)[3] != 0;
  }
};

// A photo with a bright disc (the subject, off-centre so that a flipped row order shows) on a dark textured
// background.
struct DiscPhoto {
  // Inside the default marker rectangle (the middle two thirds), which bounds the segmentation.
  static constexpr int w = 200, h = 150, cx = 100, cy = 68, radius = 40;
  static bool inside(int x, int y) { return std::hypot(x - cx, y - cy) <= radius; }
  static std::vector<uint8_t> pixels() {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        const bool in = inside(x, y);
        p[0] = in ? 235 : uint8_t(20 + (x * 7 + y * 3) % 30);
        p[1] = in ? 200 : uint8_t(60 + (x * 5) % 25);
        p[2] = in ? 40 : uint8_t(90 + (y * 11) % 30);
        p[3] = 255;
      }
    return rgba;
  }
};

// The disc photo imported and settled, blur mode 1, the subject colour and the pen.
class SubjectMarkingTest : public ScribbleMarkingTest {
 protected:
  void DiscInSubjectMode() {
    StartSession();
    ASSERT_EQ(0, ImportAndSettle(WritePhoto("disc.png", DiscPhoto::w, DiscPhoto::h, DiscPhoto::pixels(),
                                            imageio::EncodeFormat::Png)));
    session->marking().setBlurMode(1);
    session->marking().changeColor(plugin::kSubjectColour);
    session->marking().changeBrush("pen_1.bru");
  }
};

TEST_F(SubjectMarkingTest, APressTwoDragsAndAReleaseAreOneStrokeOnTheModesLayerThatQueuesTheModesCommand) {
  ASSERT_NO_FATAL_FAILURE(DiscInSubjectMode());
  plugin::ScribbleMarking& marking = session->marking();
  const plugin::ScribbleState& s = session->state();
  ASSERT_TRUE(marking.hasBrush());

  // Mode 1: the scribble layer, red 255, the OneCut segmentation (5). Three points, the brush's end of the
  // stroke (a negative interval, so that no point is left for the next stroke) and one end of the stroke.
  int points = Points(), ends = EventCount(EVENT_END_STROKE), endPoints = Points(true);
  log.clear();
  plugin::ScribbleInput& input = session->input();
  input.mouseDown(At(-20, 0));
  EXPECT_TRUE(input.beResponsingMouseEvents());
  input.mouseDragged(At(0, 0));
  input.mouseDragged(At(20, 0));
  input.mouseUp(At(20, 0));
  EXPECT_FALSE(input.beResponsingMouseEvents());
  EXPECT_EQ(points + 3, Points());
  EXPECT_EQ(endPoints + 1, Points(true));
  EXPECT_EQ(ends + 1, EventCount(EVENT_END_STROKE));
  EXPECT_EQ(s.scribbleLayer, DWD_Layer_GetActive(h));
  EXPECT_EQ(255, LayerPixel(s.scribbleLayer, 0, 0)[0]);
  ASSERT_TRUE(serveUntil([&] { return !log.started().empty(); }));
  EXPECT_EQ(5, log.started().front());

  // Mode 2: the level layer and the low-resolution levels (8).
  marking.setBlurMode(2);
  marking.setPaintBlurLevel(6);
  marking.changeColor(plugin::kLevelColours[5]);
  marking.changeBrush("pen_1.bru");
  serveUntil([&] { return session->processor().isEndThreadStatus(); });
  log.clear();
  Stroke({{-30, 30}, {0, 30}, {30, 30}});
  EXPECT_EQ(s.levelLayer, DWD_Layer_GetActive(h));
  EXPECT_EQ(0, LayerPixel(s.levelLayer, 0, 30)[0]);
  EXPECT_NE(0, LayerPixel(s.levelLayer, 0, 30)[3]);
  ASSERT_TRUE(serveUntil([&] { return !log.started().empty(); }));
  EXPECT_EQ(8, log.started().front());

  // No brush: no stroke is begun, nothing is painted or queued, and no stroke is left open.
  marking.changeBrush(nullptr);
  serveUntil([&] { return session->processor().isEndThreadStatus(); });
  log.clear();
  points = Points();
  const int begins = EventCount(EVENT_BEGIN_STROKE);
  Stroke({{-30, -30}, {0, -30}, {30, -30}});
  EXPECT_FALSE(input.beResponsingMouseEvents());
  serveFor(std::chrono::milliseconds(100));
  EXPECT_EQ(points, Points());
  EXPECT_EQ(begins, EventCount(EVENT_BEGIN_STROKE));
  EXPECT_EQ(0, LayerPixel(s.levelLayer, 0, -30)[3]);
  EXPECT_TRUE(log.started().empty());
}

TEST_F(ScribbleMarkingTest, BeforeAPhotoAndWithAnUnknownBrushNothingIsPainted) {
  StartSession();
  plugin::ScribbleMarking& marking = session->marking();
  marking.changeBrush("no-such-brush.bru");
  EXPECT_FALSE(marking.hasBrush());
  marking.changeBrush("pen_1.bru");
  const int points = EventCount(EVENT_STROKE_POINT);
  Stroke({{0, 0}, {10, 0}});  // no photo yet: the scale is 0 and there is no layer to paint on
  marking.setBlurType(2);
  marking.clearScribble();
  marking.changeCanvasScale(2.0f);
  serveFor(std::chrono::milliseconds(50));
  EXPECT_EQ(points, EventCount(EVENT_STROKE_POINT));
  EXPECT_TRUE(log.started().empty());
}

TEST_F(ScribbleMarkingTest, ZoomingKeepsTheViewCentreAndTheBrushKeepsItsScreenSize) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WritePhoto("disc.png", DiscPhoto::w, DiscPhoto::h, DiscPhoto::pixels(),
                                          imageio::EncodeFormat::Png)));
  plugin::ScribbleMarking& marking = session->marking();
  session->state().brushSizeSlider = 2.0f;
  marking.setBlurMode(1);
  marking.changeBrush("pen_1.bru");
  ASSERT_EQ(0, DWD_MoivingToPos(h, -400, -300, 800, 600));
  session->state().scale = 1.0f;
  marking.changeCanvasScale(2.0f);
  int l = 0, t = 0, w = 0, hh = 0;
  DWD_GetPos(h, &l, &t, &w, &hh);
  EXPECT_EQ(std::vector<int>({-200, -150, 400, 300}), std::vector<int>({l, t, w, hh}));
  EXPECT_FLOAT_EQ(2.0f, session->state().scale);
  // e^2 display pixels at scale 2.
  EXPECT_NEAR(2.0 - std::log(2.0), DWD_GetBrushParam(h, marking.brush(), plugin::kBrushRadiusLogarithmic), 1e-5);
  marking.changeCanvasScale(100.0f);
  EXPECT_FLOAT_EQ(plugin::kMaxScale, session->state().scale);
}

TEST_F(SubjectMarkingTest, UndoAndRedoActOnlyOnTheModesLayerAndClearingEmptiesIt) {
  ASSERT_NO_FATAL_FAILURE(DiscInSubjectMode());
  plugin::ScribbleMarking& marking = session->marking();
  const plugin::ScribbleState& s = session->state();
  log.clear();
  Stroke({{-20, 10}, {0, 10}, {20, 10}});
  // The first command of the chain that followed, once the chain has run to its end (7).
  auto settle = [&] {
    serveUntil([&] { return log.hasEnded(7) && session->processor().isEndThreadStatus(); });
    const std::vector<int> started = log.started();
    log.clear();
    return started.empty() ? -1 : started.front();
  };
  EXPECT_EQ(5, settle());
  ASSERT_TRUE(StrokeShown());

  marking.undo();
  EXPECT_FALSE(StrokeShown());
  EXPECT_EQ(5, settle());
  marking.redo();
  EXPECT_TRUE(StrokeShown());
  EXPECT_EQ(5, settle());

  // Steps that are no mark (another layer made active, a stroke on it) are passed over: the undo takes them back
  // with the mark below them and starts a new matte, and the redo of that newest mark brings them back too.
  DWD_Layer_SetActive(h, s.levelLayer);
  void* pen = DWD_CreateBrushFromPackage(h, "pen_1.bru");
  DWD_BeginOneStroke(h);
  DWD_StrokeTo(h, pen, plugin::kBackgroundColour, -10, 40, 1.0f, 5.1f);
  DWD_StrokeTo(h, pen, plugin::kBackgroundColour, 10, 40, 1.0f, 0.01f);
  DWD_EndOneStroke(h);
  DWD_DestroyBursh(h, pen);
  ASSERT_TRUE(marking.canUndo());
  marking.undo();
  DWD_WaitRefreshed2(h);
  EXPECT_EQ(0, LayerPixel(s.levelLayer, 0, 40)[3]);
  EXPECT_FALSE(StrokeShown());
  EXPECT_EQ(s.scribbleLayer, DWD_Layer_GetActive(h));
  EXPECT_FALSE(marking.canUndo());
  EXPECT_EQ(5, settle());
  marking.redo();
  EXPECT_TRUE(StrokeShown());
  EXPECT_NE(0, LayerPixel(s.levelLayer, 0, 40)[3]);
  EXPECT_FALSE(marking.canRedo());
  EXPECT_EQ(5, settle());

  DWD_Layer_SetActive(h, s.scribbleLayer);
  marking.clearScribble();
  EXPECT_FALSE(StrokeShown());
  EXPECT_EQ(5, settle());
}

// Undo pressed in the middle of a stroke takes back the stroke being drawn: the rest of the drag paints nothing,
// and Redo brings the stroke back once.
TEST_F(SubjectMarkingTest, AnUndoInTheMiddleOfAStrokeTakesItBackAndRedoBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(DiscInSubjectMode());
  plugin::ScribbleMarking& marking = session->marking();
  plugin::ScribbleInput& input = session->input();
  input.mouseDown(At(-20, 10));
  input.mouseDragged(At(0, 10));
  ASSERT_TRUE(marking.canUndo()) << "the stroke being drawn is on screen";
  marking.undo();
  EXPECT_FALSE(StrokeShown());
  EXPECT_FALSE(marking.canUndo());
  input.mouseDragged(At(20, 10));
  input.mouseUp(At(20, 10));
  EXPECT_FALSE(StrokeShown()) << "the rest of the drag painted";
  ASSERT_TRUE(marking.canRedo());
  const int before = DWD_GetEventIndex(h);
  marking.redo();
  EXPECT_GT(DWD_GetEventIndex(h), before) << "the redo offered did nothing";
  EXPECT_TRUE(StrokeShown());
  EXPECT_TRUE(marking.canUndo());
  EXPECT_FALSE(marking.canRedo());
  serveUntil([&] { return session->processor().isEndThreadStatus(); });
}

// The wheel's steps show the photo at each new scale at once, from the picture on screen, and the layers
// reload once the steps pause; a pause reached while a stroke is drawn waits for its end, since a reload's
// first frame draws the whole view. The stroke lands where it was drawn all the same.
TEST_F(SubjectMarkingTest, WheelStepsReloadTheLayersOnceTheyPauseAndNotWhileAStrokeIsDrawn) {
  ASSERT_NO_FATAL_FAILURE(DiscInSubjectMode());
  plugin::ScribbleMarking& marking = session->marking();
  plugin::ScribbleInput& input = session->input();
  CPaintCanvas* canvas = dwd::CanvasOf(h);
  DWD_WaitRefreshed2(h);
  ASSERT_EQ(CANVAS_REFRESHED, canvas->GetRefreshStatus());
  const float before = session->state().scale;
  for (int i = 0; i < 3; ++i) marking.scrollWheel(10.0f);
  EXPECT_NEAR(before + 0.3f, session->state().scale, 1e-4);
  EXPECT_EQ(CANVAS_VIEW_MOVED, canvas->GetRefreshStatus()) << "a step reloaded the layers";
  EXPECT_TRUE(serveUntil([&] { return canvas->GetRefreshStatus() != CANVAS_VIEW_MOVED; }))
      << "the layers never reloaded after the steps";
  DWD_WaitRefreshed2(h);

  marking.scrollWheel(-10.0f);
  input.mouseDown(At(-20, 10));
  input.mouseDragged(At(0, 10));
  serveFor(std::chrono::milliseconds(900));
  EXPECT_EQ(CANVAS_VIEW_MOVED, canvas->GetRefreshStatus()) << "the layers reloaded while the stroke was drawn";
  input.mouseDragged(At(20, 10));
  input.mouseUp(At(20, 10));
  EXPECT_NE(CANVAS_VIEW_MOVED, canvas->GetRefreshStatus()) << "the layers did not reload at the stroke's end";
  EXPECT_TRUE(StrokeShown());
  serveUntil([&] { return session->processor().isEndThreadStatus(); });
}

// Another brush, another brush size and a zoom are recorded by the document, but they are no edit: at the
// import they leave nothing to undo; over a mark, undo takes them with it; with the mark undone, the redo stays.
TEST_F(SubjectMarkingTest, BrushChangesAndZoomsAreNoStepOfTheirOwnForUndoOrRedo) {
  ASSERT_NO_FATAL_FAILURE(DiscInSubjectMode());
  plugin::ScribbleMarking& marking = session->marking();
  plugin::ScribbleState& s = session->state();
  s.brushSizeSlider = 2.0f;
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {{"another brush", [&] { marking.changeBrush("eraser_1.bru"); }},
                 {"the pen again", [&] { marking.changeBrush("pen_1.bru"); }},
                 {"the brush size", [&] { marking.changeBrushRadius(2.5f); }},
                 {"a zoom", [&] { marking.changeCanvasScale(s.scale > 2.0f ? s.scale / 1.5f : s.scale * 1.5f); }}};
  EXPECT_FALSE(marking.canUndo()) << "the first brush";
  for (const auto& c : changes) {
    c.change();
    EXPECT_FALSE(marking.canUndo()) << c.name;
  }

  Stroke({{-20, 10}, {0, 10}, {20, 10}});
  ASSERT_TRUE(StrokeShown());
  for (const auto& c : changes) c.change();
  ASSERT_TRUE(marking.canUndo());
  marking.undo();
  EXPECT_FALSE(StrokeShown());
  EXPECT_FALSE(marking.canUndo()) << "undo stopped above the import";
  // Whatever ran since the undo (here a call that tells the document a user action begins and changes nothing),
  // the changes record nothing that would cut the redo off.
  DWD_Layer_SetActive(h, DWD_Layer_GetActive(h));
  const int undoneAt = DWD_GetEventIndex(h);
  for (const auto& c : changes) c.change();
  EXPECT_EQ(undoneAt, DWD_GetEventIndex(h)) << "a change recorded where undo stopped";
  EXPECT_FALSE(marking.canUndo());
  ASSERT_TRUE(marking.canRedo());
  marking.redo();
  EXPECT_TRUE(StrokeShown());
  // The brush and size chosen meanwhile (the slider's size, at the new zoom) are the brush's now.
  EXPECT_NEAR(2.0f - std::log(s.scale), DWD_GetBrushParam(h, marking.brush(), plugin::kBrushRadiusLogarithmic), 1e-4);

  // A new mark where undo stopped cuts the redo off; the document keeps the brush changes of the branch cut
  // off, and they stay under the floor: undone, the new mark leaves nothing to undo.
  marking.undo();
  ASSERT_FALSE(StrokeShown());
  Stroke({{-20, 30}, {0, 30}, {20, 30}});
  EXPECT_FALSE(marking.canRedo());
  ASSERT_TRUE(marking.canUndo());
  marking.undo();
  EXPECT_FALSE(marking.canUndo()) << "a step of the brush changes kept from the branch cut off";
  serveUntil([&] { return session->processor().isEndThreadStatus(); });
}

// Journeys over a blur type and over a switch to level marking and back. Each Undo or Redo takes back or brings
// back one step made in the current mode and starts a new matte; a press whose step was made in the other mode
// changes nothing and queues nothing; whatever an undo took, a redo brings back. After each press: the marks on
// both layers, the strokes in effect on each (against the journey's start), the blur type and the command queued.
TEST_F(SubjectMarkingTest, UndoAndRedoOverABlurTypeAndAModeSwitchTakeOneStepAtATimeAndLoseNothing) {
  enum Press { Undo, Redo, ToLevels };
  struct After {
    Press press;
    bool a, b, level;    // marks A and B on the scribble layer, the level mark on the level layer
    int subject, levels;  // strokes in effect on each layer, against the journey's start
    int type;             // the blur type in effect, whose lines the level layer holds
    int command;          // the first command queued; -1 none
  };
  // After marks A and B: blur type 3; or a level mark, then back in subject marking (the blur type painted
  // again); or, between A and B, another brush (recorded by the document, no step of its own).
  enum Setup { BlurType3, LevelMark, BrushBetween };
  const struct {
    const char* name;
    Setup setup;
    std::vector<After> presses;
  } journeys[] = {
      {"marks, then blur type 3",
       BlurType3,
       {{Undo, true, true, false, 0, -8, 1, 5},  // the blur type alone (a Clear and seven lines)
        {Undo, true, false, false, -1, -8, 1, 5},
        {Redo, true, true, false, 0, -8, 1, 5},
        {Redo, true, true, false, 0, 0, 3, 5}}},
      {"marks, a level mark, back to subject marking",
       LevelMark,
       {{Undo, true, true, true, 0, -2, 1, 5},  // the blur type painted over the level mark
        {Undo, true, true, true, 0, -2, 1, -1},  // the level mark was made in level marking
        {Redo, true, true, false, 0, 0, 1, 5},
        {Redo, true, true, false, 0, 0, 1, -1},
        {Undo, true, true, true, 0, -2, 1, 5},
        {ToLevels, true, true, true, 0, -2, 1, -1},
        {Undo, true, true, false, 0, -3, 1, 8},  // the level mark, in level marking
        {Undo, true, true, false, 0, -3, 1, -1},  // mark B was made in subject marking
        {Redo, true, true, true, 0, -2, 1, 8}}},
      {"marks with another brush between",
       BrushBetween,
       {{Undo, true, false, false, -1, 0, 1, 5},
        {Undo, false, false, false, -2, 0, 1, 5},
        {Redo, true, false, false, -1, 0, 1, 5},  // mark A alone, not B above the brush
        {Redo, true, true, false, 0, 0, 1, 5}}},
  };
  ASSERT_NO_FATAL_FAILURE(DiscInSubjectMode());
  const std::string photo =
      WritePhoto("disc2.png", DiscPhoto::w, DiscPhoto::h, DiscPhoto::pixels(), imageio::EncodeFormat::Png);
  plugin::ScribbleMarking& marking = session->marking();
  plugin::ScribbleState& s = session->state();
  auto strokesOn = [&](int layer) {
    EXPECT_EQ(1, DWD_WaitFinishSaving(h));
    doctest::RawDb raw(path);
    return int(raw.Int("SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = 10 AND Para1 = " +
                       std::to_string(layer) + " AND EventIndex <= " + std::to_string(DWD_GetEventIndex(h))));
  };
  auto shown = [&](int layer, int x, int y) {
    DWD_WaitRefreshed2(h);
    return LayerPixel(layer, x, y)[3] > 128;
  };
  // The worker idle, the blur type's delayed command run, and the log emptied.
  auto settle = [&] {
    for (int i = 0; i < 2; ++i) {
      serveFor(std::chrono::milliseconds(400));
      ASSERT_TRUE(serveUntil([&] { return session->processor().isEndThreadStatus(); }));
    }
    log.clear();
  };
  auto subjectTools = [&] {
    marking.setPaintStatus(1);
    marking.changeColor(plugin::kSubjectColour);
    marking.changeBrush("pen_1.bru");
  };
  for (const auto& journey : journeys) {
    SCOPED_TRACE(journey.name);
    if (&journey != &journeys[0]) {
      ASSERT_EQ(0, ImportAndSettle(photo));
      marking.setBlurMode(1);
      subjectTools();
    }
    ASSERT_TRUE(serveUntil([&] { return s.blurType == 1; }));
    Stroke({{-20, 10}, {0, 10}, {20, 10}});
    if (journey.setup == BrushBetween) {
      marking.changeBrush("eraser_1.bru");
      marking.changeBrush("pen_1.bru");
    }
    Stroke({{-20, 30}, {0, 30}, {20, 30}});
    if (journey.setup == LevelMark) {
      marking.setBlurMode(2);
      marking.setPaintBlurLevel(1);
      marking.changeColor(plugin::kLevelColours[0]);
      marking.changeBrush("pen_1.bru");
      Stroke({{-80, -50}, {-70, -50}, {-60, -50}});
      // As the mode button does it: subject marking, the blur type painted again, the mode's brush.
      marking.setBlurMode(1);
      marking.setBlurType(s.blurType);
      subjectTools();
    } else if (journey.setup == BlurType3) {
      marking.setBlurType(3);
    }
    ASSERT_NO_FATAL_FAILURE(settle());
    const int subject0 = strokesOn(s.scribbleLayer), levels0 = strokesOn(s.levelLayer);
    int pressNo = 0;
    for (const After& after : journey.presses) {
      SCOPED_TRACE("press " + std::to_string(++pressNo));
      const int at = DWD_GetEventIndex(h);
      if (after.press == Undo) {
        marking.undo();
      } else if (after.press == Redo) {
        marking.redo();
      } else {
        marking.setBlurMode(2);
      }
      EXPECT_EQ(after.a, shown(s.scribbleLayer, 0, 10));
      EXPECT_EQ(after.b, shown(s.scribbleLayer, 0, 30));
      EXPECT_EQ(after.level, shown(s.levelLayer, -70, -50) && LayerPixel(s.levelLayer, -70, -50)[0] > 200);
      EXPECT_EQ(after.subject, strokesOn(s.scribbleLayer) - subject0);
      EXPECT_EQ(after.levels, strokesOn(s.levelLayer) - levels0);
      EXPECT_EQ(after.type, s.blurType);
      EXPECT_EQ(after.type, marking.storedBlurType());
      EXPECT_EQ(s.blurMode == 1 ? s.scribbleLayer : s.levelLayer, DWD_Layer_GetActive(h));
      // Redone to the end, the document stands at its newest event again: nothing is left undone in it that
      // the next change would cut off or that would keep the document from being as saved.
      if (!marking.canRedo()) {
        EXPECT_EQ(DWD_GetNewestEventIndex(h), DWD_GetEventIndex(h));
      }
      if (after.command >= 0) {
        ASSERT_TRUE(serveUntil([&] { return !log.started().empty(); }));
        EXPECT_EQ(after.command, log.started().front());
      } else {
        serveFor(std::chrono::milliseconds(150));
        EXPECT_TRUE(log.started().empty());
        if (after.press != ToLevels) {
          EXPECT_EQ(at, DWD_GetEventIndex(h)) << "a press left alone moved the document";
        }
      }
      ASSERT_NO_FATAL_FAILURE(settle());
    }
  }
}

// Blur type 1, applied by the import, on a photo layer at (-500, -400) of 1000 x 800: one level-5 line across
// the middle, from (-166.67, 0) to (166.67, 0), with a point every 50 units and the end point twice.
TEST_F(ScribbleMarkingTest, TheImportsBlurTypeIsOneLevelFiveLineAcrossTheMiddle) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WriteGradient("wide.png", 1000, 800, imageio::EncodeFormat::Png)));
  EXPECT_EQ(1, session->state().blurType);
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  doctest::RawDb raw(path);
  const long long begin = raw.Int("SELECT MAX(EventIndex) FROM EventDataInfo WHERE EventClass = 10");
  std::vector<std::pair<int, int>> points;
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(raw.Handle(),
                                          ("SELECT Para2, Para3, Para4 FROM EventDataInfo WHERE EventClass = 5 AND "
                                           "EventIndex > " + std::to_string(begin) + " ORDER BY EventIndex").c_str(),
                                          -1, &stmt, nullptr));
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    EXPECT_EQ(double(plugin::kBackgroundColour), sqlite3_column_double(stmt, 0));
    points.emplace_back(sqlite3_column_int(stmt, 1), sqlite3_column_int(stmt, 2));
  }
  sqlite3_finalize(stmt);
  const std::vector<std::pair<int, int>> expected = {{-166, 0}, {-116, 0}, {-66, 0}, {-16, 0}, {34, 0},
                                                     {84, 0},   {134, 0},  {166, 0}, {166, 0}};
  EXPECT_EQ(expected, points);
  EXPECT_EQ(0, LayerPixel(session->state().levelLayer, 0, 0)[0]);
  EXPECT_NE(0, LayerPixel(session->state().levelLayer, 0, 0)[3]);
  EXPECT_EQ(0, LayerPixel(session->state().levelLayer, 0, 100)[3]);
}

// Blur types 2-4 on the same photo layer: each line is one stroke of the preset brush, from its start to its end
// point in its level's colour, straight along its direction with a point every 50 units between.
TEST_F(ScribbleMarkingTest, BlurTypesTwoToFourPaintTheirLevelLinesInOrder) {
  struct Line {
    int x1, y1, x2, y2;
    unsigned colour;
  };
  constexpr unsigned l1 = 0xfff6cc, l2 = 0xffcc99, l3 = 0xffa066, l4 = 0xb36333, l5 = 0x6f3500;
  const struct {
    int type;
    std::vector<Line> lines;
  } cases[] = {
      {2, {{-300, -320, 300, -320, l5}, {-300, -160, 300, -160, l4}, {-300, 0, 300, 0, l3},
           {-300, 160, 300, 160, l2}, {-300, 320, 300, 320, l1}}},
      {3, {{400, -200, 400, 200, l5}, {200, -200, 200, 200, l4}, {0, -200, 0, 200, l3}, {-200, -200, -200, 200, l2},
           {-400, -200, -400, 200, l1}, {100, -360, 300, -360, l5}, {-300, 360, -100, 360, l1}}},
      {4, {{400, -200, 400, 200, l1}, {200, -200, 200, 200, l2}, {0, -200, 0, 200, l3}, {-200, -200, -200, 200, l4},
           {-400, -200, -400, 200, l5}, {-300, -360, -100, -360, l5}, {100, 360, 300, 360, l1}}},
  };
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WriteGradient("wide.png", 1000, 800, imageio::EncodeFormat::Png)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    const long long before = doctest::RawDb(path).Int("SELECT MAX(EventIndex) FROM EventDataInfo");
    session->marking().setBlurType(c.type);
    EXPECT_EQ(c.type, session->state().blurType);
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    // The points of each stroke, split at the strokes' beginnings.
    struct Point {
      unsigned colour;
      int x, y;
    };
    std::vector<std::vector<Point>> strokes;
    doctest::RawDb raw(path);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(raw.Handle(),
                                            ("SELECT EventClass, Para2, Para3, Para4 FROM EventDataInfo WHERE "
                                             "EventClass IN (5, 10) AND EventIndex > " + std::to_string(before) +
                                             " ORDER BY EventIndex").c_str(),
                                            -1, &stmt, nullptr));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (sqlite3_column_int(stmt, 0) == EVENT_BEGIN_STROKE) {
        strokes.emplace_back();
      } else if (!strokes.empty()) {
        strokes.back().push_back({unsigned(sqlite3_column_double(stmt, 1)), sqlite3_column_int(stmt, 2),
                                  sqlite3_column_int(stmt, 3)});
      }
    }
    sqlite3_finalize(stmt);
    // Clearing the layer is recorded as a stroke without points.
    strokes.erase(std::remove_if(strokes.begin(), strokes.end(), [](const auto& s) { return s.empty(); }),
                  strokes.end());
    ASSERT_EQ(c.lines.size(), strokes.size());
    for (size_t i = 0; i < strokes.size(); ++i) {
      SCOPED_TRACE(i);
      const Line& line = c.lines[i];
      const std::vector<Point>& points = strokes[i];
      const bool vertical = line.x1 == line.x2;
      ASSERT_GT(points.size(), 3u) << "points between the ends";
      EXPECT_EQ(line.x1, points.front().x);
      EXPECT_EQ(line.y1, points.front().y);
      EXPECT_EQ(line.x2, points.back().x);
      EXPECT_EQ(line.y2, points.back().y);
      for (size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(line.colour, points[k].colour) << k;
        EXPECT_EQ(vertical ? line.x1 : line.y1, vertical ? points[k].x : points[k].y) << k;
        if (k > 0) {
          EXPECT_LE(vertical ? points[k - 1].y : points[k - 1].x, vertical ? points[k].y : points[k].x) << k;
        }
      }
    }
  }
}

// The import's delayed blur type and command 11 run first; then subject and background scribbles in blur
// mode 1 run 5, 8, 9, 4, 6 and 7, and the matte handed over covers the disc.
TEST_F(ScribbleMarkingTest, SubjectScribblesOnASyntheticPhotoRunTheWholeChainAndTheMatteCoversTheSubject) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WritePhoto("disc.png", DiscPhoto::w, DiscPhoto::h, DiscPhoto::pixels(),
                                          imageio::EncodeFormat::Png)));
  EXPECT_EQ(1, session->state().blurType);
  plugin::ScribbleMarking& marking = session->marking();
  session->state().brushSizeSlider = 2.5f;
  marking.setBlurMode(1);
  marking.changeBrush("pen_1.bru");
  // The photo lies at (-100, -75) of the canvas.
  auto canvas = [](float x, float y) { return std::pair<float, float>(x - 100, y - 75); };
  marking.changeColor(plugin::kBackgroundColour);
  const float m = 5, W = DiscPhoto::w, H = DiscPhoto::h;
  Stroke({canvas(m, m), canvas(W - m, m), canvas(W - m, H - m), canvas(m, H - m), canvas(m, m)});
  marking.changeColor(plugin::kSubjectColour);
  for (int dy = -24; dy < 24; dy += 6) {
    const float half = std::sqrt(float(30 * 30 - dy * dy));
    if (dy + 6 < 24) {
      Stroke({canvas(DiscPhoto::cx - half, DiscPhoto::cy + dy), canvas(DiscPhoto::cx, DiscPhoto::cy + dy),
              canvas(DiscPhoto::cx + half, DiscPhoto::cy + dy)});
    } else {
      // The earlier strokes' chains settle first, so the log holds the last stroke's chain alone.
      serveUntil([&] { return session->processor().isEndThreadStatus(); });
      log.clear();
      Stroke({canvas(DiscPhoto::cx - half, DiscPhoto::cy + dy), canvas(DiscPhoto::cx + half, DiscPhoto::cy + dy)});
    }
  }
  ASSERT_TRUE(serveUntil([&] { return log.hasEnded(7); }));
  serveUntil([&] { return session->processor().isEndThreadStatus(); });
  EXPECT_EQ(std::vector<int>({5, 8, 9, 4, 6, 7}), log.started());

  ASSERT_TRUE(views.lastMatte);
  const cv::Mat& matte = *views.lastMatte;
  ASSERT_EQ(cv::Size(DiscPhoto::w, DiscPhoto::h), matte.size());
  int both = 0, either = 0;
  for (int y = 0; y < DiscPhoto::h; ++y)
    for (int x = 0; x < DiscPhoto::w; ++x) {
      const bool subject = matte.at<cv::Vec4b>(y, x)[3] >= 128;
      const bool truth = DiscPhoto::inside(x, y);
      both += subject && truth;
      either += subject || truth;
    }
  EXPECT_GE(double(both) / either, 0.95);
}

// Level marks steer the levels: a level-1 zigzag over the right background and a level-5 zigzag over the left
// one give the two sides those levels once the chain has run.
TEST_F(ScribbleMarkingTest, LevelZigzagsOnTwoSidesGiveThoseSidesTheirLevels) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WritePhoto("disc.png", DiscPhoto::w, DiscPhoto::h, DiscPhoto::pixels(),
                                          imageio::EncodeFormat::Png)));
  plugin::ScribbleMarking& marking = session->marking();
  marking.setBlurMode(1);
  marking.setBlurMode(2);
  auto canvas = [](float x, float y) { return std::pair<float, float>(x - 100, y - 75); };
  // The level at photo point (x, y): the map is at the working size, in the matting rows (bottom row first).
  auto level = [&](int x, int y) {
    const cv::Mat map = session->processor().levelMap().levels();
    EXPECT_FALSE(map.empty());
    if (map.empty()) return -1;
    const int mx = x * map.cols / DiscPhoto::w, my = map.rows - 1 - y * map.rows / DiscPhoto::h;
    return int(map.at<unsigned char>(my, mx));
  };
  auto zigzag = [&](int tool, float x0, float x1) {
    marking.setPaintBlurLevel(tool);
    marking.changeColor(plugin::kLevelColours[tool - 1]);
    marking.changeBrush("pen_1.bru");
    serveUntil([&] { return session->processor().isEndThreadStatus(); });
    log.clear();
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i <= 8; ++i) points.push_back(canvas(i % 2 ? x1 : x0, 15.0f + i * 15.0f));
    Stroke(points);
    ASSERT_TRUE(serveUntil([&] { return log.hasEnded(7) && session->processor().isEndThreadStatus(); }));
  };
  ASSERT_NO_FATAL_FAILURE(zigzag(2, 160, 190));
  EXPECT_EQ(1, level(175, 60));
  ASSERT_NO_FATAL_FAILURE(zigzag(6, 10, 40));
  EXPECT_EQ(1, level(175, 60));
  EXPECT_EQ(5, level(25, 60));
}

// Back in subject marking the blur type is painted again and the level layer hidden, each show and hide a step
// of the document's history: an undo there takes back no such step (the level layer would cover the marks), and
// the marks made afterwards are undone and redone as usual (below them, the blur type painted over the level
// mark is one more step).
TEST_F(ScribbleMarkingTest, AnUndoAfterLevelMarkingKeepsTheLevelLayerHiddenInSubjectMarking) {
  StartSession();
  ASSERT_EQ(0, ImportAndSettle(WritePhoto("disc.png", DiscPhoto::w, DiscPhoto::h, DiscPhoto::pixels(),
                                          imageio::EncodeFormat::Png)));
  plugin::ScribbleMarking& marking = session->marking();
  const plugin::ScribbleState& s = session->state();
  marking.setBlurMode(1);
  marking.setBlurMode(2);
  marking.setPaintBlurLevel(6);
  marking.changeColor(plugin::kLevelColours[5]);
  marking.changeBrush("pen_1.bru");
  Stroke({{-80, -40}, {-60, -20}, {-80, 0}});
  marking.setBlurMode(1);
  marking.setBlurType(s.blurType);
  ASSERT_TRUE(DWD_Layer_IsVisible(h, s.scribbleLayer));
  ASSERT_FALSE(DWD_Layer_IsVisible(h, s.levelLayer));
  auto modeLayersShown = [&] {
    EXPECT_FALSE(DWD_Layer_IsVisible(h, s.levelLayer));
    EXPECT_TRUE(DWD_Layer_IsVisible(h, s.scribbleLayer));
    EXPECT_EQ(s.scribbleLayer, DWD_Layer_GetActive(h));
  };
  marking.undo();
  modeLayersShown();
  marking.redo();
  modeLayersShown();

  marking.setPaintStatus(1);
  marking.changeColor(plugin::kSubjectColour);
  marking.changeBrush("pen_1.bru");
  Stroke({{-20, 10}, {0, 10}, {20, 10}});
  ASSERT_TRUE(StrokeShown());
  marking.undo();
  EXPECT_FALSE(StrokeShown());
  modeLayersShown();
  marking.undo();
  modeLayersShown();
  marking.redo();
  modeLayersShown();
  marking.redo();
  EXPECT_TRUE(StrokeShown());
  modeLayersShown();
}


// While a stroke is held, its mark reaches the pointer when the motions are short; after a long motion the
// brush's smoothing keeps the pointer's point until the next one comes (it draws the curve ending there), so
// the mark stops one motion short. The release paints that point, in this stroke.
TEST_F(SubjectMarkingTest, AHeldStrokeEndsAtThePointerAfterShortMotionsAndOneLongMotionShortUntilTheRelease) {
  ASSERT_NO_FATAL_FAILURE(DiscInSubjectMode());
  plugin::ScribbleInput& input = session->input();
  // The mark's right end on row y (the brush reaches a few units past its last point).
  const auto rightEnd = [&](int y) {
    DWD_WaitRefreshed2(h);
    int end = -1000;
    for (int x = -100; x <= 100; ++x)
      if (LayerPixel(session->state().scribbleLayer, x, y)[3] != 0) end = x;
    return end;
  };
  struct Row {
    int step;  // canvas units a motion; the smoothing paints a point at once up to 10
    bool wholeWhileHeld;
  };
  for (const Row& row : {Row{8, true}, Row{20, false}}) {
    SCOPED_TRACE(row.step);
    const int y = -40 + row.step * 2;
    int x = -80;
    input.mouseDown(At(float(x), float(y)));
    while (x + row.step <= 60) input.mouseDragged(At(float(x += row.step), float(y)));
    if (row.wholeWhileHeld) {
      EXPECT_GE(rightEnd(y), x);
    } else {
      EXPECT_LE(rightEnd(y), x - row.step + 5);
    }
    input.mouseUp(At(float(x), float(y)));
    EXPECT_GE(rightEnd(y), x);
  }
}

}  // namespace
