#include "tests/app/MainViewTestSupport.h"

#include <cstdlib>

#include "engine/scene/CCScene.h"
#include "tests/support/TempFolder.h"

namespace apptest {

namespace {
const std::string* gRoot = nullptr;  // kept for the exit handler, which runs after the statics are gone
}

const std::string& MainViewTest::root() {
  // One set of private folders for the program, made before GLib first reads the variables.
  static const std::string folder = [] {
    const std::string r = testsupport::makeTempFolder("main-view-XXXXXX");
    for (const char* sub : {"/cache", "/config", "/data", "/tmp", "/Documents"}) g_mkdir_with_parents((r + sub).c_str(), 0700);
    setenv("XDG_CACHE_HOME", (r + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
    setenv("TMPDIR", (r + "/tmp").c_str(), 1);
    setenv("HOME", r.c_str(), 1);
    gRoot = new std::string(r);
    std::atexit([] { testsupport::removeTree(*gRoot); });
    return r;
  }();
  return folder;
}

void MainViewTest::SetUpTestSuite() { root(); }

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
  for (float t = 0; t < seconds + dt / 2; t += dt) step(dt);
}

}  // namespace apptest
