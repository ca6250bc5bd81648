// Undo and redo of the marks against a small model of them, over random sequences of everything a user does
// while marking, in both modes: subject and background marks, level marks, Clear marks, blur types, switches
// between subject and level marking (back in subject marking the blur type is painted again, as the mode
// buttons do it), brush sizes, zooms, Move Canvas, a new pane size, and undo and redo. After every step the
// layers are checked as the user sees them: an undo or redo offered changes what the layers show (and starts a
// new matte), one not offered changes nothing; and the marks on both layers are the model's.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "plugin/ScribbleMarking.h"
#include "PluginDocumentFixture.h"

namespace {

using plugintest::PluginDocumentTest;
using plugintest::serveUntil;

// Every change of the history, marks or not, in the order made. The document's history is one line of steps:
// undo in a mode takes back the newest step when it was made in that mode (passing over mode switches, and blur
// types that painted the very lines the level layer held), and nothing when it was made in the other mode; redo
// goes forward again to where that undo began.
struct Model {
  enum Kind { Mark, Clear, BlurType, Other };
  struct Step {
    Kind kind;
    int mode;  // the blur mode whose layer it changed
    int slot;  // a mark's place; a blur type's type
    int madeIn;
  };
  std::vector<Step> steps{{BlurType, 2, 1, 0}};  // the import's blur type
  size_t done = 1;  // steps in effect
  int mode = 1;
  std::vector<std::pair<int, size_t>> undone;  // each undo's mode and the steps in effect before it

