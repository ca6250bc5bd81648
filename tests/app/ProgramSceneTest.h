#pragma once
// The editor's scene on the headless GL context as the program lays it out: the director's visible area
// 800 x 600, and the program's private folders, made once per test program before GLib first reads them.

#include <string>

#include "tests/app/ProgramFolders.h"
#include "tests/engine/gui/GuiTestSupport.h"

namespace apptest {

class ProgramSceneTest : public guitest::GuiTest {
 protected:
  int targetWidth() const override { return 800; }
  int targetHeight() const override { return 600; }
  static void SetUpTestSuite() { root(); }

  static const std::string& root() {
    static const std::string folder = makeProgramFolders("program-scene-XXXXXX");
    return folder;
  }
};

}  // namespace apptest
