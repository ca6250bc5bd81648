// The director owns the frame: the running scene and the scene stack, the GL view, the projection, and
// the per-frame services (scheduler, action manager, touch and keypad dispatchers).
#ifndef QUELLANE_ENGINE_SCENE_CCDIRECTOR_H
#define QUELLANE_ENGINE_SCENE_CCDIRECTOR_H

#include "engine/render/ccTypes.h"
#include "engine/platform/CCTime.h"
#include "engine/platform/CCTypeInfo.h"
#include "engine/scene/PendingRedraw.h"
#include "engine/scene/SceneFoundation.h"

namespace stage2d {

class CCScene;
class CCNode;
class CCScheduler;
class CCActionManager;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCAccelerometer;
class CCEGLView;
class CCLabelTTF;

typedef enum {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
} ccDirectorProjection;

class CCDirectorDelegate {
public:
    virtual ~CCDirectorDelegate() = default;
    virtual void applyProjection() = 0;
};

class CCDirector : public CCObject, public TypeInfo {
public:
    CCDirector();
    ~CCDirector() override;

    static CCDirector* sharedDirector();

    virtual bool init();
    long getClassTypeInfo() override;
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;
    // A pass of the main loop that draws nothing, for a view that cannot be shown: the scheduler and the purge
    // run as in any pass, and the frame owed waits for the next pass that draws.
    virtual void mainLoopWithoutDrawing() = 0;

    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* touchDispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* keypadDispatcher);
    virtual CCAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    virtual void setAccelerometer(CCAccelerometer* accelerometer);
    virtual float getDeltaTime() const { return m_fDeltaTime; }

