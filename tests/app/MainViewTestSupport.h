#pragma once
// The main view on the headless GL context: a real working document in private folders, the director's
// visible area 800 x 600, and the editor's panels and bars constructed in the scene and stored in the main
// view's slots, as a scene that offers them would do.

#include <string>

#include "app/MainView.h"
#include "tests/app/ProgramSceneTest.h"
#include "tests/editor/EditorTestSupport.h"

namespace apptest {

class MainViewTest : public ProgramSceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Stores node in the slot with set and gives it tag; the rows of the routing table are registered again
  // so that they reach it. Returns node.
  template <class T>
  T* store(T* node, void (app::MainView::*set)(T*), int tag) {
    node->setTag(tag);
    (main->*set)(node);
    main->removeObservers();
    main->addObservers();
    return node;
  }
  DWD_HANDLE doc() const { return main->drawView()->document(); }
  // Runs the scheduler for the given seconds in frame-sized steps.
  void tick(float seconds);

  app::MainView* main = nullptr;
};

}  // namespace apptest
