// The drawing view as the layer table's data source and delegate on a real document: rows topmost layer
// first, reordering by dragging rows, touching rows, the visibility button, and clearing layers.
#include <gtest/gtest.h>

#include <vector>

#include "editor/CITableView.h"
#include "engine/foundation/CCInteger.h"
#include "engine/gui/CCControlButton.h"
#include "engine/render/CCSprite.h"
#include "tests/app/DrawViewTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

// Checks the drawing view as a table's data source and delegate by driving a real document of
// three layers and reading back layer order, active layer, visibility and pixels. SetUp stacks
// paint, image and text from the bottom up, so rows 0, 1 and 2 show text, image and paint. Tests
// either call the view's delegate methods directly or tap a cell's button through the scene, then
// compare the document with what they expect. The case tables run on one document, so a case
// starts from the state the case before it left.
class DrawViewLayersTest : public drawviewtest::DrawViewTest {
 protected:
  void SetUp() override {
    DrawViewTest::SetUp();
    // Each new layer becomes the active one, so its id is read straight after it is added. The
    // image goes in above the active paint layer, at order 1, which leaves order 2 for the text.
    paint = DWD_Layer_GetActive(doc);
    image = addImageLayer(0, 0, 40, 40, 255, 0, 0);
    DWD_Layer_Add2(doc, 2, 1);
    text = DWD_Layer_GetActive(doc);
    table = CITableView::create(view, CCSize(200, 200));
    table->setDelegate(view);
    scene->addChild(table);
    table->reloadData();
  }
  void TearDown() override {
    // The table goes before the base class releases the view, which is its data source and
    // delegate.
    if (table) {
      scene->removeChild(table, true);
      table->release();
    }
    DrawViewTest::TearDown();
  }

  // Null when the row has no cell or its child 456 is not a button, so callers assert on the
  // result first.
  CCControlButton* visibilityButton(unsigned row) {
    CCTableViewCell* cell = table->cellAtIndex(row);
    return cell ? dynamic_cast<CCControlButton*>(cell->getChildByTag(456)) : nullptr;
  }

  int paint = -1, image = -1, text = -1;
  CITableView* table = nullptr;
};

TEST_F(DrawViewLayersTest, RowsShowTheTopLayerFirst) {
  ASSERT_EQ(view->numberOfCellsInTableView(table), 3u);
  const int expectedOrder[] = {2, 1, 0};
  for (unsigned row = 0; row < 3; ++row) {
    CCTableViewCell* cell = table->cellAtIndex(row);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getTag(), expectedOrder[row]);
  }
  // A text row shows the text icon; the others a picture of the layer.
  struct Case {
    unsigned row;
    bool icon, picture;
  };
  for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{2, false, true}}) {
    CCTableViewCell* cell = table->cellAtIndex(c.row);
    EXPECT_EQ(cell->getChildByTag(12345)->isVisible(), c.icon) << c.row;
    EXPECT_EQ(cell->getChildByTag(123456)->isVisible(), c.picture) << c.row;
  }
}

TEST_F(DrawViewLayersTest, DraggingARowMovesItsLayer) {
  // The second case undoes the first: text dropped on row 2 becomes the bottom layer, and dragging
  // row 2 to row 0 puts it back on top.
  struct Case {
    int from, to;
    std::vector<int> bottomUp;
  };
  const Case cases[] = {
      {0, 2, {text, paint, image}},  // the top layer to the bottom
      {2, 0, {paint, image, text}},  // and back
      {1, 1, {paint, image, text}},
      {0, -1, {paint, image, text}},  // let go outside the rows
      {5, 0, {paint, image, text}},
  };
  for (const Case& c : cases) {
    view->tableCellMoved(c.from, c.to);
    EXPECT_EQ(layersBottomUp(), c.bottomUp) << c.from << " -> " << c.to;
  }
}