    // ---- the frame ----
    // One whole frame: the clock and the scheduler (tick), then the scene drawn (renderScene).
    void drawScene();
    // The clock read and, unless paused, the scheduler's update. True when an update, a timer or an action ran.
    bool tick();
    // The scene drawn: the deferred scene switch, the running scene and the notification node.
    void renderScene();
    // A frame is drawn only when something shown may have changed, so that a program at rest draws nothing.
    // What the scheduler runs draws the frame it ran in; everything else (a node or texture changed, a touch,
    // GL content drawn by other code, a new size) asks for the next pass's frame here.
    // The whole view is drawn unless every request since the last frame named a part of it: then the frame
    // draws those parts alone (their bounding rectangle, through the scissor), so that a small change (a
    // stroke's dabs) costs the same in any size of window.
    void setNeedsRedraw();
    // Asks for a part of the view (points, GL's bottom-left origin) to be drawn again.
    void setNeedsRedrawInRect(const CCRect& rect);
    bool needsRedraw() const { return m_oPendingRedraw.isOwed(); }
    // The part of the view the last frame drew, in the view's pixels (x, y, width, height, bottom-left
    // origin); false when it drew the whole view.
    bool lastFramePart(int box[4]) const;
    // Whether the last frame was owed whole: it drew the whole view, or all of the part of it the user sees
    // (then lastFramePart gives that part).
    bool lastFrameWasWhole() const { return m_bLastFrameWhole; }
    // While one lives, requests for the whole view made by the work it wraps (a render texture asks for the
    // whole view whatever it drew) are collected; when it ends they become a request for the part given to
    // limitTo, or for the whole view when none was given. Main thread; they nest.
    class RedrawLimit {
    public:
        RedrawLimit();
        ~RedrawLimit();
        RedrawLimit(const RedrawLimit&) = delete;
        RedrawLimit& operator=(const RedrawLimit&) = delete;
        // The part of the view (points, bottom-left origin) that holds everything the work changed. A limit
        // given a part that wraps all the GL work done under the view's context lock, taken once, also tells
        // the view that this lock changed nothing else.
        void limitTo(const CCRect& rect);
        // The work changes nothing the view shows (it only reads or prepares GL state): no part to draw, and
        // the lock it takes of the view, taken once, is no change either. A part given later still counts.
        void changesNothingShown();
    private:
        friend class CCDirector;
        RedrawLimit* m_pOuter;
        bool m_bAsked = false;
        bool m_bLimited = false;
        PendingRedraw m_oPart;  // the parts given to limitTo
    };
    // setNeedsRedraw() on the shared director when there is one; never creates one.
    static void requestRedraw();
    // True when the next pass of the main loop would only read the clock: no frame to draw, no scene to switch
    // to, no purge, no callback or action that could run and nothing waiting in the autorelease pool. Such a
    // pass touches no GL object, so the frame timer runs it without the context.
    bool isIdle();
    // True when a pass would run anything besides drawing a frame: a purge, a callback or action that could run,
    // or objects waiting in the autorelease pool.
    bool hasWorkBesidesDrawing();
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { m_bNextDeltaTimeZero = nextDeltaTimeZero; }
    double getAnimationInterval() const { return m_dAnimationInterval; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    bool isPaused() const { return m_bPaused; }
    void pause();
    void resume();

    // ---- scenes ----
    CCScene* getRunningScene() const { return m_pRunningScene; }
    CCScene* getNextScene() const { return m_pNextScene; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }
    unsigned int sceneStackCount() const;
    void runWithScene(CCScene* scene);
    void pushScene(CCScene* scene);
    void replaceScene(CCScene* scene);
    void popScene();
    void popToRootScene();
    void end();
    bool isPurgePending() const { return m_bPurgeDirecotorInNextLoop; }
    CCNode* getNotificationNode() const { return m_pNotificationNode; }
    void setNotificationNode(CCNode* node);

    // ---- view and projection ----
    void setOpenGLView(CCEGLView* view);
    CCEGLView* getOpenGLView() const { return m_pobOpenGLView; }
    void setViewport();
    void setProjection(ccDirectorProjection projection);
    ccDirectorProjection getProjection() const { return m_eProjection; }
    float getZEye() const;
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    CCDirectorDelegate* getDelegate() const { return m_pProjectionDelegate; }
    void setDelegate(CCDirectorDelegate* delegate) { m_pProjectionDelegate = delegate; }

    // ---- sizes and coordinates ----
    CCSize getWinSize() const { return m_obWinSizeInPoints; }
    // Written by the view when its design resolution changes.
    void setWinSize(const CCSize& size) { m_obWinSizeInPoints = size; }
    CCSize getWinSizeInPixels() const;
    CCSize getVisibleSize() const;
    CCPoint getVisibleOrigin() const;
    CCPoint convertToGL(const CCPoint& uiPoint);
    CCPoint convertToUI(const CCPoint& glPoint);
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    // ---- services ----
    void purgeCachedData();
    void getFPSImageData(unsigned char** data, unsigned int* length);

    // ---- statistics ----
    bool isDisplayStats() const { return m_bDisplayStats; }
    void setDisplayStats(bool displayStats) { m_bDisplayStats = displayStats; }
    void createStatsLabel();
    CCLabelTTF* getFPSLabel() const { return m_pFPSLabel; }
    CCLabelTTF* getSPFLabel() const { return m_pSPFLabel; }
    CCLabelTTF* getDrawsLabel() const { return m_pDrawsLabel; }
    float getFrameRate() const { return m_fFrameRate; }
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    static int statsFontSize(const CCSize& winSize);

protected:
    void purgeDirector();
    void setNextScene();
    void showStats();
    void calculateMPF();
    void releaseStatsLabels();
    void calculateDeltaTime();

    CCScheduler* m_pScheduler = nullptr;
    CCActionManager* m_pActionManager = nullptr;
    CCTouchDispatcher* m_pTouchDispatcher = nullptr;
    CCKeypadDispatcher* m_pKeypadDispatcher = nullptr;
    CCAccelerometer* m_pAccelerometer = nullptr;
    float m_fDeltaTime = 0.0f;
    bool m_bPurgeDirecotorInNextLoop = false;
    CCEGLView* m_pobOpenGLView = nullptr;
    double m_dAnimationInterval = 0.0;
    double m_dOldAnimationInterval = 0.0;
    bool m_bDisplayStats = false;
    float m_fAccumDt = 0.0f;
    float m_fFrameRate = 0.0f;
    CCLabelTTF* m_pFPSLabel = nullptr;
    CCLabelTTF* m_pSPFLabel = nullptr;
    CCLabelTTF* m_pDrawsLabel = nullptr;
    bool m_bPaused = false;
    unsigned int m_uTotalFrames = 0;
    unsigned int m_uFrames = 0;
    float m_fSecondsPerFrame = 0.0f;
    CCScene* m_pRunningScene = nullptr;
    CCScene* m_pNextScene = nullptr;
    bool m_bSendCleanupToScene = false;
    CCArray* m_pobScenesStack = nullptr;
    cc_timeval* m_pLastUpdate = nullptr;
    bool m_bNextDeltaTimeZero = false;
    ccDirectorProjection m_eProjection = kCCDirectorProjectionDefault;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor = 1.0f;
    char* m_pszFPS = nullptr;
    CCNode* m_pNotificationNode = nullptr;
    CCDirectorDelegate* m_pProjectionDelegate = nullptr;
    // What the next frame must draw; renderScene alone takes it.
    PendingRedraw m_oPendingRedraw = PendingRedraw::whole();  // the first frame is always drawn
    bool m_bLastFramePart = false;
    bool m_bLastFrameWhole = false;  // owed whole (drawn over the shown part of the view when it has one)
    int m_aLastFrameBox[4] = {0, 0, 0, 0};
};

// The director that the frame timer drives.
class CCDisplayLinkDirector : public CCDirector {
public:
    CCDisplayLinkDirector() = default;
    ~CCDisplayLinkDirector() override;

    void mainLoop() override;
    void mainLoopWithoutDrawing() override;
    void setAnimationInterval(double value) override;
    void startAnimation() override;
    void stopAnimation() override;

    bool isAnimationStopped() const { return m_bInvalid; }

protected:
    bool m_bInvalid = false;

private:
    void pass(bool draw);
};

}  // namespace stage2d

#endif
