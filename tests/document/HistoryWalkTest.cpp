// Seeded random walks of user actions, undos, redos and reopenings. The model is the effective history: the
// picture after each action in effect. Every undo and redo must show, pixel for pixel, the picture its position
// had when it was first reached; an action after undos drops the positions above it, and so does closing the
// document (the state shown is what the file keeps). A reopened document shows the same picture and undoes as
// far back as the history goes.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/document/CanvasSession.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

class HistoryWalkTest : public doctest::CanvasSessionTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void TearDown() override {
    doc.Close();
    CanvasSessionTest::TearDown();
  }

  doctest::TempDir dir;
  doctest::CanvasSession doc{dir.File("walk.qvdb"), Bind()};
};

// What one step of the walk did to the history.
enum class Step { kNone, kAction, kUndo, kRedo, kReopen };

}  // namespace

TEST_P(HistoryWalkTest, NeverLosesAPicture) {
  ASSERT_TRUE(doc.Open());
  std::mt19937 random(GetParam());
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<unsigned char> image(100 * 60 * 4);
  for (size_t i = 0; i < image.size(); i += 4) {
    image[i] = 0, image[i + 1] = 200, image[i + 2] = 200, image[i + 3] = 255;
  }
  std::vector<std::vector<uint8_t>> history{doc.Picture()};
  size_t pos = 0;
  const unsigned colours[] = {0x0000FFu, 0x00FF00u, 0xFF0000u};
  for (int step = 0; step < 300; ++step) {
    const DWD_HANDLE h = doc.h;
    const int active = DWD_Layer_GetActive(h);
    const int count = DWD_Layer_GetCount(h);
    const int op = pick(15);
    int result = 0;
    Step kind = Step::kAction;
    switch (op) {
      case 0:
      case 1:
        kind = Step::kUndo;
        result = DWD_UndoStroke(h);
        break;
      case 2:
      case 3:
        kind = Step::kRedo;
        result = DWD_RedoStroke(h);
        break;
      case 4:
      case 5:
      case 6:
        doc.Stroke(colours[pick(3)], -200 + pick(300), -200 + pick(400), 5 + pick(20));
        break;
      case 7:
        result = count < 4 ? (DWD_Layer_Add(h, pick(count + 1)) > 0 ? 0 : -1) : -2;
        break;
      case 8:
        result = count > 1 ? DWD_Layer_Delete(h, active, false) : -2;
        break;
      case 9:
        result = pick(2) ? DWD_Layer_Clear(h, active)
                         : DWD_LayerPaint_ImportImageData(h, active, image.data(), 100, 60, -200 + pick(300),
                                                          -200 + pick(300));
        break;
      case 10:
        result = DWD_Layer_SetAlpha(h, active, 60 + pick(196), true);
        if (result == -1) result = -2;  // the alpha saved last: no action
        break;
      case 11:
        result = count > 1 ? DWD_Layer_ChangeOrder(h, active, (DWD_Layer_GetOrder(h, active) + 1) % count) : -2;
        break;
      case 12: {
        const int layer = DWD_Layer_GetIDWithOrder(h, pick(count));
        result = DWD_Layer_SetVisible(h, layer, !DWD_Layer_IsVisible(h, layer));
        break;
      }
      case 13:
        // A layer without stored cells is not copied: no action.
        result = count < 4 ? DWD_Layer_Copy(h, active) : -2;
        if (result == -1) result = -2;
        break;
      default:
        kind = Step::kReopen;
        doc.Close();
        ASSERT_TRUE(doc.Open());
        break;
    }
    const std::string where = "step " + std::to_string(step) + " (op " + std::to_string(op) + ")";
    if (kind == Step::kUndo) {
      if (pos == 0) {
        EXPECT_EQ(-1, result) << where;
        continue;
      }
      ASSERT_EQ(0, result) << where;
      --pos;
      ASSERT_EQ(history[pos], doc.Picture()) << "undo at " << where;
      // A getter and re-activating the active layer change nothing: what can be redone stays.
      EXPECT_LE(0, DWD_Layer_GetAlpha(h, DWD_Layer_GetActive(h)));
      DWD_Layer_SetActive(h, DWD_Layer_GetActive(h));
      continue;
    }
    if (kind == Step::kRedo) {
      if (pos + 1 == history.size()) {
        EXPECT_EQ(-1, result) << where;
        continue;
      }
      ASSERT_EQ(0, result) << where;
      ++pos;
      ASSERT_EQ(history[pos], doc.Picture()) << "redo at " << where;
      continue;
    }
    if (kind == Step::kReopen) {
      // The document keeps what was shown; what had been undone is gone.
      ASSERT_EQ(history[pos], doc.Picture()) << "reopened at " << where;
      history.resize(pos + 1);
      EXPECT_EQ(-1, DWD_RedoStroke(doc.h)) << where;
      continue;
    }
    if (result == -2) continue;
    ASSERT_EQ(0, result) << "action at " << where;
    history.resize(pos + 1);
    history.push_back(doc.Picture());
    ++pos;
  }
  // Reopened, the document shows the same picture and undoes as far back; redone, it is back where it was.
  const std::vector<uint8_t> last = history[pos];
  doc.Close();
  ASSERT_TRUE(doc.Open());
  ASSERT_EQ(last, doc.Picture());
  size_t undos = 0;
  while (DWD_UndoStroke(doc.h) == 0) ++undos;
  EXPECT_EQ(pos, undos);
  ASSERT_EQ(history[0], doc.Picture());
  while (DWD_RedoStroke(doc.h) == 0) {
  }
  EXPECT_EQ(last, doc.Picture());
}

INSTANTIATE_TEST_SUITE_P(Seeds, HistoryWalkTest, ::testing::Values(1812u, 7u, 20261214u));
