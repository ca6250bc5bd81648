/*
 * Sets up the engine's director on the shared GL view, runs a scene holding the main view, and
 * takes that view down again when the document closes. launch() hands control to run(), which
 * calls back applicationDidFinishLaunching(), and the outcome travels back through m_launched.
 * Undo and redo go out as engine notifications, so they need no pointer to the main view.
 */
#include "app/AppDelegate.h"

#include "engine/foundation/CCNotificationCenter.h"
#include "engine/platform/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"

namespace app {

using namespace stage2d;

AppDelegate::AppDelegate(const DrawView::ContextGuard& guard, WorkingCopyStart start)
    : m_guard(guard), m_start(start) {}

AppDelegate::~AppDelegate() { closeDocument(); }

bool AppDelegate::launch() {
  run();
  return m_launched;
}

bool AppDelegate::applicationDidFinishLaunching() {
  CCDirector* director = CCDirector::sharedDirector();
  CCEGLView* glView = CCEGLView::sharedOpenGLView();
  director->setOpenGLView(glView);
  director->setProjection(kCCDirectorProjection2D);
  const CCSize frame = glView->getFrameSize();
  director->setContentScaleFactor(1.0f);
  glView->setDesignResolutionSize(frame.width, frame.height, kResolutionNoBorder);
  director->setDisplayStats(false);
  director->setAnimationInterval(1.0 / 30);

  m_pMainView = MainView::create(m_guard, m_start);
  if (!m_pMainView) return false;
  CCScene* scene = CCScene::create();
  scene->addChild(m_pMainView);
  director->runWithScene(scene);
  // Set last: when MainView::create fails, this line is not reached and launch() answers false.
  m_launched = true;
  return true;
}

void AppDelegate::applicationDidEnterBackground() { CCDirector::sharedDirector()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { CCDirector::sharedDirector()->startAnimation(); }

// The cleared pointer makes a second call return at once, which matters because the destructor
// calls this again after an explicit close.
void AppDelegate::closeDocument() {
  if (!m_pMainView) return;
  m_pMainView->removeFromParent();
  m_pMainView->release();
  m_pMainView = nullptr;
}

void AppDelegate::undo() { CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationUndo"); }

void AppDelegate::redo() { CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationRedo"); }

}  // namespace app
