// Undo and redo of the marks against a small model of them, over random sequences of everything a user does
// while marking: subject and background marks, Clear marks, blur types, a switch to level marking (with or
// without a level mark) and back, brush sizes, zooms, Move Canvas, a new pane size, and undo and redo. After
// every step the marks on both layers are the model's, undo and redo are offered exactly when the model has a
// mark to take back or bring back, and each undo or redo that changes a mark starts a new matte.

#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "plugin/ScribbleMarking.h"
#include "PluginDocumentFixture.h"

namespace {

using plugintest::PluginDocumentTest;
using plugintest::serveUntil;

// Every change of the history, marks or not, in the order made. The document's history is one line of steps:
// undo goes back over the steps after the newest mark in effect and that mark; redo forward over the steps
// before the next mark and that mark (the newest mark takes the steps after it along).
struct Model {
  enum Kind { Mark, Clear, BlurType, Other };
  struct Step {
    Kind kind;
    int mode;  // the blur mode it was made in
    int slot;  // a mark's place
  };
  std::vector<Step> steps;
  size_t done = 0;  // steps in effect
  int mode = 1;

  bool isMark(const Step& s) const { return s.kind == Mark || s.kind == Clear; }
  // The newest mark in effect, or the next mark to redo, when it is of the current mode.
  std::optional<size_t> toUndo() const {
    for (size_t i = done; i-- > 0;)
      if (isMark(steps[i])) return steps[i].mode == mode ? std::optional<size_t>(i) : std::nullopt;
    return std::nullopt;
  }
  std::optional<size_t> toRedo() const {
    for (size_t i = done; i < steps.size(); ++i)
      if (isMark(steps[i])) return steps[i].mode == mode ? std::optional<size_t>(i) : std::nullopt;
    return std::nullopt;
  }
  // A change recorded where undo stopped cuts off what was undone.
  void record(Step s) {
    steps.resize(done);
    steps.push_back(s);
    done = steps.size();
  }
  void undo() { done = *toUndo(); }
  void redo() {
    const size_t mark = *toRedo();
    bool later = false;
    for (size_t i = mark + 1; i < steps.size(); ++i) later = later || isMark(steps[i]);
    done = later ? mark + 1 : steps.size();
  }
  // The slots of the marks that show on a layer: subject marking's (mode 1) or the level layer (mode 2), where
  // a blur type clears the layer before painting its lines.
  std::set<int> shown(int layerMode) const {
    std::set<int> slots;
    for (size_t i = 0; i < done; ++i) {
      const Step& s = steps[i];
      if (s.kind == Mark && s.mode == layerMode) slots.insert(s.slot);
      if ((s.kind == Clear && s.mode == layerMode) || (s.kind == BlurType && layerMode == 2)) slots.clear();
    }
    return slots;
  }
};

class MarkHistoryModelTest : public PluginDocumentTest {
 protected:
  // Places for marks, apart from each other: subject marks on the left half of the photo, level marks on the
  // right, never where a blur type's lines lie (the level marks are red, which no blur type paints).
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
  static std::string slots(const std::set<int>& s) {
    std::ostringstream out;
    for (int i : s) out << i << ' ';
    return out.str();
  }
};

TEST_F(MarkHistoryModelTest, RandomSequencesOfMarksChoicesViewsUndoAndRedoKeepToTheModel) {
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
    marking.setPaintStatus(1);
    marking.changeColor(plugin::kSubjectColour);
    marking.changeBrush("pen_1.bru");
    Model model;
    int slotsUsed = 0;
    std::string done;
    auto mark = [&](int mode) {
      const int slot = slotsUsed++;
      const auto [x, y] = slotPoint(slot);
      Stroke({{float(x - 6), float(y)}, {float(x), float(y)}, {float(x + 6), float(y)}});
      model.record({Model::Mark, mode, slot});
    };
    for (int step = 0; step < kSteps && slotsUsed < 6 * 20; ++step) {
      const int what = pick(14);
      const size_t startedBefore = log.started().size();
      bool matteDue = false;
      switch (what) {
        case 0:
        case 1:
        case 2: {
          const bool subject = pick(2) == 0;
          marking.setPaintStatus(subject ? 1 : 2);
          marking.changeColor(subject ? plugin::kSubjectColour : plugin::kBackgroundColour);
          marking.changeBrush("pen_1.bru");
          mark(1);
          done += subject ? "subject " : "background ";
          break;
        }
        case 3:
          marking.clearScribble();
          model.record({Model::Clear, 1, -1});
          done += "clear ";
          break;
        case 4: {
          const int type = 1 + pick(4);
          marking.setBlurType(type);
          model.record({Model::BlurType, 1, -1});
          done += "type" + std::to_string(type) + " ";
          break;
        }
        case 5: {
          // Level marking and back, as the mode buttons do it: back in subject marking the blur type is
          // painted again.
          marking.setBlurMode(2);
          model.record({Model::Other, 1, -1});
          model.mode = 2;
          if (pick(2) == 0) {
            marking.setPaintBlurLevel(1);
            marking.changeColor(plugin::kLevelColours[0]);
            marking.changeBrush("pen_1.bru");
            mark(2);
          }
          marking.setBlurMode(1);
          model.mode = 1;
          marking.setBlurType(s.blurType);
          model.record({Model::BlurType, 1, -1});
          marking.setPaintStatus(1);
          marking.changeColor(plugin::kSubjectColour);
          marking.changeBrush("pen_1.bru");
          done += "levels ";
          break;
        }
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
          matteDue = model.toUndo().has_value();
          if (matteDue) model.undo();
          marking.undo();
          done += "undo ";
          break;
        default:
          matteDue = model.toRedo().has_value();
          if (matteDue) model.redo();
          marking.redo();
          done += "redo ";
          break;
      }
      SCOPED_TRACE(done);
      ASSERT_EQ(model.shown(1), shownOn(s.scribbleLayer, slotsUsed)) << "subject marks, model " << slots(model.shown(1));
      ASSERT_EQ(model.shown(2), shownOn(s.levelLayer, slotsUsed)) << "level marks";
      ASSERT_EQ(model.toUndo().has_value(), marking.canUndo());
      ASSERT_EQ(model.toRedo().has_value(), marking.canRedo());
      ASSERT_TRUE(DWD_Layer_IsVisible(h, s.scribbleLayer));
      ASSERT_FALSE(DWD_Layer_IsVisible(h, s.levelLayer));
      if (matteDue) {
        ASSERT_TRUE(serveUntil([&] { return log.started().size() > startedBefore; })) << "no new matte";
      }
    }
    session->processor().stopCutOutImageThread();
  }
}