  // The slots of the marks a layer shows (subject marking's, mode 1, or the level layer, mode 2), and whether
  // it shows anything at all (the level layer shows a blur type's lines).
  std::set<int> shown(int layerMode) const {
    std::set<int> slots;
    for (size_t i = 0; i < done; ++i) {
      const Step& s = steps[i];
      if (s.mode != layerMode) continue;
      if (s.kind == Mark) slots.insert(s.slot);
      if (s.kind == Clear || s.kind == BlurType) slots.clear();
    }
    return slots;
  }
  bool holdsSomething(int layerMode) const {
    for (size_t i = done; i-- > 0;)
      if (steps[i].mode == layerMode && steps[i].kind != Other) return steps[i].kind != Clear;
    return false;
  }
  // A blur type is a step once the user has marked, when it changed the level layer.
  bool isStep(size_t i) const {
    if (steps[i].kind == Other) return false;
    if (steps[i].kind != BlurType) return true;
    bool marked = false;
    for (size_t k = 1; k < i; ++k) marked = marked || steps[k].kind == Mark || steps[k].kind == Clear;
    if (!marked) return false;
    for (size_t k = i; k-- > 0;) {
      if (steps[k].mode != 2 || steps[k].kind == Other) continue;
      if (steps[k].kind != BlurType) return true;
      return steps[k].slot != steps[i].slot;
    }
    return true;
  }
  std::optional<size_t> toUndo() const {
    for (size_t i = done; i-- > 1;) {
      if (!isStep(i)) continue;
      return steps[i].madeIn == mode ? std::optional<size_t>(i) : std::nullopt;
    }
    return std::nullopt;
  }
  bool canRedo() const { return !undone.empty() && undone.back().first == mode; }
  // A change recorded where undo stopped cuts off what was undone.
  void record(Step s) {
    steps.resize(done);
    steps.push_back(s);
    done = steps.size();
    undone.clear();
  }
  void undo() {
    undone.push_back({mode, done});
    done = *toUndo();
  }
  void redo() {
    done = undone.back().second;
    undone.pop_back();
  }
};

class MarkHistoryModelTest : public PluginDocumentTest {
 protected:
  // Places for marks, apart from each other and from the blur types' lines (the level marks are red, which no
  // blur type paints).
  static constexpr int kPhotoWidth = 400, kPhotoHeight = 300;
  static std::pair<int, int> slotPoint(int slot) {
    const int column = slot % 6, row = slot / 6;
    return {-190 + column * 30, -140 + row * 14};
  }
  // What a layer shows at the slots used so far.
  std::set<int> shownOn(int layer, int slots) {
    std::set<int> found;
    for (int i = 0; i < slots; ++i) {
      const auto [x, y] = slotPoint(i);
      const std::vector<unsigned char> p = LayerPixel(layer, x, y);
      // The level layer also holds the blur types' lines: only a red pixel is a mark there.
      if (p[3] > 128 && (layer == session->state().scribbleLayer || p[0] > 200)) found.insert(i);
    }
    return found;
  }
  // All a layer shows over the photo.
  std::vector<unsigned char> layerPixels(int layer) {
    std::vector<unsigned char> pixels(size_t(kPhotoWidth) * kPhotoHeight * 4, 0);
    DWD_PaintLayer_CopyToContinuousMemory(h, layer, DW_RECT{-kPhotoWidth / 2, -kPhotoHeight / 2, kPhotoWidth,
                                                            kPhotoHeight}, pixels.data());
    return pixels;
  }
  static std::string slots(const std::set<int>& s) {
    std::ostringstream out;
    for (int i : s) out << i << ' ';
    return out.str();
  }
};

TEST_F(MarkHistoryModelTest, RandomSequencesAcrossBothModesUndoAndRedoOneStepOfTheModeAtATime) {
  StartSession();
  std::vector<uint8_t> rgba(size_t(kPhotoWidth) * kPhotoHeight * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = uint8_t(i / 4 % kPhotoWidth * 255 / kPhotoWidth);
    rgba[i + 1] = 120;
    rgba[i + 2] = uint8_t(i / 4 / kPhotoWidth * 255 / kPhotoHeight);
    rgba[i + 3] = 255;
  }
  const std::string photo = WritePhoto("photo.png", kPhotoWidth, kPhotoHeight, rgba, imageio::EncodeFormat::Png);
  plugin::ScribbleMarking& marking = session->marking();
  plugin::ScribbleState& s = session->state();
  // A dozen (a few seconds each, many more on a busy machine) in an ordinary run; QUELLANE_MARK_SEQUENCES asks
  // for hundreds.
  const char* asked = std::getenv("QUELLANE_MARK_SEQUENCES");
  const int sequences = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 12;
  constexpr int kSteps = 30;
  for (int seed = 1; seed <= sequences; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random{unsigned(seed)};
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    log.clear();
    ASSERT_EQ(0, ImportAndSettle(photo));
    // The import's blur type comes 0.3 s after it (the previous photo's commands may have ended meanwhile).
    ASSERT_TRUE(serveUntil([&] { return s.blurType == 1 && session->processor().isEndThreadStatus(); }));
    s.brushSizeSlider = 1.0f;
    marking.setBlurMode(1);
    Model model;
    // The tools of the mode, as its buttons choose them.
    auto subjectTools = [&](bool subject) {
      marking.setPaintStatus(subject ? 1 : 2);
      marking.changeColor(subject ? plugin::kSubjectColour : plugin::kBackgroundColour);
      marking.changeBrush("pen_1.bru");
    };
    auto levelTools = [&] {
      marking.setPaintBlurLevel(1);
      marking.changeColor(plugin::kLevelColours[0]);
      marking.changeBrush("pen_1.bru");
    };
    subjectTools(true);
    int slotsUsed = 0;
    std::string done;
    for (int step = 0; step < kSteps && slotsUsed < 6 * 20; ++step) {
      const int what = pick(15);
      const size_t startedBefore = log.started().size();
      const int layer = model.mode == 1 ? s.scribbleLayer : s.levelLayer;
      const std::vector<unsigned char> before = layerPixels(layer);
      const std::vector<unsigned char> otherBefore = layerPixels(model.mode == 1 ? s.levelLayer : s.scribbleLayer);
      enum { Nothing, Changes, Unchanged } expect = Nothing;
      switch (what) {
        case 0:
        case 1:
        case 2: {
          const int slot = slotsUsed++;
          const auto [x, y] = slotPoint(slot);
          const bool subject = pick(2) == 0;
          if (model.mode == 1) subjectTools(subject);
          Stroke({{float(x - 6), float(y)}, {float(x), float(y)}, {float(x + 6), float(y)}});
          model.record({Model::Mark, model.mode, slot, model.mode});
          done += model.mode == 2 ? "level " : subject ? "subject " : "background ";
          break;
        }
        case 3:
          // A layer that holds nothing is left alone.
          if (model.holdsSomething(model.mode)) model.record({Model::Clear, model.mode, -1, model.mode});
          marking.clearScribble();
          done += "clear ";
          break;
        case 4: {
          const int type = 1 + pick(4);
          marking.setBlurType(type);
          model.record({Model::BlurType, 2, type, model.mode});
          done += "type" + std::to_string(type) + " ";
          break;
        }
        case 5:
          if (model.mode == 1) {
            marking.setBlurMode(2);
            model.record({Model::Other, 2, -1, 1});
            model.mode = 2;
            levelTools();
            done += "levels ";
          } else {
            marking.setBlurMode(1);
            model.record({Model::Other, 1, -1, 2});
            model.mode = 1;
            marking.setBlurType(s.blurType);
            model.record({Model::BlurType, 2, s.blurType, 1});
            subjectTools(true);
            done += "marking ";
          }
          break;
        case 6:
          marking.changeBrushRadius(0.5f + pick(10) * 0.1f);
          done += "size ";
          break;
        case 7:
          marking.changeCanvasScale(s.scale * (pick(2) ? 1.25f : 0.8f));
          done += "zoom ";
          break;
        case 8:
          marking.onFitToView();
          done += "fit ";
          break;
        case 9: {
          int l = 0, t = 0, w = 0, hh = 0;
          DWD_GetPos(h, &l, &t, &w, &hh);
          DWD_MoivingToPos(h, l + (pick(2) ? 10 : -10), t, w, hh);
          done += "move ";
          break;
        }
        case 10:
          s.viewWidth = 500 + pick(300);
          s.viewHeight = 400 + pick(200);
          marking.onFitToView();
          done += "pane ";
          break;
        case 11:
        case 12:
          expect = marking.canUndo() ? Changes : Unchanged;
          if (model.toUndo()) model.undo();
          marking.undo();
          done += "undo ";
          break;
        default:
          expect = marking.canRedo() ? Changes : Unchanged;
          if (model.canRedo()) model.redo();
          marking.redo();
          done += "redo ";
          break;
      }
      SCOPED_TRACE(done);
      // As the user sees it: an undo or redo offered changes what the layers show (a blur type undone in subject
      // marking changes the level layer), and one not offered changes neither layer.
      if (expect == Changes) {
        ASSERT_TRUE(before != layerPixels(layer) ||
                    otherBefore != layerPixels(model.mode == 1 ? s.levelLayer : s.scribbleLayer))
            << "an undo or redo offered changed nothing";
        ASSERT_TRUE(serveUntil([&] { return log.started().size() > startedBefore; })) << "no new matte";
      } else if (expect == Unchanged) {
        ASSERT_EQ(before, layerPixels(layer)) << "an undo or redo not offered changed the marks";
        ASSERT_EQ(otherBefore, layerPixels(model.mode == 1 ? s.levelLayer : s.scribbleLayer));
      }
      ASSERT_EQ(model.shown(1), shownOn(s.scribbleLayer, slotsUsed)) << "subject marks, model " << slots(model.shown(1));
      ASSERT_EQ(model.shown(2), shownOn(s.levelLayer, slotsUsed)) << "level marks, model " << slots(model.shown(2));
      ASSERT_EQ(model.toUndo().has_value(), marking.canUndo());
      ASSERT_EQ(model.canRedo(), marking.canRedo());
      ASSERT_EQ(model.mode == 1, DWD_Layer_IsVisible(h, s.scribbleLayer));
      ASSERT_EQ(model.mode == 2, DWD_Layer_IsVisible(h, s.levelLayer));
    }
    session->processor().stopCutOutImageThread();
  }
}

TEST(MarkStepsTest, KeptEntriesComeBackAsFarAsTheirEventsReachedTheDocument) {
  using Kind = plugin::MarkSteps::Kind;
  plugin::MarkSteps steps;
  steps.reset(8);
  steps.add({10, 1, 1, Kind::Stroke}, 10);
  steps.add({20, 2, 1, Kind::Stroke}, 20);
  steps.add({30, 2, 3, Kind::Wipe, 2}, 30);
  steps.add({40, 1, 3, Kind::Clear}, 40);
  steps.add({50, 1, 3, Kind::Stroke}, 50);
  // Undone entries are kept too: their events stay in the file until the next change cuts them off.
  steps.undone(1, 2, 3, 45);
  const std::vector<double> kept = steps.encode();
  EXPECT_EQ(std::vector<double>({10, 1, 1, 20, 2, 1, 30, -4, 3, 40, 3, 3, 50, 1, 3}), kept);
  EXPECT_EQ(steps.marks(), plugin::MarkSteps::decode(kept, 60, 8).marks());
  // A run killed before the newest entries' events reached the file: the others stay.
  const plugin::MarkSteps cut = plugin::MarkSteps::decode(kept, 45, 8);
  ASSERT_EQ(4u, cut.marks().size());
  EXPECT_EQ(8, cut.floor());
  // The newest mark each layer shows: a Clear in subject marking, none on the level layer under its blur type.
  ASSERT_NE(nullptr, cut.toUndo(1, 45));
  EXPECT_EQ(40, cut.toUndo(1, 45)->before);
  EXPECT_EQ(nullptr, cut.toUndo(2, 45));
  EXPECT_FALSE(cut.layerHoldsSomething(1, 45));
  EXPECT_TRUE(cut.layerHoldsSomething(2, 45));

  // Lists no sound document holds, made by hand or damaged: none of their marks is taken, so that undo never
  // goes into the import (events 1 to 8 here) or takes more than one mark.
  const struct {
    const char* why;
    std::vector<double> kept;
  } refused[] = {{"a mark from the document's first event", {0, 1, 1, 20, 1, 1}},
                 {"a mark inside the import", {5, 1, 1}},
                 {"a mark just below the import's last event", {7, 1, 1}},
                 {"out of order", {20, 1, 1, 10, 1, 1}},
                 {"twice the same beginning", {20, 1, 1, 20, 2, 1}},
                 {"no mode", {10, 0, 1}},
                 {"an unknown kind", {10, 5, 1}},
                 {"a wipe of subject marking", {10, -1, 1}},
                 {"no blur type", {10, 1, 5}},
                 {"a negative blur type", {10, 1, -1}},
                 {"cut short", {10, 1}},
                 {"not whole", {10.5, 1, 1}},
                 {"not a number", {std::nan(""), 1, 1}},
                 {"infinite", {HUGE_VAL, 1, 1}},
                 // Beyond any event index: were it taken, the marks after it would be out of order.
                 {"past the largest index, then an earlier one", {3e9, 1, 1, 10, 1, 1}},
                 {"far past it", {1e300, 1, 1, 10, 1, 1}}};
  for (const auto& r : refused) {
    const plugin::MarkSteps back = plugin::MarkSteps::decode(r.kept, 60, 8);
    EXPECT_TRUE(back.marks().empty()) << r.why;
    EXPECT_EQ(nullptr, back.toUndo(1, 60)) << r.why;
  }
  // A blur type kept without the mode it was made in (an earlier version's): undo takes it back in neither mode,
  // as it would leave one mode's layers shown in the other. In the mode it was made in it is taken back.
  for (int code : {-2, -3, -4}) {
    const plugin::MarkSteps typed = plugin::MarkSteps::decode({10, 1, 1, 20, double(code), 3}, 60, 8);
    ASSERT_EQ(2u, typed.marks().size()) << code;
    EXPECT_EQ(code == -3, typed.toUndo(1, 60) != nullptr) << code;
    EXPECT_EQ(code == -4, typed.toUndo(2, 60) != nullptr) << code;
  }
  // A mark at the import's last event begins just above it.
  EXPECT_EQ(1u, plugin::MarkSteps::decode({8, 1, 1}, 60, 8).marks().size());
}

}  // namespace

