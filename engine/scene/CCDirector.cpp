#include "engine/scene/CCDirector.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "engine/actions/CCTransitionScene.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/platform/CCApplication.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/render/CCAnimationCache.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCLabelBMFont.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCSpriteFrameCache.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCAccelerometer.h"
#include "engine/scene/CCConfiguration.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCKeypadDispatcher.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCTouchDispatcher.h"
#include "kits/km/km.h"

namespace stage2d {

namespace {
CCDirector* s_SharedDirector = nullptr;
constexpr std::size_t kStatsTextSize = 10;
constexpr float kStatsRefreshSeconds = 0.5f;

// Seconds from one clock reading to a later one, in single precision.
float secondsBetween(const cc_timeval& from, const cc_timeval& to) {
    return static_cast<float>(to.tv_sec - from.tv_sec) + static_cast<float>(to.tv_usec - from.tv_usec) / 1000000.0f;
}
}  // namespace

CCDirector* CCDirector::sharedDirector() {
    if (!s_SharedDirector) {
        s_SharedDirector = new CCDisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

CCDirector::CCDirector() = default;

bool CCDirector::init() {
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pNotificationNode = nullptr;
    m_dAnimationInterval = m_dOldAnimationInterval = 1.0 / 60;
    m_pobScenesStack = new CCArray();
    m_eProjection = kCCDirectorProjectionDefault;
    m_pProjectionDelegate = nullptr;
    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_pFPSLabel = m_pSPFLabel = m_pDrawsLabel = nullptr;
    m_bDisplayStats = false;
    m_uTotalFrames = m_uFrames = 0;
    m_pszFPS = new char[kStatsTextSize]();
    m_pLastUpdate = new cc_timeval{0, 0};
    m_bPaused = false;
    m_bPurgeDirecotorInNextLoop = false;
    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;
    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kSchedulePrioritySystem, false);
    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();
    CCPoolManager::sharedPoolManager()->push();
    return true;
}

CCDirector::~CCDirector() {
    releaseStatsLabels();
    if (m_pRunningScene) m_pRunningScene->release();
    if (m_pNotificationNode) m_pNotificationNode->release();
    if (m_pobScenesStack) m_pobScenesStack->release();
    if (m_pScheduler) m_pScheduler->release();
    if (m_pActionManager) m_pActionManager->release();
    if (m_pTouchDispatcher) m_pTouchDispatcher->release();
    if (m_pKeypadDispatcher) m_pKeypadDispatcher->release();
    delete m_pAccelerometer;
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();
    delete m_pLastUpdate;
    delete[] m_pszFPS;
    s_SharedDirector = nullptr;
}

long CCDirector::getClassTypeInfo() {
    static const long id = getHashCodeByString(typeid(*this).name());
    return id;
}

// ---- services ----

void CCDirector::setScheduler(CCScheduler* scheduler) {
    if (scheduler == m_pScheduler) return;
    if (scheduler) scheduler->retain();
    if (m_pScheduler) m_pScheduler->release();
    m_pScheduler = scheduler;
}

void CCDirector::setActionManager(CCActionManager* actionManager) {
    if (actionManager == m_pActionManager) return;
    if (actionManager) actionManager->retain();
    if (m_pActionManager) m_pActionManager->release();
    m_pActionManager = actionManager;
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* touchDispatcher) {
    if (touchDispatcher == m_pTouchDispatcher) return;
    if (touchDispatcher) touchDispatcher->retain();
    if (m_pTouchDispatcher) m_pTouchDispatcher->release();
    m_pTouchDispatcher = touchDispatcher;
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* keypadDispatcher) {
    if (keypadDispatcher) keypadDispatcher->retain();
    if (m_pKeypadDispatcher) m_pKeypadDispatcher->release();
    m_pKeypadDispatcher = keypadDispatcher;
}

void CCDirector::setAccelerometer(CCAccelerometer* accelerometer) {
    if (accelerometer == m_pAccelerometer) return;
    delete m_pAccelerometer;
    m_pAccelerometer = accelerometer;
}

void CCDirector::purgeCachedData() {
    CCLabelBMFont::purgeCachedData();
    if (m_pobOpenGLView != nullptr) {
        CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    }
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

void CCDirector::getFPSImageData(unsigned char**, unsigned int*) {}

// ---- the frame ----

void CCDirector::calculateDeltaTime() {
    cc_timeval now{0, 0};
    if (CCTime::gettimeofdayStage2d(&now, nullptr) != 0) {
        m_fDeltaTime = 0;
        return;
    }
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    } else {
        m_fDeltaTime = secondsBetween(*m_pLastUpdate, now);
        // A clock step backwards (or a NaN) gives 0; a long stall is not clamped.
        if (!(m_fDeltaTime > 0)) m_fDeltaTime = 0;
    }
    *m_pLastUpdate = now;
}

namespace {
CCDirector::RedrawLimit* s_pRedrawLimit = nullptr;
}  // namespace

CCDirector::RedrawLimit::RedrawLimit() : m_pOuter(s_pRedrawLimit) { s_pRedrawLimit = this; }

CCDirector::RedrawLimit::~RedrawLimit() {
    s_pRedrawLimit = m_pOuter;
    // The GL work under the view's lock is known to change nothing outside the part: the lock is no change
    // of unknown extent, which would make the next frame draw the whole view.
    if (m_bLimited && !m_pOuter) {
        if (EAGLView* view = EAGLView::sharedEGLView()) view->describeLockedChange();
    }
    if (!m_bAsked) return;
    CCDirector* director = s_SharedDirector;
    if (!director) return;
    if (m_bLimited) director->setNeedsRedrawInRect(m_oPart.part());
    else director->setNeedsRedraw();
}

void CCDirector::RedrawLimit::limitTo(const CCRect& rect) {
    m_oPart.askPart(rect);
    m_bLimited = true;
}

void CCDirector::RedrawLimit::changesNothingShown() { m_bLimited = true; }

void CCDirector::setNeedsRedraw() {
    if (s_pRedrawLimit) {
        s_pRedrawLimit->m_bAsked = true;
        return;
    }
    m_oPendingRedraw.askWhole();
}

void CCDirector::setNeedsRedrawInRect(const CCRect& rect) { m_oPendingRedraw.askPart(rect); }

bool CCDirector::lastFramePart(int box[4]) const {
    if (!m_bLastFramePart) return false;
    std::copy(m_aLastFrameBox, m_aLastFrameBox + 4, box);
    return true;
}

void CCDirector::requestRedraw() {
    if (s_SharedDirector) s_SharedDirector->setNeedsRedraw();
}

bool CCDirector::isIdle() {
    if (m_oPendingRedraw.isOwed() || m_pNextScene || m_bPaused || m_bDisplayStats) return false;
    return !hasWorkBesidesDrawing();
}

bool CCDirector::hasWorkBesidesDrawing() {
    if (m_bPurgeDirecotorInNextLoop || m_pScheduler->hasCallbacksToRun()) return true;
    if (m_pActionManager && m_pActionManager->hasRunningActions()) return true;
    return CCPoolManager::sharedPoolManager()->getCurReleasePool()->pendingCount() != 0;
}

void CCDirector::drawScene() {
    tick();
    // Drawn on demand (a new size): the view's framebuffer may hold nothing of the frames before.
    m_oPendingRedraw.askWhole();
    renderScene();
}

bool CCDirector::tick() {
    calculateDeltaTime();
    if (m_bPaused) return false;
    const unsigned long callbacks = m_pScheduler->callbacksRun();
    const unsigned long steps = m_pActionManager ? m_pActionManager->stepsRun() : 0;
    m_pScheduler->update(m_fDeltaTime);
    return m_pScheduler->callbacksRun() != callbacks || (m_pActionManager && m_pActionManager->stepsRun() != steps);
}

void CCDirector::renderScene() {
    // Taken before the scene is visited: a node that changes while it is drawn gets one more frame.
    const PendingRedraw owed = m_oPendingRedraw.take();
    bool whole = owed.isWhole() || !m_pobOpenGLView || m_pNextScene;
    const CCRect part = owed.part();
    m_bLastFramePart = false;
    // A part of the view: everything drawn this frame is cut to it (the view keeps its other pixels from the
    // frames before), whole pixels around it, so that a texture's filtering at its edge is drawn too.
    GLint oldBox[4] = {0, 0, 0, 0};
    const GLboolean oldScissor = glIsEnabled(GL_SCISSOR_TEST);
    // Cut to the view first: a part asked for may reach far beyond it (a cell of a photo shown at a large zoom).
    const float x0 = std::max(0.0f, std::floor(part.getMinX()) - 1), y0 = std::max(0.0f, std::floor(part.getMinY()) - 1);
    const float x1 = std::min(m_obWinSizeInPoints.width, std::ceil(part.getMaxX()) + 1);
    const float y1 = std::min(m_obWinSizeInPoints.height, std::ceil(part.getMaxY()) + 1);
    if (x1 <= x0 || y1 <= y0) whole = true;
    // A whole frame draws only what the user can see of the view: the rest lies under opaque views.
    EAGLView* shownView = whole && m_pobOpenGLView ? EAGLView::sharedEGLView() : nullptr;
    int shown[4] = {0, 0, 0, 0};
    const bool cut = shownView && shownView->shownPartInPixels(shown);
    if (!whole || cut) {
        glGetIntegerv(GL_SCISSOR_BOX, oldBox);
        glEnable(GL_SCISSOR_TEST);
        if (cut) glScissor(shown[0], shown[1], shown[2], shown[3]);
        else m_pobOpenGLView->setScissorInPoints(x0, y0, x1 - x0, y1 - y0);
        glGetIntegerv(GL_SCISSOR_BOX, m_aLastFrameBox);
        m_bLastFramePart = true;
    }
    m_bLastFrameWhole = whole;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (m_pNextScene) setNextScene();
    kmGLPushMatrix();
    if (m_pRunningScene) m_pRunningScene->visit();
    if (m_pNotificationNode) m_pNotificationNode->visit();
    if (m_bDisplayStats) showStats();
    kmGLPopMatrix();
    if (m_bLastFramePart) {
        glScissor(oldBox[0], oldBox[1], oldBox[2], oldBox[3]);
        if (!oldScissor) glDisable(GL_SCISSOR_TEST);
    }
    m_uTotalFrames++;
    if (m_pobOpenGLView) m_pobOpenGLView->swapBuffers();
    if (m_bDisplayStats) calculateMPF();
}

void CCDirector::setNextScene() {
    const bool runningIsTransition = dynamic_cast<CCTransitionScene*>(m_pRunningScene) != nullptr;
    const bool newIsTransition = dynamic_cast<CCTransitionScene*>(m_pNextScene) != nullptr;
    if (!newIsTransition && m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        if (m_bSendCleanupToScene) m_pRunningScene->cleanup();
    }
    if (m_pRunningScene) m_pRunningScene->release();
    m_pRunningScene = m_pNextScene;
    m_pNextScene->retain();
    m_pNextScene = nullptr;
    if (!runningIsTransition && m_pRunningScene) {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

void CCDirector::pause() {
    if (m_bPaused) return;
    m_dOldAnimationInterval = m_dAnimationInterval;
    setAnimationInterval(1 / 4.0);
    m_bPaused = true;
}

void CCDirector::resume() {
    if (!m_bPaused) return;
    setAnimationInterval(m_dOldAnimationInterval);
    CCTime::gettimeofdayStage2d(m_pLastUpdate, nullptr);
    m_bPaused = false;
    m_fDeltaTime = 0;
}

// ---- scenes ----

unsigned int CCDirector::sceneStackCount() const {
    return m_pobScenesStack ? m_pobScenesStack->count() : 0u;
}

void CCDirector::runWithScene(CCScene* scene) {
    pushScene(scene);
    startAnimation();
}

void CCDirector::pushScene(CCScene* scene) {
    if (!scene) return;
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(scene);
    m_pNextScene = scene;
}

void CCDirector::replaceScene(CCScene* scene) {
    if (!scene) return;
    const unsigned int count = m_pobScenesStack->count();
    // Replacing needs a scene to replace; with none, the scene is simply the first one.
    if (count == 0) {
        pushScene(scene);
        m_bSendCleanupToScene = true;
        return;
    }
    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(count - 1, scene, true);
    m_pNextScene = scene;
}

void CCDirector::popScene() {
    if (m_pobScenesStack->count() == 0) return;
    m_pobScenesStack->removeLastObject(true);
    const unsigned int count = m_pobScenesStack->count();
    if (count == 0) {
        end();
    } else {
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->objectAtIndex(count - 1));
    }
}

void CCDirector::popToRootScene() {
    unsigned int count = m_pobScenesStack->count();
    if (count == 1) {
        m_pobScenesStack->removeLastObject(true);
        end();
        return;
    }
    while (count > 1) {
        auto* current = static_cast<CCScene*>(m_pobScenesStack->lastObject());
        if (current->isRunning()) {
            current->onExitTransitionDidStart();
            current->onExit();
        }
        current->cleanup();
        m_pobScenesStack->removeLastObject(true);
        --count;
    }
    m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->lastObject());
    m_bSendCleanupToScene = false;
}

void CCDirector::end() {
    m_bPurgeDirecotorInNextLoop = true;
}

void CCDirector::setNotificationNode(CCNode* node) {
    if (node) node->retain();
    if (m_pNotificationNode) m_pNotificationNode->release();
    m_pNotificationNode = node;
    setNeedsRedraw();
}

void CCDirector::purgeDirector() {
    getScheduler()->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();
    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pobScenesStack->removeAllObjects();
    stopAnimation();
    releaseStatsLabels();
    CCLabelBMFont::purgeCachedData();
    ccDrawFree();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    CCFileUtils::purgeFileUtils();
    CCConfiguration::purgeConfiguration();
    CCUserDefault::purgeSharedUserDefault();
    CCNotificationCenter::purgeNotificationCenter();
    ccGLInvalidateStateCache();
    if (m_pobOpenGLView) m_pobOpenGLView->end();
    m_pobOpenGLView = nullptr;
    release();
}

// ---- view and projection ----

void CCDirector::setOpenGLView(CCEGLView* view) {
    if (view == m_pobOpenGLView) return;
    if (m_pobOpenGLView) delete m_pobOpenGLView;
    m_pobOpenGLView = view;
    m_obWinSizeInPoints = view ? view->getDesignResolutionSize() : CCSizeZero;
    createStatsLabel();
    if (m_pobOpenGLView) {
        setGLDefaultValues();
        m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    }
    if (m_pTouchDispatcher) m_pTouchDispatcher->setDispatchEvents(true);
}

void CCDirector::setViewport() {
    if (m_pobOpenGLView) {
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
    }
}

float CCDirector::getZEye() const {
    return m_obWinSizeInPoints.height / 1.1566f;
}

void CCDirector::setProjection(ccDirectorProjection projection) {
    const CCSize size = m_obWinSizeInPoints;
    setNeedsRedraw();
    setViewport();
    switch (projection) {
        case kCCDirectorProjection2D: {
            kmGLMatrixMode(KM_GL_PROJECTION);
            kmGLLoadIdentity();
            kmMat4 ortho;
            kmMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1024, 1024);
            kmGLMultMatrix(&ortho);
            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            break;
        }
        case kCCDirectorProjection3D: {
            const float zeye = getZEye();
            kmMat4 perspective, lookAt;
            kmGLMatrixMode(KM_GL_PROJECTION);
            kmGLLoadIdentity();
            kmMat4PerspectiveProjection(&perspective, 60, size.width / size.height, 0.1f, zeye * 2);
            kmGLMultMatrix(&perspective);
            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            kmVec3 eye, center, up;
            kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
            kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
            kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
            kmMat4LookAt(&lookAt, &eye, &center, &up);
            kmGLMultMatrix(&lookAt);
            break;
        }
        case kCCDirectorProjectionCustom:
            if (m_pProjectionDelegate) m_pProjectionDelegate->applyProjection();
            break;
        default:
            break;
    }
    m_eProjection = projection;
    ccSetProjectionMatrixDirty();
}

void CCDirector::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::setAlphaBlending(bool on) {
    if (on) ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else ccGLBlendFunc(GL_ONE, GL_ZERO);
}

void CCDirector::setDepthTest(bool on) {
    if (on) {
        glClearDepth(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// ---- sizes and coordinates ----

CCSize CCDirector::getWinSizeInPixels() const {
    return CCSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                  m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize() const {
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : CCSizeZero;
}

CCPoint CCDirector::getVisibleOrigin() const {
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : CCPointZero;
}

namespace {
void currentTransform(kmMat4* out) {
    kmMat4 projection, modelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(out, &projection, &modelview);
}
}  // namespace

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) {
    kmMat4 transform, inverse;
    currentTransform(&transform);
    kmMat4Inverse(&inverse, &transform);
    const float zClip = transform.mat[14] / transform.mat[15];
    const CCSize glSize = m_pobOpenGLView ? m_pobOpenGLView->getDesignResolutionSize()
                                          : m_obWinSizeInPoints;
    kmVec3 clip, glCoord;
    kmVec3Fill(&clip, 2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip);
    kmVec3TransformCoord(&glCoord, &clip, &inverse);
    return CCPoint(glCoord.x, glCoord.y);
}

CCPoint CCDirector::convertToUI(const CCPoint& glPoint) {
    kmMat4 transform;
    currentTransform(&transform);
    kmVec3 clip, glCoord;
    kmVec3Fill(&glCoord, glPoint.x, glPoint.y, 0.0f);
    kmVec3TransformCoord(&clip, &glCoord, &transform);
    const CCSize glSize = m_pobOpenGLView ? m_pobOpenGLView->getDesignResolutionSize()
                                          : m_obWinSizeInPoints;
    return CCPoint(static_cast<float>(glSize.width * (clip.x * 0.5 + 0.5)),
                   static_cast<float>(glSize.height * (0.5 - clip.y * 0.5)));
}

void CCDirector::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor == m_fContentScaleFactor) return;
    m_fContentScaleFactor = scaleFactor;
    createStatsLabel();
}

// ---- statistics ----

int CCDirector::statsFontSize(const CCSize& winSize) {
    return static_cast<int>(std::min(winSize.width, winSize.height) / 320.0f * 24.0f);
}

void CCDirector::createStatsLabel() {
    if (m_pFPSLabel && m_pSPFLabel) {
        releaseStatsLabels();
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }
    const float fontSize = static_cast<float>(statsFontSize(m_obWinSizeInPoints));
    m_pFPSLabel = CCLabelTTF::create("00.0", "Arial", fontSize);
    m_pSPFLabel = CCLabelTTF::create("0.000", "Arial", fontSize);
    m_pDrawsLabel = CCLabelTTF::create("000", "Arial", fontSize);
    const CCPoint origin = getVisibleOrigin();
    const struct {
        CCLabelTTF* label;
        float k;
    } placements[] = {{m_pDrawsLabel, 5}, {m_pSPFLabel, 3}, {m_pFPSLabel, 1}};
    for (const auto& placement : placements) {
        if (!placement.label) continue;
        placement.label->retain();
        const CCSize size = placement.label->getContentSize();
        placement.label->setPosition(ccpAdd(CCPoint(size.width / 2, size.height * placement.k / 2), origin));
    }
}

void CCDirector::releaseStatsLabels() {
    for (CCLabelTTF** label : {&m_pFPSLabel, &m_pSPFLabel, &m_pDrawsLabel}) {
        if (*label) (*label)->release();
        *label = nullptr;
    }
}

void CCDirector::showStats() {
    m_uFrames++;
    m_fAccumDt += m_fDeltaTime;
    if (m_bDisplayStats && m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel) {
        if (m_fAccumDt > kStatsRefreshSeconds) {
            snprintf(m_pszFPS, kStatsTextSize, "%.3f", m_fSecondsPerFrame);
            m_pSPFLabel->setString(m_pszFPS);
            m_fFrameRate = m_uFrames / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0;
            snprintf(m_pszFPS, kStatsTextSize, "%.1f", m_fFrameRate);
            m_pFPSLabel->setString(m_pszFPS);
            snprintf(m_pszFPS, kStatsTextSize, "%4u", g_uNumberOfDraws);
            m_pDrawsLabel->setString(m_pszFPS);
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }
    g_uNumberOfDraws = 0;
}

void CCDirector::calculateMPF() {
    cc_timeval now{0, 0};
    CCTime::gettimeofdayStage2d(&now, nullptr);
    m_fSecondsPerFrame = secondsBetween(*m_pLastUpdate, now);
}

// ---- CCDisplayLinkDirector ----

CCDisplayLinkDirector::~CCDisplayLinkDirector() = default;

void CCDisplayLinkDirector::mainLoop() { pass(true); }

void CCDisplayLinkDirector::mainLoopWithoutDrawing() { pass(false); }

void CCDisplayLinkDirector::pass(bool draw) {
    if (m_bPurgeDirecotorInNextLoop) {
        m_bPurgeDirecotorInNextLoop = false;
        purgeDirector();
    } else if (!m_bInvalid) {
        // The scheduler ticks every pass; the scene is drawn when something shown may have changed. A paused
        // director keeps drawing at its slow rate, and the statistics change every frame.
        const bool ran = tick();
        // What ran may have changed anything shown: the whole view is drawn.
        if (ran || m_pNextScene || m_bPaused || m_bDisplayStats) m_oPendingRedraw.askWhole();
        if (draw && m_oPendingRedraw.isOwed()) renderScene();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

void CCDisplayLinkDirector::stopAnimation() {
    m_bInvalid = true;
}

void CCDisplayLinkDirector::startAnimation() {
    CCTime::gettimeofdayStage2d(m_pLastUpdate, nullptr);
    m_bInvalid = false;
    if (CCApplication* application = CCApplication::sharedApplication()) {
        application->setAnimationInterval(m_dAnimationInterval);
    }
}

void CCDisplayLinkDirector::setAnimationInterval(double value) {
    m_dAnimationInterval = value;
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

}  // namespace stage2d