TEST(MarkStepsTest, KeptMarksComeBackOnlyWhenTheyFitTheDocument) {
  plugin::MarkSteps steps;
  steps.add({10, 1, 1});
  steps.add({20, 2, 3});
  steps.add({30, 1, 3});
  steps.undone();
  // The marks in effect only: a document taken up again has no redo.
  const std::vector<double> kept = steps.encode();
  EXPECT_EQ(std::vector<double>({10, 1, 1, 20, 2, 3}), kept);
  const plugin::MarkSteps back = plugin::MarkSteps::decode(kept, 25);
  EXPECT_EQ(std::vector<plugin::MarkSteps::Mark>({{10, 1, 1}, {20, 2, 3}}), back.marks());
  EXPECT_EQ(2u, back.inEffect());
  const struct {
    const char* why;
    std::vector<double> kept;
    int newest;
  } refused[] = {{"beyond the document", kept, 20},
                 {"out of order", {20, 1, 1, 10, 1, 1}, 40},
                 {"no mode", {10, 3, 1}, 40},
                 {"no blur type", {10, 1, 5}, 40},
                 {"cut short", {10, 1}, 40},
                 {"not whole", {10.5, 1, 1}, 40}};
  for (const auto& r : refused) EXPECT_TRUE(plugin::MarkSteps::decode(r.kept, r.newest).marks().empty()) << r.why;
}

}  // namespace
