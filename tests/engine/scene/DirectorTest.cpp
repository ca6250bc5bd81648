/*
 * Drives CCDirector one mainLoop() call at a time on a GL target and checks scene switches,
 * pausing, timing, projections, the statistics labels and the final purge. Scene changes and end()
 * only leave a request that the next mainLoop() carries out, so tests make a request, run frames
 * and then compare. LoggingScene writes its lifecycle calls into the fixture's log, where their
 * order can be read. The director is shared: a purge ends it, and sharedDirector() must be asked
 * again for the new one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "engine/actions/CCTransitionScene.h"
#include "engine/platform/CCApplication.h"
#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/CCEGLView.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCShaderCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayerColor.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCTouch.h"
#include "engine/scene/CCTouchDispatcher.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "kits/appkit/Timer.h"
#include "tests/support/GLTestFixture.h"

using namespace stage2d;
using scenetest::Log;

namespace {

// Each lifecycle override logs its name before calling the base, so the entries keep the order in
// which the calls arrive. The log is borrowed and must outlive the scene; the fixture's log does,
// since TearDown() purges the director before the fixture's members are destroyed.
class LoggingScene : public CCScene {
public:
    LoggingScene(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    static LoggingScene* make(const std::string& name, Log* log) {
        auto* scene = new LoggingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override { m_log->push_back(m_name + ".enter"); CCScene::onEnter(); }
    void onEnterTransitionDidFinish() override {
        m_log->push_back(m_name + ".enterDone");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->push_back(m_name + ".exitStart");
        CCScene::onExitTransitionDidStart();
    }
    void onExit() override { m_log->push_back(m_name + ".exit"); CCScene::onExit(); }
    void cleanup() override { m_log->push_back(m_name + ".cleanup"); CCScene::cleanup(); }
    void update(float) override { ++updates; }
    int updates = 0;

private:
    std::string m_name;
    Log* m_log;
};

// Each test gets a fresh director on a current GL context and purges it at the end.
class DirectorTest : public testgl::GLTestFixture {
protected:
    void SetUp() override {
        GLTestFixture::SetUp();
        director = CCDirector::sharedDirector();
    }
    // end() only requests the purge and mainLoop() performs it, which has to happen while the GL
    // context still exists. The director is fetched afresh because a test may have purged the one
    // in the member.
    void TearDown() override {
        CCDirector::sharedDirector()->end();
        CCDirector::sharedDirector()->mainLoop();
        GLTestFixture::TearDown();
    }
    // Runs n frames back to back with no waiting, so the time measured between them is whatever
    // really passed.
    void frames(int n) {
        for (int i = 0; i < n; ++i) director->mainLoop();
    }
    CCDirector* director = nullptr;
    Log log;
};

TEST_F(DirectorTest, RunsASceneFrameAfterFrame) {
    LoggingScene* scene = LoggingScene::make("A", &log);
    scene->scheduleUpdate();
    director->runWithScene(scene);
    EXPECT_EQ(director->getRunningScene(), nullptr) << "the switch waits for the next frame";
    frames(5);
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(director->getTotalFrames(), 5u);
    EXPECT_EQ(scene->updates, 4) << "registered paused; resumed when the scene entered in the first frame";
    EXPECT_EQ(log, (Log{"A.enter", "A.enterDone"}));
}

TEST_F(DirectorTest, PushReplaceAndPopSendTheLifecycleCalls) {
    // Scenes are made right before they are handed over: the frame's pool drain frees what nobody holds.
    LoggingScene* a = LoggingScene::make("A", &log);
    director->runWithScene(a);
    frames(1);
    log.clear();

    LoggingScene* b = LoggingScene::make("B", &log);
    director->pushScene(b);
    frames(1);
    // A stays on the stack below B, so it exits without a cleanup and can enter again later.
    EXPECT_EQ(log, (Log{"A.exitStart", "A.exit", "B.enter", "B.enterDone"}));
    EXPECT_EQ(director->sceneStackCount(), 2u);

    log.clear();
    LoggingScene* c = LoggingScene::make("C", &log);
    director->replaceScene(c);
    EXPECT_EQ(director->getRunningScene(), b);
    frames(1);
    // A replaced scene leaves the stack for good, hence the cleanup between its exit and C's
    // entry.
    EXPECT_EQ(log, (Log{"B.exitStart", "B.exit", "B.cleanup", "C.enter", "C.enterDone"}));

    log.clear();
    director->popScene();
    frames(1);
    EXPECT_EQ(log, (Log{"C.exitStart", "C.exit", "C.cleanup", "A.enter", "A.enterDone"}));

    log.clear();
    // Popping the last scene leaves nothing to run, so the director turns it into a purge request.
    director->popScene();
    EXPECT_TRUE(director->isPurgePending());
    frames(1);  // purges instead of drawing
    EXPECT_EQ(log, (Log{"A.exitStart", "A.exit", "A.cleanup"}));
    CCDirector* fresh = CCDirector::sharedDirector();
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    EXPECT_EQ(fresh->sceneStackCount(), 0u);
    director = fresh;
}

TEST_F(DirectorTest, ATransitionStandsBetweenTheScenesWithoutDoubleCalls) {
    LoggingScene* a = LoggingScene::make("A", &log);
    director->runWithScene(a);
    frames(1);
    log.clear();

    LoggingScene* b = LoggingScene::make("B", &log);
    // The transition takes the running scene as its outgoing one when it is created, so A must
    // already be running.
    CCTransitionScene* transition = CCTransitionScene::create(0.5f, b);
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->getOutScene(), a);
    director->replaceScene(transition);
    frames(1);
    // The transition enters B and starts A's exit, but A.exit and B.enterDone wait until it
    // finishes.
    EXPECT_EQ(log, (Log{"A.exitStart", "B.enter"}));
    EXPECT_FALSE(director->getTouchDispatcher()->isDispatchEvents()) << "touches are off while it plays";

    log.clear();
    transition->finish();
    frames(2);  // the scheduled hand-over fires on its second tick and the switch follows in that frame
    // Neither A.exitStart nor B.enter shows up again when B becomes the running scene, and A's
    // cleanup comes last.
    EXPECT_EQ(log, (Log{"A.exit", "B.enterDone", "A.cleanup"}));
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
    EXPECT_EQ(CCTransitionScene::create(0.5f, nullptr), nullptr);
}

TEST_F(DirectorTest, PauseDrawsAtFourFramesASecondWithTheSchedulerFrozen) {
    LoggingScene* scene = LoggingScene::make("A", &log);
    scene->scheduleUpdate();
    director->runWithScene(scene);
    director->setAnimationInterval(1.0 / 30);
    frames(2);
    const int before = scene->updates;
    director->pause();
    // The second pause must not save 0.25 as the interval to go back to; otherwise resume() could
    // not restore 1/30.
    director->pause();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    frames(3);
    EXPECT_EQ(scene->updates, before);
    EXPECT_EQ(director->getTotalFrames(), 5u) << "paused frames are still drawn";
    director->resume();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    // The time spent paused must not reach the scheduler as one large step, so the delta starts
    // again at 0.
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    frames(1);
    EXPECT_EQ(scene->updates, before + 1);
}

// The application object the director restarts the frame timer through.
class TimerApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(DirectorTest, PauseAndResumeSetTheFrameTimerThroughTheApplication) {
    TimerApplication application;
    director->runWithScene(CCScene::create());
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    struct Step {
        const char* what;
        std::function<void()> act;
        int frames;  // the timer's interval, in sixtieths of a second
    };
    // The steps build on each other in this order. 1/30 s is 2 sixtieths and the paused 0.25 s is
    // 15; the repeated pause and resume must change nothing.
    const Step steps[] = {
        {"30 frames a second", [&] { director->setAnimationInterval(1.0 / 30); }, 2},
        {"pause", [&] { director->pause(); }, 15},
        {"pause again", [&] { director->pause(); }, 15},
        {"resume", [&] { director->resume(); }, 2},
        {"resume again", [&] { director->resume(); }, 2},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(caller->interval(), step.frames) << step.what;
        EXPECT_TRUE(caller->renderTimer() && std::abs(caller->renderTimer()->interval() - step.frames / 60.0) < 1e-6)
            << step.what;
    }
    // The caller is shared, so it is ended here, before the local application object goes out of
    // scope.
    caller->end();
}

TEST_F(DirectorTest, EndPurgesAtTheNextPassAndANewDirectorIsFresh) {
    LoggingScene* scene = LoggingScene::make("A", &log);
    director->runWithScene(scene);
    frames(1);
    director->end();
    EXPECT_EQ(director->getRunningScene(), scene) << "nothing happens before the next pass";
    director->mainLoop();
    // The purge takes the running scene through its full exit, cleanup included.
    EXPECT_EQ(log, (Log{"A.enter", "A.enterDone", "A.exitStart", "A.exit", "A.cleanup"}));
    director = CCDirector::sharedDirector();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
}

TEST_F(DirectorTest, DeltaTimeCanBeForcedToZeroForOneFrame) {
    director->runWithScene(CCScene::create());
    frames(1);
    director->setNextDeltaTimeZero(true);
    // The sleep makes real time pass, so a delta of 0 can only come from the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frames(1);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frames(1);
    // The sleep lasts at least 5 ms; the bound of 4 ms leaves a margin.
    EXPECT_GE(director->getDeltaTime(), 0.004f) << "only one frame is forced to 0";
}

TEST_F(DirectorTest, WindowAndGLPointsRoundTripInBothProjections) {
    director->setWinSize(CCSize(1024, 768));
    director->setProjection(kCCDirectorProjection2D);
    CCPoint gl = director->convertToGL(CCPoint(0, 0));
    EXPECT_NEAR(gl.x, 0, 1e-3);
    EXPECT_NEAR(gl.y, 768, 1e-3) << "the window's top-left corner is GL's (0, h)";
    for (ccDirectorProjection projection : {kCCDirectorProjection2D, kCCDirectorProjection3D}) {
        director->setProjection(projection);
        // Going to GL and back must give the starting point; the four points include a corner, the
        // centre and two places away from both.
        for (const CCPoint& ui : {CCPoint(0, 0), CCPoint(100, 700), CCPoint(512, 384), CCPoint(1000, 20)}) {
            const CCPoint back = director->convertToUI(director->convertToGL(ui));
            // Single-precision inversion of the perspective matrix costs a fraction of a point in 3-D.
            const double tolerance = projection == kCCDirectorProjection2D ? 0.01 : 0.25;
            EXPECT_NEAR(back.x, ui.x, tolerance) << "projection " << projection;
            EXPECT_NEAR(back.y, ui.y, tolerance) << "projection " << projection;
        }
    }
    EXPECT_NEAR(director->getZEye(), 664.02f, 0.01f);
}

TEST_F(DirectorTest, TouchDeltaIsTakenBetweenGLPoints) {
    director->setWinSize(CCSize(320, 240));
    director->setProjection(kCCDirectorProjection2D);
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 10, 10);
    // The second call turns (10, 10) into the previous point. GL's y runs upwards, so window y
    // from 10 to 14 is 230 to 226 in a 240-high window, a delta of -4.
    touch->setTouchInfo(0, 13, 14);
    const CCPoint delta = touch->getDelta();
    EXPECT_NEAR(delta.x, 3, 1e-3);
    EXPECT_NEAR(delta.y, -4, 1e-3);
    touch->release();
}

TEST_F(DirectorTest, TheDrawCounterIsResetEachFrameOnlyWhileStatisticsShow) {
    director->runWithScene(CCScene::create());
    // The scene draws nothing, so a planted 7 changes only if the director resets the counter.
    g_uNumberOfDraws = 7;
    frames(2);
    EXPECT_EQ(g_uNumberOfDraws, 7u);
    director->setDisplayStats(true);
    frames(1);
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    director->setDisplayStats(false);
}

TEST_F(DirectorTest, AColourLayerBlendsOverWhatIsAlreadyDrawn) {
    // With one point per target pixel the layer covers the whole target, the centre pixel
    // included.
    director->setWinSize(CCSize(static_cast<float>(targetWidth()), static_cast<float>(targetHeight())));
    director->setProjection(kCCDirectorProjection2D);
    target().bind();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    CCLayerColor* layer = CCLayerColor::create(_ccColor4B{255, 0, 0, 128});
    layer->visit();
    // Blending gives red 255 * 128 / 255 = 128 and blue 255 * (1 - 128 / 255) = 127; the tolerance
    // of 2 allows for rounding.
    const std::vector<std::uint8_t> p = target().pixel(targetWidth() / 2, targetHeight() / 2);
    EXPECT_NEAR(p[0], 128, 2) << "source alpha of red";
    EXPECT_NEAR(p[1], 0, 2);
    EXPECT_NEAR(p[2], 127, 2) << "the blue underneath shows through";
    // The layer is let go first, then the cached programs, while their GL context is still there.
    scenetest::drainPool();
    CCShaderCache::purgeSharedShaderCache();
}

// The program's start-up: the director gets the GL view, then the view gets its design resolution.
class DirectorStartupTest : public DirectorTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 240; }
    // Frame, design and target all measure 320 x 240, so one point is one pixel in the reads that
    // follow. The target is bound last, whatever the view set-up left bound.
    void startUp() {
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        view->setFrameSize(320, 240);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(320, 240, kResolutionShowAll);
        target().bind();
    }
};

TEST_F(DirectorStartupTest, StatisticsLabelsAreBuiltTwiceAndDrawnInTheBottomLeftCorner) {
    startUp();
    CCLabelTTF* fps = director->getFPSLabel();
    CCLabelTTF* spf = director->getSPFLabel();
    CCLabelTTF* draws = director->getDrawsLabel();
    ASSERT_TRUE(fps && spf && draws);
    // Pending autoreleases would inflate the counts read below; after the drain only lasting holds
    // are left.
    scenetest::drainPool();
    const struct {
        CCLabelTTF* label;
        const char* text;
        // The label's centre height in half label heights: 1, 3 and 5 stack three rows upwards
        // with no gap.
        float k;
    } expected[] = {{fps, "00.0", 1}, {spf, "0.000", 3}, {draws, "000", 5}};
    for (const auto& e : expected) {
        EXPECT_STREQ(e.label->getString(), e.text);
        EXPECT_EQ(e.label->getFontSize(), 18.0f) << "240 / 320 * 24";
        EXPECT_EQ(e.label->retainCount(), 1u) << e.text << ": the director's hold only";
        const CCSize size = e.label->getContentSize();
        EXPECT_GT(size.width, 0);
        EXPECT_FLOAT_EQ(e.label->getPosition().x, size.width / 2);
        EXPECT_FLOAT_EQ(e.label->getPosition().y, size.height * e.k / 2) << e.text;
    }

    director->setDisplayStats(true);
    director->runWithScene(CCScene::create());
    frames(1);
    int lit = 0;
    // Covers three rows of 18-point text, counted from the bottom edge.
    for (int y = 0; y < 3 * 18; ++y) {
        for (int x = 0; x < 80; ++x) lit += pixel(x, y)[0] > 128 ? 1 : 0;
    }
    EXPECT_GT(lit, 20) << "white figures over the black clear colour";
    EXPECT_EQ(pixel(300, 200)[0], 0) << "nothing outside the corner";

    // Past the half-second refresh the texts show the measured figures.
    std::this_thread::sleep_for(std::chrono::milliseconds(550));
    frames(1);
    EXPECT_STRNE(fps->getString(), "00.0");
    EXPECT_STRNE(spf->getString(), "0.000");
    EXPECT_GT(director->getFrameRate(), 0.0f);
    director->setDisplayStats(false);
}

TEST_F(DirectorStartupTest, PurgeReleasesTheLabelsAndTheSharedRenderCaches) {
    startUp();
    CCLabelTTF* fps = director->getFPSLabel();
    // The test's own hold keeps the label alive, so that its count can still be read after the
    // purge.
    fps->retain();
    // Drawing a line makes the primitives take their own hold on the uniform-colour program, one
    // of the three counted below.
    ccDrawLine(CCPoint(0, 0), CCPoint(1, 1));
    CCGLProgram* uniformColour = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    CCGLProgram* vertexColour = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    uniformColour->retain();
    vertexColour->retain();
    scenetest::drainPool();
    EXPECT_EQ(uniformColour->retainCount(), 3u) << "cache, primitives and the test";

    director->end();
    director->mainLoop();
    EXPECT_EQ(fps->retainCount(), 1u) << "the purge let go of the label";
    EXPECT_EQ(uniformColour->retainCount(), 1u) << "neither the cache nor the primitives hold it";
    EXPECT_EQ(vertexColour->retainCount(), 1u);
    // The test still holds the old program, so its address cannot have been reused and a different
    // pointer does mean a new object.
    EXPECT_NE(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor), vertexColour)
        << "a new cache builds new programs";
    // The last references go before TearDown() takes the context away.
    fps->release();
    uniformColour->release();
    vertexColour->release();
    director = CCDirector::sharedDirector();
}

TEST(DirectorStats, FontSizeFollowsTheSmallerWindowSide) {
    // The smaller side is measured against 320 and scaled by 24: 768 / 320 * 24 = 57.6, cut to 57,
    // and 320 / 320 * 24 = 24.
    EXPECT_EQ(CCDirector::statsFontSize(CCSize(1024, 768)), 57);
    EXPECT_EQ(CCDirector::statsFontSize(CCSize(320, 480)), 24);
    EXPECT_EQ(CCDirector::statsFontSize(CCSizeZero), 0);
}

}  // namespace