namespace {

TEST(MarkStepsTest, WhatRedoOffersComesBackOnlyWhereTheDocumentStandsAtItsEnd) {
  using Kind = plugin::MarkSteps::Kind;
  plugin::MarkSteps steps;
  steps.reset(8);
  for (int before : {10, 20, 30}) steps.add({before, 1, 2, Kind::Stroke}, before);
  // Two undos from the newest event, 40: over one step to 30, then over two (a brush change between) to 20.
  steps.undone(1, 1, 2, 30);
  steps.undone(1, 2, 2, 20);
  const std::vector<double> kept = steps.encodeUndone(40);
  EXPECT_EQ(std::vector<double>({40, 1, 1, 2, 30, 1, 2, 2, 20}), kept);
  EXPECT_EQ(std::vector<double>{}, plugin::MarkSteps().encodeUndone(40)) << "nothing undone keeps nothing";

  plugin::MarkSteps back = plugin::MarkSteps::decode(steps.encode(), 40, 8);
  ASSERT_TRUE(back.restoreUndone(kept, 20, 40));
  int walk = 0, type = 0;
  ASSERT_TRUE(back.toRedo(1, &walk, &type));
  EXPECT_EQ(2, walk);
  EXPECT_EQ(2, type);
  back.redone();
  ASSERT_TRUE(back.toRedo(1, &walk, &type));
  EXPECT_EQ(1, walk);
  EXPECT_FALSE(back.toRedo(2, &walk, &type)) << "redo is the mode's that undid";

  const struct {
    const char* why;
    std::vector<double> kept;
    int now, newest;
  } refused[] = {{"a run killed before the second undo's list was written", {40, 1, 1, 2, 30}, 20, 40},
                 {"a run killed in the middle of an undo", kept, 25, 40},
                 {"written for a history since grown", kept, 20, 45},
                 {"no redo left in the document", kept, 40, 40},
                 {"an undo ending in the import", {40, 1, 1, 2, 30, 1, 2, 2, 5}, 5, 40},
                 {"an undo ending above the one before", {40, 1, 1, 2, 20, 1, 2, 2, 30}, 30, 40},
                 {"more steps than events", {40, 1, 11, 2, 30, 1, 2, 2, 20}, 20, 40},
                 {"no steps", {40, 1, 0, 2, 30, 1, 2, 2, 20}, 20, 40},
                 {"an unknown mode", {40, 3, 1, 2, 30, 1, 2, 2, 20}, 20, 40},
                 {"an unknown blur type", {40, 1, 1, 5, 30, 1, 2, 2, 20}, 20, 40},
                 {"not whole", {40, 1, 1.5, 2, 30, 1, 2, 2, 20}, 20, 40},
                 {"not a number", {40, 1, 1, 2, std::nan(""), 1, 2, 2, 20}, 20, 40},
                 {"cut short", {40, 1, 1, 2, 30, 1, 2, 2}, 20, 40},
                 {"none", {}, 20, 40}};
  for (const auto& r : refused) {
    plugin::MarkSteps none = plugin::MarkSteps::decode(steps.encode(), 40, 8);
    EXPECT_FALSE(none.restoreUndone(r.kept, r.now, r.newest)) << r.why;
    EXPECT_FALSE(none.anyUndone()) << r.why;
  }
}

}  // namespace
