// A real engine window for tests that click and type as a user does: a toolkit window holding the GL view,
// the director running a scene the test fills, clicks at points of the GL view and the edit boxes' fields.
#ifndef QUELLANE_TESTS_ENGINE_GUI_ENGINEWINDOWTEST_H
#define QUELLANE_TESTS_ENGINE_GUI_ENGINEWINDOWTEST_H

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "tests/engine/scene/EngineWindow.h"

namespace appkit {
class TextField;
}
namespace stage2d {
class CCDirector;
class CCObject;
class CCScene;
namespace extension {
class CCEditBox;
}
}  // namespace stage2d

namespace guitest {

class EngineWindowTest : public testing::Test {
protected:
    // The toolkit, with the simple input method so that typed keys arrive as they are.
    static void SetUpTestSuite();
    // Opens a window whose w x h GL view fills it, lets `fill` populate a new scene and runs that scene for
    // one frame, so that its nodes have entered. Wrap the call in ASSERT_NO_FATAL_FAILURE: it fails the test
    // when the toolkit gives the view no GL context.
    void openWindow(int w, int h, const std::function<void(stage2d::CCScene*)>& fill);
    // Ends the director with the GL context current and closes the window; first releases glObjects with the
    // context current.
    void TearDown() override;

    // A click at a point of the GL view given with its origin at the bottom-left.
    void clickView(int x, int y, guint32 time);
    // The text field an edit box shows while the scene runs.
    static appkit::TextField* textFieldOf(stage2d::extension::CCEditBox* box);

    // GL objects the test made (textures), released before the window closes.
    std::vector<stage2d::CCObject*> glObjects;
    stage2d::EAGLView* view = nullptr;  // the window's
    stage2d::CCDirector* director = nullptr;
    GtkWidget* top = nullptr;

private:
    scenetest::EngineWindow window_;
    int viewHeight_ = 0;
};

}  // namespace guitest

#endif
