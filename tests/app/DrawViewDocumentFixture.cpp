/*
 * Puts a drawing view with a fresh working document into the scene for each test, and takes it out
 * again before the base fixture tears the scene down.
 */
#include "tests/app/DrawViewDocumentFixture.h"

#include <cstdlib>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"

namespace apptest {

void DrawViewDocumentTest::SetUp() {
  GuiTest::SetUp();
  view_ = app::DrawView::create(app::DrawView::ContextGuard{}, app::WorkingCopyStart::Fresh);
  ASSERT_NE(view_, nullptr);
  view_->setContentSize(director->getVisibleSize());
  scene->addChild(view_);
}

void DrawViewDocumentTest::TearDown() {
  // gtest runs TearDown even after a failed assertion in SetUp, so the view may be null.
  if (view_) {
    view_->removeFromParent();
    view_->release();
    view_ = nullptr;
  }
  GuiTest::TearDown();
}

std::array<int, 4> DrawViewDocumentTest::layerPixel(int layer, int x, int y) const {
  unsigned char px[4] = {};
  DWD_PaintLayer_CopyToContinuousMemory(doc(), layer, DW_RECT{x, y, 1, 1}, px);
  return {px[0], px[1], px[2], px[3]};
}

}  // namespace apptest
