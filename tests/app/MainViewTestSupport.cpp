/*
 * Puts a fresh main view into the scene for each test and, afterwards, takes it out and releases
 * it before the base fixture is torn down.
 */
#include "tests/app/MainViewTestSupport.h"

#include <cstdlib>

#include "engine/scene/CCScene.h"

namespace apptest {

void MainViewTest::SetUp() {
  GuiTest::SetUp();
  main = app::MainView::create(app::DrawView::ContextGuard{}, app::WorkingCopyStart::Fresh);
  ASSERT_NE(main, nullptr);
  scene->addChild(main);
}

void MainViewTest::TearDown() {
  if (main) {
    main->removeFromParent();
    main->release();
    main = nullptr;
  }
  GuiTest::TearDown();
}

void MainViewTest::tick(float seconds) {
  const float dt = 1.0f / 30;
  // The extra half step keeps float rounding from cutting the time short: tick(1.0f) makes 31
  // steps, a little over a second.
  for (float t = 0; t < seconds + dt / 2; t += dt) step(dt);
}

}  // namespace apptest