TEST_F(DrawViewLayersTest, TouchingARowActivatesItsLayerAndReloadsTheOldAndNewRows) {
  // The reloaded pair is the old active row, then the touched one. Touching row 0 while it is
  // active still posts twice, {0, 0}; going on to row 2 gives {0, 2}, then row 1 gives {2, 1}.
  struct Case {
    unsigned row;
    int activeAfter;
    std::vector<int> reloaded;
  };
  // The text layer (row 0) is active to begin with.
  const Case cases[] = {{0, text, {0, 0}}, {2, paint, {0, 2}}, {1, image, {2, 1}}};
  for (const Case& c : cases) {
    editortest::EngineRecorder heard({"notificationTableViewReloadCell"});
    view->tableCellTouched(table, table->cellAtIndex(c.row));
    EXPECT_EQ(DWD_Layer_GetActive(doc), c.activeAfter) << c.row;
    EXPECT_EQ(heard.values("notificationTableViewReloadCell"), c.reloaded) << c.row;
  }
}

TEST_F(DrawViewLayersTest, TheVisibilityButtonIsHighlightedForAHiddenLayerAndToggles) {
  // Hidden directly in the document, so the table has to reload before its button can show it.
  DWD_Layer_SetVisible(doc, image, false);
  table->reloadData();
  struct Case {
    bool highlightedBefore;
    bool visibleAfter;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    CCControlButton* button = visibilityButton(1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->isHighlighted(), c.highlightedBefore);
    // The button's position is in its parent's space, so the parent does the conversion to the
    // world point the tap needs.
    tap(button->getParent()->convertToWorldSpace(button->getPosition()));
    EXPECT_EQ(DWD_Layer_IsVisible(doc, image), c.visibleAfter);
    EXPECT_EQ(button->isHighlighted(), !c.visibleAfter);
  }
}

TEST_F(DrawViewLayersTest, ClearingEmptiesPaintAndTextLayersAndKeepsImagePixels) {
  std::vector<unsigned char> red(32 * 32 * 4, 255);
  DWD_Layer_SetActive(doc, paint);
  DWD_LayerPaint_ImportImageData(doc, paint, red.data(), 32, 32, 0, 0);
  DWD_LayerText_SetText(doc, text, "Words");
  auto pixelsOf = [&](int layer) {
    // Filled with 7 so that bytes the copy leaves alone read as neither 0 nor 255.
    std::vector<unsigned char> out(40 * 40 * 4, 7);
    DWD_PaintLayer_CopyToContinuousMemory(doc, layer, DW_RECT{0, 0, 40, 40}, out.data());
    return out;
  };
  const std::vector<unsigned char> imageBefore = pixelsOf(image);
  ASSERT_EQ(imageBefore[(20 * 40 + 20) * 4], 255);

  DWD_Layer_SetActive(doc, image);
  view->clearLayer();
  EXPECT_EQ(pixelsOf(image), imageBefore);

  // Pixel (10, 10) lies inside the 32 x 32 import; its bytes start at 1640 in the 40-wide copy,
  // and alpha is at 1643.
  const size_t inside = (10 * 40 + 10) * 4;
  ASSERT_EQ(pixelsOf(paint)[inside + 3], 255);
  DWD_Layer_SetActive(doc, paint);
  view->clearLayer();
  EXPECT_NE(pixelsOf(paint)[inside + 3], 255);

  DWD_Layer_SetActive(doc, text);
  view->clearLayer();
  // The filler text shows that the empty string came from the call and not from the buffer's
  // initial state.
  char words[64] = "unread";
  DWD_LayerText_GetText(doc, text, words, sizeof words);
  EXPECT_STREQ(words, "");
}

TEST_F(DrawViewLayersTest, AddingAndDeletingKeepAtLeastOneLayer) {
  view->addLayer();
  EXPECT_EQ(view->getLayerCount(), 4);
  EXPECT_EQ(DWD_Layer_GetOrder(doc, DWD_Layer_GetActive(doc)), 3);
  EXPECT_EQ(DWD_Layer_GetType(doc, DWD_Layer_GetActive(doc)), 0);
  // Four layers allow three deletions; the other three calls must leave the last layer in place.
  for (int i = 0; i < 6; ++i) view->deleteLayer();
  EXPECT_EQ(view->getLayerCount(), 1);
  EXPECT_NE(DWD_Layer_GetActive(doc), -1);
}

}  // namespace
