/*
 * Drives the director by hand on the render test's target, so that results do not hang on a window
 * or on real time. SetUp runs the scene for one frame to make it enter; after that a test sends
 * touches through the GL view, moves time with step and draws with drawFrame, each separately. The
 * scene and the textures are held by the fixture until TearDown.
 */
#include "tests/engine/gui/GuiTestSupport.h"

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/platform/CCEGLView.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "kits/km/km.h"

using namespace stage2d;

namespace guitest {

void GuiTest::SetUp() {
    RenderTest::SetUp();
    director = CCDirector::sharedDirector();
    view = CCEGLView::sharedOpenGLView();
    view->setFrameSize(static_cast<float>(targetWidth()), static_cast<float>(targetHeight()));
    director->setOpenGLView(view);
    // The design size equals the frame size, so one point is one pixel and touch positions need no
    // scaling.
    view->setDesignResolutionSize(static_cast<float>(targetWidth()), static_cast<float>(targetHeight()),
                                  kResolutionShowAll);
    director->setProjection(kCCDirectorProjection2D);
    target().bind();
    scene = CCScene::create();
    // create hands out an autoreleased object; this reference keeps the scene valid until
    // TearDown.
    scene->retain();
    director->runWithScene(scene);
    director->mainLoop();  // the scene enters
    clearTarget();
}

void GuiTest::TearDown() {
    scene->release();
    for (CCTexture2D* texture : textures_) texture->release();
    RenderTest::TearDown();
}

namespace {
void deliver(CCEGLView* view, void (CCEGLView::*handle)(int, int[], float[], float[]), int id, CCPoint gl,
             float height) {
    // The view's handlers take y from the top: at a target height of 240, a GL y of 100 is sent as
    // 140.
    float x = gl.x;
    float y = height - gl.y;
    (view->*handle)(1, &id, &x, &y);
}
}  // namespace

void GuiTest::touchBegin(int id, CCPoint gl) {
    deliver(view, &CCEGLView::handleTouchesBegin, id, gl, static_cast<float>(targetHeight()));
}
void GuiTest::touchMove(int id, CCPoint gl) {
    deliver(view, &CCEGLView::handleTouchesMove, id, gl, static_cast<float>(targetHeight()));
}
void GuiTest::touchEnd(int id, CCPoint gl) {
    deliver(view, &CCEGLView::handleTouchesEnd, id, gl, static_cast<float>(targetHeight()));
}
void GuiTest::touchCancel(int id, CCPoint gl) {
    deliver(view, &CCEGLView::handleTouchesCancel, id, gl, static_cast<float>(targetHeight()));
}

void GuiTest::tap(CCPoint gl) {
    touchBegin(1, gl);
    touchEnd(1, gl);
}

void GuiTest::step(float dt, int n) {
    for (int i = 0; i < n; ++i) director->getScheduler()->update(dt);
}

void GuiTest::drawFrame() {
    // The scene's visit alone: the director's frame would also step the scheduler by the real time.
    target().bind();
    // Clearing to transparent lets tests tell an undrawn pixel (alpha 0) from a black one.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The push and pop keep matrix changes made by the visit from reaching the next frame.
    kmGLPushMatrix();
    scene->visit();
    kmGLPopMatrix();
}

CCTexture2D* GuiTest::solidTexture(int w, int h, ccColor4B colour) {
    std::vector<ccColor4B> pixels(static_cast<size_t>(w) * h, colour);
    auto* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h,
                          CCSize(static_cast<float>(w), static_cast<float>(h)));
    texture->setAliasTexParameters();
    // The reference from new passes to this list, which TearDown releases.
    textures_.push_back(texture);
    return texture;
}

CCSprite* GuiTest::solidSprite(int w, int h, ccColor4B colour) {
    return CCSprite::createWithTexture(solidTexture(w, h, colour));
}

}  // namespace guitest
