// A director on the headless GL context with a 320 x 240 view, stepped frame by frame with chosen delta
// times, and scenes of one solid colour whose lifecycle calls go into a log.
#ifndef QUELLANE_TESTS_ENGINE_ACTIONS_STAGETESTSUPPORT_H
#define QUELLANE_TESTS_ENGINE_ACTIONS_STAGETESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/CCEGLView.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayerColor.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace stagetest {

using Log = std::vector<std::string>;

// A scene filled with one colour that logs its lifecycle calls as "<name>.<event>".
class ColourScene : public stage2d::CCScene {
public:
    ColourScene(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    static ColourScene* make(const std::string& name, Log* log, const stage2d::ccColor4B& colour) {
        auto* scene = new ColourScene(name, log);
        scene->init();
        scene->addChild(stage2d::CCLayerColor::create(colour));
        scene->autorelease();
        return scene;
    }
    void onEnter() override { note("enter"); CCScene::onEnter(); }
    void onEnterTransitionDidFinish() override { note("enterDone"); CCScene::onEnterTransitionDidFinish(); }
    void onExitTransitionDidStart() override { note("exitStart"); CCScene::onExitTransitionDidStart(); }
    void onExit() override { note("exit"); CCScene::onExit(); }
    void cleanup() override { note("cleanup"); CCScene::cleanup(); }

private:
    void note(const char* what) { m_log->push_back(m_name + "." + what); }
    std::string m_name;
    Log* m_log;
};

const stage2d::ccColor4B kRed = {255, 0, 0, 255};
const stage2d::ccColor4B kGreen = {0, 255, 0, 255};

class StageTest : public rendertest::RenderTest {
protected:
    int targetWidth() const override { return 320; }
    int targetHeight() const override { return 240; }

    void SetUp() override {
        RenderTest::SetUp();
        director = stage2d::CCDirector::sharedDirector();
        stage2d::CCEGLView* view = stage2d::CCEGLView::sharedOpenGLView();
        view->setFrameSize(320, 240);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(320, 240, kResolutionShowAll);
        director->setProjection(stage2d::kCCDirectorProjection2D);
        target().bind();
    }

    // One frame of dt seconds: the scheduler (and so every action) steps by dt, then the director switches
    // scenes when one waits and draws the running scene.
    void frame(float dt) {
        director->getScheduler()->update(dt);
        director->setNextDeltaTimeZero(true);
        director->mainLoop();
    }
    // Starts with a red scene "A" and returns it once it runs.
    ColourScene* runRedScene() {
        ColourScene* a = ColourScene::make("A", &log, kRed);
        director->runWithScene(a);
        frame(0);
        log.clear();
        return a;
    }
    // Steps until the given scene runs; false when it does not within the frame budget.
    bool frameUntilRunning(stage2d::CCScene* scene, float dt, int budget) {
        for (int i = 0; i < budget && director->getRunningScene() != scene; ++i) frame(dt);
        return director->getRunningScene() == scene;
    }
    rendertest::RGBA at(int x, int y) { return pixelFromTop(x, y); }

    stage2d::CCDirector* director = nullptr;
    Log log;
};

}  // namespace stagetest

#endif
