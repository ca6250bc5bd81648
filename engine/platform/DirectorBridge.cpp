/*
 * Forwards calls to the shared director or, where a matching hook is set, to that hook. The hooks
 * sit in one static record read at call time, so a new set takes effect from the next call. A
 * main-loop hook also keeps the redraw, clock and idle calls away from the real director.
 */
#include "engine/platform/DirectorBridge.h"

#include "engine/scene/CCDirector.h"
#include "engine/foundation/CCAutoreleasePool.h"

namespace stage2d {
namespace director_bridge {

namespace {
Hooks& hooks() {
  static Hooks h;
  return h;
}
}  // namespace

void setHooks(Hooks h) { hooks() = std::move(h); }

bool mainLoop(int* part) {
  // Only the width and height are cleared here; x and y keep what the caller had in them.
  if (part) part[2] = part[3] = 0;
  if (hooks().mainLoop) {
    hooks().mainLoop();
    return true;
  }
  CCDirector* director = CCDirector::sharedDirector();
  // A purge draws nothing and destroys the director.
  if (director->isPurgePending()) {
    // The pointer may be dead after this pass, so the function returns without reading the frame
    // count.
    director->mainLoop();
    return false;
  }
  // The count is taken before the pass because a change in it is the only sign that a frame was
  // drawn.
  const unsigned int frames = director->getTotalFrames();
  director->mainLoop();
  const bool drew = director->getTotalFrames() != frames;
  if (drew && part) director->lastFramePart(part);
  return drew;
}

bool lastFrameWasWhole() {
  if (hooks().mainLoop) return true;
  return CCDirector::sharedDirector()->lastFrameWasWhole();
}

void mainLoopWithoutDrawing() {
  if (hooks().mainLoop) return;
  CCDirector::sharedDirector()->mainLoopWithoutDrawing();
}

bool hasWorkBesidesDrawing() {
  if (hooks().mainLoop) return false;
  return CCDirector::sharedDirector()->hasWorkBesidesDrawing();
}

bool isIdle() {
  if (hooks().mainLoop) return false;
  return CCDirector::sharedDirector()->isIdle();
}

void setNeedsRedraw() {
  if (hooks().mainLoop) return;
  CCDirector::sharedDirector()->setNeedsRedraw();
}

void restartClock() {
  if (hooks().mainLoop) return;
  CCDirector::sharedDirector()->setNextDeltaTimeZero(true);
}

void drawScene() {
  if (hooks().drawScene) return hooks().drawScene();
  CCDirector::sharedDirector()->drawScene();
}

void popAutoreleasePool() {
  CCPoolManager::sharedPoolManager()->pop();
}

CCEGLView* openGLView() {
  if (hooks().openGLView) return hooks().openGLView();
  return CCDirector::sharedDirector()->getOpenGLView();
}

void designResolutionChanged(float width, float height) {
  if (hooks().designResolutionChanged) return hooks().designResolutionChanged(width, height);
  CCDirector* director = CCDirector::sharedDirector();
  director->setWinSize(CCSize(width, height));
  director->createStatsLabel();
  director->setGLDefaultValues();
}

}  // namespace director_bridge
}  // namespace stage2d
