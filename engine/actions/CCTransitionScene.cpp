/*
 * Shows two scenes at once while one replaces the other in the director. Initialising retains both
 * scenes, and onEnter starts the incoming one while the outgoing one still runs. A subclass
 * animates them and ends by calling finish, which resets both and schedules setNewScene to make
 * the real replacement. When the transition itself exits, the outgoing scene gets its onExit and
 * the incoming one is told that the transition is over. Touch dispatch stays off from onEnter to
 * onExit.
 */
#include "engine/actions/CCTransitionScene.h"

#include "engine/actions/CCActionInstant.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCTouchDispatcher.h"

namespace stage2d {

CCTransitionScene::~CCTransitionScene() {
    // Either pointer may be null here, because initialising can fail before the scenes are stored.
    if (m_pInScene) m_pInScene->release();
    if (m_pOutScene) m_pOutScene->release();
}

CCTransitionScene* CCTransitionScene::create(float t, CCScene* scene) {
    return createInitialised<CCTransitionScene>([&](CCTransitionScene* transition) {
        return transition->initWithDuration(t, scene);
    });
}

bool CCTransitionScene::initWithDuration(float t, CCScene* scene) {
    if (!CCScene::init()) return false;
    // The incoming scene is entered and later run; without one there is nothing to switch to.
    if (!scene) return false;
    CCDirector* director = CCDirector::sharedDirector();
    // A scene cannot replace itself: it would be both the incoming and the outgoing one.
    if (scene == director->getRunningScene()) return false;
    m_fDuration = t;
    m_pInScene = scene;
    m_pInScene->retain();
    m_pOutScene = director->getRunningScene();
    // With no scene running yet, an empty one stands in, so later code can use m_pOutScene without
    // a null check.
    if (!m_pOutScene) m_pOutScene = CCScene::create();
    m_pOutScene->retain();
    // A virtual call, so a subclass chooses its drawing order here, once both scenes are set.
    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder() {
    m_bIsInSceneOnTop = true;
}

void CCTransitionScene::draw() {
    CCScene::draw();
    // The scene visited last is painted over the other.
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void CCTransitionScene::finish() {
    // Undoes whatever the animation did to either scene, as both may be shown again later.
    for (CCScene* scene : {m_pInScene, m_pOutScene}) {
        scene->setPosition(CCPoint(0, 0));
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->getCamera()->restore();
    }
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
    // Interval 0 leaves the replacement to the scheduler, so the transition is not replaced from
    // inside its own running action or onEnter.
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(float) {
    // Stops the repeating schedule, so the replacement happens only once.
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    CCDirector* director = CCDirector::sharedDirector();
    // Read before replaceScene so that it keeps the director's setting from before this switch;
    // cleanup uses it later.
    m_bIsSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(m_pInScene);
    // finish hid the outgoing scene; it must be visible again if it is kept and shown later.
    m_pOutScene->setVisible(true);
}

void CCTransitionScene::hideOutShowIn() {
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

CCFiniteTimeAction* CCTransitionScene::finishAction() {
    return CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish));
}

CCFiniteTimeAction* CCTransitionScene::hideOutShowInAction() {
    return CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn));
}

void CCTransitionScene::finishAtOnce() {
    hideOutShowIn();
    finish();
}

void CCTransitionScene::onEnter() {
    CCScene::onEnter();
    CCDirector::sharedDirector()->getTouchDispatcher()->setDispatchEvents(false);
    m_pOutScene->onExitTransitionDidStart();
    m_pInScene->onEnter();
}

void CCTransitionScene::onExit() {
    CCScene::onExit();
    CCDirector::sharedDirector()->getTouchDispatcher()->setDispatchEvents(true);
    m_pOutScene->onExit();
    m_pInScene->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup() {
    CCScene::cleanup();
    // The outgoing scene is cleaned up only if the director asked for it; the incoming one goes on
    // running and is left alone.
    if (m_bIsSendCleanupToScene) m_pOutScene->cleanup();
}

CCTransitionSceneOriented::~CCTransitionSceneOriented() = default;

CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene, tOrientation orientation) {
    return createInitialised<CCTransitionSceneOriented>(
        [&](CCTransitionSceneOriented* transition) { return transition->initWithDuration(t, scene, orientation); });
}

bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation) {
    if (!CCTransitionScene::initWithDuration(t, scene)) return false;
    // Set after the base initialiser, which already calls sceneOrder, so an override of that
    // cannot rely on the orientation.
    m_eOrientation = orientation;
    return true;
}

}  // namespace stage2d
