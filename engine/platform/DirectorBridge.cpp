#include "engine/platform/DirectorBridge.h"

#if __has_include("engine/scene/CCDirector.h")
#include "engine/scene/CCDirector.h"
#define STAGE2D_HAS_DIRECTOR 1
#endif
#if __has_include("engine/foundation/CCAutoreleasePool.h")
#include "engine/foundation/CCAutoreleasePool.h"
#define STAGE2D_HAS_POOLS 1
#endif

namespace stage2d {
namespace director_bridge {

namespace {
Hooks& hooks() {
  static Hooks h;
  return h;
}
}  // namespace

void setHooks(Hooks h) { hooks() = std::move(h); }

void mainLoop() {
  if (hooks().mainLoop) return hooks().mainLoop();
#ifdef STAGE2D_HAS_DIRECTOR
  CCDirector::sharedDirector()->mainLoop();
#endif
}

void drawScene() {
  if (hooks().drawScene) return hooks().drawScene();
#ifdef STAGE2D_HAS_DIRECTOR
  CCDirector::sharedDirector()->drawScene();
#endif
}

void popAutoreleasePool() {
#ifdef STAGE2D_HAS_POOLS
  CCPoolManager::sharedPoolManager()->pop();
#endif
}

CCEGLView* openGLView() {
  if (hooks().openGLView) return hooks().openGLView();
#ifdef STAGE2D_HAS_DIRECTOR
  return CCDirector::sharedDirector()->getOpenGLView();
#else
  return nullptr;
#endif
}

void designResolutionChanged(float width, float height) {
  if (hooks().designResolutionChanged) return hooks().designResolutionChanged(width, height);
#ifdef STAGE2D_HAS_DIRECTOR
  CCDirector* director = CCDirector::sharedDirector();
  director->setWinSize(CCSize(width, height));
  director->createStatsLabel();
  director->setGLDefaultValues();
#else
  (void)width;
  (void)height;
#endif
}

}  // namespace director_bridge
}  // namespace stage2d
