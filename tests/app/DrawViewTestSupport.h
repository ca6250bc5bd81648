#pragma once
// A drawing view on the headless GL context with a real working document in the program's private Caches
// folder (DrawViewTestSupport.cpp), under
// a parent that records what the view asks of the main view, in a running scene that delivers touches.

#include <vector>

#include "app/DrawView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/engine/gui/GuiTestSupport.h"

namespace drawviewtest {

// Stands where the main view stands: the drawing view's parent.
class RecordingParent : public stage2d::CCLayer, public app::DrawViewParent {
 public:
  static RecordingParent* make() {
    auto* parent = new RecordingParent();
    parent->init();
    return parent;
  }
  void setColor(int r, int g, int b) override { colours.push_back({r, g, b}); }
  int toolBrush() override {
    ++brushCalls;
    return 1;
  }
  int toolText() override {
    ++textCalls;
    return 1;
  }
  void addFocusOnCanvas(stage2d::CCPoint) override {}
  void removeFocusOnCanvas() override {}
  stage2d::CCSprite* textCaret() const override { return nullptr; }

  std::vector<editortest::Colour> colours;
  int brushCalls = 0;
  int textCalls = 0;
};

class DrawViewTest : public guitest::GuiTest {
 protected:
  int targetWidth() const override { return 400; }
  int targetHeight() const override { return 300; }

  void SetUp() override {
    // The program's private Caches folder (DrawViewTestSupport.cpp) holds the working copy; each view
    // starts a new one there.
    GuiTest::SetUp();
    parent = RecordingParent::make();
    scene->addChild(parent);
    app::DrawView::ContextGuard guard{&CountLock, &CountUnlock, this};
    view = app::DrawView::create(guard);
    ASSERT_NE(view, nullptr);
    view->setContentSize(director->getVisibleSize());
    view->setTableViewCellSize(stage2d::CCSize(200, 50));
    parent->addChild(view, 0);
    doc = view->document();
    target().bind();
  }

  void TearDown() override {
    if (parent) {
      parent->removeAllChildren();
      scene->removeChild(parent, true);
      parent->release();
    }
    if (view) view->release();
    GuiTest::TearDown();
  }

  // A layer of one colour, w x h at (x, y) in the document, above the active layer; it becomes active.
  int addImageLayer(int x, int y, int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = r;
      pixels[i + 1] = g;
      pixels[i + 2] = b;
      pixels[i + 3] = 255;
    }
    const int order = DWD_Layer_GetOrder(doc, DWD_Layer_GetActive(doc));
    DWD_Layer_Add_ImageData(doc, 2, order + 1, pixels.data(), w, h, x, y);
    return DWD_Layer_GetActive(doc);
  }

  // The layer ids from the bottom of the order up.
  std::vector<int> layersBottomUp() {
    std::vector<int> ids;
    for (int o = 0; o < DWD_Layer_GetCount(doc); ++o) ids.push_back(DWD_Layer_GetIDWithOrder(doc, o));
    return ids;
  }

  // The point of the view (GL coordinates) that shows a document point.
  stage2d::CCPoint viewPointOf(float x, float y) {
    qvpoint p{x, y};
    DWD_ConvertLogicalToView(doc, &p);
    return stage2d::CCPoint(p.x, p.y);
  }

  void drag(stage2d::CCPoint from, stage2d::CCPoint to) {
    touchBegin(1, from);
    touchMove(1, to);
    touchEnd(1, to);
  }

  RecordingParent* parent = nullptr;
  app::DrawView* view = nullptr;
  DWD_HANDLE doc = nullptr;
  int locks = 0;
  int unlocks = 0;

 private:
  static void CountLock(void* self) { ++static_cast<DrawViewTest*>(self)->locks; }
  static void CountUnlock(void* self) { ++static_cast<DrawViewTest*>(self)->unlocks; }
};

}  // namespace drawviewtest
