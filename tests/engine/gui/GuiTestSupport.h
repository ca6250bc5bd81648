// Test support for the GUI controls: a director on the headless GL context with a running scene, touches
// delivered through the GL view as the window would, fixed scheduler steps, and solid-colour sprites.
#ifndef QUELLANE_TESTS_ENGINE_GUI_GUITESTSUPPORT_H
#define QUELLANE_TESTS_ENGINE_GUI_GUITESTSUPPORT_H

#include <vector>

#include "engine/foundation/CCGeometry.h"
#include "engine/render/ccTypes.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace stage2d {
class CCDirector;
class CCEGLView;
class CCScene;
class CCSprite;
class CCTexture2D;
}  // namespace stage2d

namespace guitest {

class GuiTest : public rendertest::RenderTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 240; }
    void SetUp() override;
    void TearDown() override;

    // Touches in GL coordinates (origin bottom-left), sent as the GL view sends a mouse press, drag and release.
    void touchBegin(int id, stage2d::CCPoint gl);
    void touchMove(int id, stage2d::CCPoint gl);
    void touchEnd(int id, stage2d::CCPoint gl);
    void touchCancel(int id, stage2d::CCPoint gl);
    // A whole tap at one point.
    void tap(stage2d::CCPoint gl);
    // Runs the scheduler (and with it the actions) n times by dt seconds.
    void step(float dt, int n = 1);
    // Draws one frame of the running scene into the target.
    void drawFrame();
    // A texture of one colour, w x h (kept until the test ends).
    stage2d::CCTexture2D* solidTexture(int w, int h, stage2d::ccColor4B colour);
    stage2d::CCSprite* solidSprite(int w, int h, stage2d::ccColor4B colour);

    stage2d::CCDirector* director = nullptr;
    stage2d::CCEGLView* view = nullptr;
    stage2d::CCScene* scene = nullptr;

private:
    std::vector<stage2d::CCTexture2D*> textures_;
};

}  // namespace guitest

#endif
