#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StageTestSupport.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCTransitionFade.h"
#include "engine/actions/CCTransitionFlip.h"
#include "engine/actions/CCTransitionMoveIn.h"
#include "engine/actions/CCTransitionTiles.h"
#include "engine/actions/CCTransitionZoom.h"
#include "engine/foundation/CCSet.h"
#include "engine/render/CCGrid.h"
#include "engine/scene/CCTouch.h"
#include "engine/scene/CCTouchDispatcher.h"

using namespace stage2d;
using rendertest::RGBA;
using stagetest::ColourScene;

namespace {

typedef CCTransitionScene* (*Creator)(float, CCScene*);

#define TRANSITION(cls) {#cls, [](float t, CCScene* s) -> CCTransitionScene* { return cls::create(t, s); }}
const struct {
    const char* name;
    Creator make;
} kTransitions[] = {
    TRANSITION(CCTransitionMoveInL),      TRANSITION(CCTransitionMoveInR),
    TRANSITION(CCTransitionMoveInT),      TRANSITION(CCTransitionMoveInB),
    TRANSITION(CCTransitionSlideInL),     TRANSITION(CCTransitionSlideInR),
    TRANSITION(CCTransitionSlideInT),     TRANSITION(CCTransitionSlideInB),
    TRANSITION(CCTransitionRotoZoom),     TRANSITION(CCTransitionJumpZoom),
    TRANSITION(CCTransitionShrinkGrow),   TRANSITION(CCTransitionFlipX),
    TRANSITION(CCTransitionFlipY),        TRANSITION(CCTransitionFlipAngular),
    TRANSITION(CCTransitionZoomFlipX),    TRANSITION(CCTransitionZoomFlipY),
    TRANSITION(CCTransitionZoomFlipAngular), TRANSITION(CCTransitionFade),
    TRANSITION(CCTransitionCrossFade),    TRANSITION(CCTransitionTurnOffTiles),
    TRANSITION(CCTransitionSplitCols),    TRANSITION(CCTransitionSplitRows),
    TRANSITION(CCTransitionFadeTR),       TRANSITION(CCTransitionFadeBL),
    TRANSITION(CCTransitionFadeUp),       TRANSITION(CCTransitionFadeDown),
};
#undef TRANSITION

// Counts the touches that reach it.
class TouchCounter : public CCObject, public CCTouchDelegate {
public:
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        ++began;
        return false;
    }
    int began = 0;
};

class TransitionsTest : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        touch = new CCTouch();
        touch->setTouchInfo(0, 10, 10);
        touches = new CCSet();
        touches->addObject(touch);
    }
    void TearDown() override {
        touches->release();
        touch->release();
        StageTest::TearDown();
    }
    // Makes a red scene "A" the running one.
    ColourScene* showA() {
        ColourScene* a = ColourScene::make("A", &log, stagetest::kRed);
        if (director->getRunningScene()) {
            director->replaceScene(a);
        } else {
            director->runWithScene(a);
        }
        frame(0);
        log.clear();
        return a;
    }
    // Hands the transition to the director and steps until its actions have taken their first step, so
    // each later frame(dt) advances them by dt.
    void enter(CCTransitionScene* transition) {
        director->replaceScene(transition);
        frame(0);
        frame(0);
    }
    // Plays the running transition to its end (a test that stopped halfway would leave it holding its scenes).
    void playToEnd() {
        for (int i = 0; i < 100 && dynamic_cast<CCTransitionScene*>(director->getRunningScene()); ++i) frame(0.1f);
        EXPECT_EQ(dynamic_cast<CCTransitionScene*>(director->getRunningScene()), nullptr);
    }
    void touchOnce() { director->getTouchDispatcher()->touchesBegan(touches, nullptr); }
    // Scene "B": green with a blue band from x = 160, blueWidth wide, so a turned or mirrored scene shows.
    ColourScene* twoTone(float blueWidth = 160) {
        ColourScene* b = ColourScene::make("B", &log, stagetest::kGreen);
        CCLayerColor* band = CCLayerColor::create(ccColor4B{0, 0, 255, 255}, blueWidth, 240);
        band->setPosition(CCPoint(160, 0));
        b->addChild(band);
        return b;
    }
    // 'R' red (the outgoing scene), 'G' green and 'B' blue (the incoming one), '-' anything else.
    char colourAt(int x, int y) {
        const RGBA c = at(x, y);
        if (c == RGBA{255, 0, 0, 255}) return 'R';
        if (c == RGBA{0, 255, 0, 255}) return 'G';
        if (c == RGBA{0, 0, 255, 255}) return 'B';
        return '-';
    }
    long count(const std::string& entry) const { return std::count(log.begin(), log.end(), entry); }

    CCTouch* touch = nullptr;
    CCSet* touches = nullptr;
};

TEST_F(TransitionsTest, EveryTransitionHandsOverTheIncomingSceneCleanly) {
    TouchCounter counter;
    director->getTouchDispatcher()->addTargetedDelegate(&counter, 0, false);
    for (const auto& kind : kTransitions) {
        SCOPED_TRACE(kind.name);
        ColourScene* a = showA();
        a->retain();  // looked at after the switch has let it go
        ColourScene* b = ColourScene::make("B", &log, stagetest::kGreen);
        CCTransitionScene* transition = kind.make(1.0f, b);
        ASSERT_NE(transition, nullptr);
        enter(transition);
        counter.began = 0;
        touchOnce();
        EXPECT_EQ(counter.began, 0) << "touches are dropped while it plays";

        ASSERT_TRUE(frameUntilRunning(b, 0.1f, 40));
        EXPECT_EQ(count("B.enter"), 1);
        EXPECT_EQ(count("B.enterDone"), 1);
        EXPECT_EQ(count("A.exit"), 1);
        EXPECT_EQ(count("A.cleanup"), 1) << "brought in by a replace";
        touchOnce();
        EXPECT_EQ(counter.began, 1) << "touches are dispatched again";
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->getPosition().equals(CCPointZero));
        EXPECT_FLOAT_EQ(a->getScale(), 1);
        EXPECT_FLOAT_EQ(a->getRotation(), 0);
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(b->getPosition().equals(CCPointZero));
        EXPECT_FLOAT_EQ(b->getScale(), 1);
        EXPECT_TRUE(b->getGrid() == nullptr || !b->getGrid()->isActive());
        frame(0.1f);
        const RGBA middle = at(160, 120);
        EXPECT_EQ(middle, (RGBA{0, 255, 0, 255})) << "the incoming scene is drawn plainly";
        a->release();
    }
    director->getTouchDispatcher()->removeDelegate(&counter);
}

TEST_F(TransitionsTest, APushedTransitionKeepsTheOutgoingSceneUncleaned) {
    showA();
    ColourScene* b = ColourScene::make("B", &log, stagetest::kGreen);
    director->pushScene(CCTransitionFade::create(0.4f, b));
    frame(0);
    ASSERT_TRUE(frameUntilRunning(b, 0.1f, 20));
    EXPECT_EQ(count("A.exit"), 1);
    EXPECT_EQ(count("A.cleanup"), 0);
    EXPECT_EQ(director->sceneStackCount(), 2u);
}

TEST_F(TransitionsTest, TheRunningSceneOrNoSceneIsRefusedAsTheIncomingOne) {
    ColourScene* a = showA();
    EXPECT_EQ(CCTransitionScene::create(1, a), nullptr);
    EXPECT_EQ(CCTransitionMoveInL::create(1, a), nullptr);
    EXPECT_EQ(CCTransitionSceneOriented::create(1, a, 1), nullptr);
    EXPECT_EQ(CCTransitionFlipX::create(1, a, 0), nullptr);
    EXPECT_EQ(CCTransitionZoomFlipY::create(1, nullptr), nullptr);
    EXPECT_EQ(CCTransitionFade::create(1, a, ccc3(0, 0, 255)), nullptr);
    EXPECT_EQ(CCTransitionFade::create(1, nullptr), nullptr);
    EXPECT_EQ(director->getRunningScene(), a);
}

TEST_F(TransitionsTest, TransitionsWhoseEffectCannotBeMadeSwitchAtOnce) {
    struct Case {
        const char* name;
        CCSize window;
        Creator make;
    };
    const Case cases[] = {
        {"turn-off, no height", CCSize(320, 0),
         [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionTurnOffTiles::create(t, s); }},
        {"fade TR, no height", CCSize(320, 0),
         [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionFadeTR::create(t, s); }},
        {"cross-fade, no render texture", CCSize(1 << 20, 240),
         [](float t, CCScene* s) -> CCTransitionScene* { return CCTransitionCrossFade::create(t, s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showA();
        ColourScene* b = ColourScene::make("B", &log, stagetest::kGreen);
        CCTransitionScene* transition = c.make(10.0f, b);
        ASSERT_NE(transition, nullptr);
        director->setWinSize(c.window);
        director->replaceScene(transition);
        ASSERT_TRUE(frameUntilRunning(b, 0.01f, 4)) << "the switch does not wait for the duration";
        director->setWinSize(CCSize(320, 240));
        EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
        EXPECT_EQ(count("A.cleanup"), 1);
    }
}

TEST_F(TransitionsTest, AFadeShowsThePureColourHalfway) {
    showA();
    enter(CCTransitionFade::create(1, ColourScene::make("B", &log, stagetest::kGreen), ccc3(0, 0, 255)));
    frame(0.25f);
    const RGBA quarter = at(160, 120);
    EXPECT_GT(quarter.r, 100) << "the red scene still shows through";
    EXPECT_GT(quarter.b, 100);
    frame(0.25f);
    EXPECT_EQ(at(160, 120), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(at(5, 5), (RGBA{0, 0, 255, 255}));
    frame(0.25f);
    const RGBA later = at(160, 120);
    EXPECT_GT(later.g, 100) << "the scenes swapped under the colour";
    EXPECT_EQ(later.r, 0);
    playToEnd();
}

TEST_F(TransitionsTest, AMoveInFromTheLeftCoversSeventyOnePercentHalfway) {
    showA();
    enter(CCTransitionMoveInL::create(1, ColourScene::make("B", &log, stagetest::kGreen)));
    frame(0.5f);  // ease-out rate 2: sqrt(0.5) of the way, so the in scene covers x < 226
    EXPECT_EQ(at(222, 120), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(at(230, 120), (RGBA{255, 0, 0, 255}));
    playToEnd();
}

TEST_F(TransitionsTest, ACrossFadeBlendsFromTheOutSnapshotToTheInScene) {
    showA();
    enter(CCTransitionCrossFade::create(1, ColourScene::make("B", &log, stagetest::kGreen)));
    EXPECT_EQ(at(160, 120), (RGBA{255, 0, 0, 255}));
    frame(0.5f);
    const RGBA half = at(160, 120);
    EXPECT_NEAR(half.r, 128, 3);
    EXPECT_GT(half.g, 120);
    frame(0.49f);
    const RGBA end = at(160, 120);
    EXPECT_LT(end.r, 8);
    EXPECT_GT(end.g, 250);
    playToEnd();
}

TEST_F(TransitionsTest, ATurnOffShowsTilesOfBothScenesInOnePatternOnEveryRun) {
    std::vector<bool> first;
    for (int run = 0; run < 2; ++run) {
        srand(99 + run);
        showA();
        ColourScene* b = ColourScene::make("B", &log, stagetest::kGreen);
        enter(CCTransitionTurnOffTiles::create(1, b));
        frame(0.5f);
        // 16 x 12 tiles of 20 points; the colour at each tile's centre.
        std::vector<bool> green;
        for (int i = 0; i < 16; ++i) {
            for (int j = 0; j < 12; ++j) {
                const RGBA c = at(i * 20 + 10, j * 20 + 10);
                ASSERT_TRUE(c == (RGBA{0, 255, 0, 255}) || c == (RGBA{255, 0, 0, 255})) << i << ", " << j << c;
                green.push_back(c.g == 255);
            }
        }
        EXPECT_EQ(std::count(green.begin(), green.end(), true), 96);
        if (run == 0) first = green;
        EXPECT_EQ(green, first);
        ASSERT_TRUE(frameUntilRunning(b, 0.1f, 20));
    }
}

TEST_F(TransitionsTest, AZoomFlipShowsTheInSceneAtHalfSizeHalfway) {
    showA();
    ColourScene* b = ColourScene::make("B", &log, stagetest::kGreen);
    enter(CCTransitionZoomFlipX::create(1, b));
    frame(0.25f);
    EXPECT_FALSE(b->isVisible()) << "hidden through the first half";
    frame(0.25f);
    EXPECT_FLOAT_EQ(b->getScale(), 0.5f);
    frame(0.25f);
    EXPECT_TRUE(b->isVisible());
    EXPECT_NEAR(b->getScale(), 0.75f, 1e-5);
    frame(0.25f);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
    playToEnd();
}

TEST_F(TransitionsTest, JumpZoomJumpsTheInSceneInAtHalfSizeThenGrowsIt) {
    showA();
    ColourScene* b = ColourScene::make("B", &log, stagetest::kGreen);
    // An action of its own makes the action manager step the incoming scene before the outgoing one.
    b->runAction(CCDelayTime::create(100));
    enter(CCTransitionJumpZoom::create(1, b));
    for (int i = 0; i < 3; ++i) frame(0.125f);
    EXPECT_FLOAT_EQ(b->getPosition().x, 320);
    EXPECT_FLOAT_EQ(b->getScale(), 0.5f);
    frame(0.25f);  // crosses half time: the outgoing scene's jump ends as the incoming one's starts
    EXPECT_NEAR(b->getPosition().x, 160, 1e-3) << "halfway through its own jump";
    frame(0.125f);
    EXPECT_NEAR(b->getPosition().x, 0, 1e-3);
    EXPECT_NEAR(b->getPosition().y, 0, 1e-3);
    EXPECT_FLOAT_EQ(b->getScale(), 0.5f);
    frame(0.125f);
    EXPECT_NEAR(b->getScale(), 0.75f, 1e-5);
    ASSERT_TRUE(frameUntilRunning(b, 0.125f, 6));
}

TEST_F(TransitionsTest, MidwayEachEffectShowsItsOwnPicture) {
    // What the window shows at chosen times of a one-second transition; points are (x, y) from the top left.
    struct Look {
        float t;
        int x, y;
        char colour;
    };
    struct Case {
        const char* name;
        Creator make;
        std::vector<Look> looks;
    };
#define MAKE(cls) [](float t, CCScene* s) -> CCTransitionScene* { return cls::create(t, s); }
    const Case cases[] = {
        // Half size, upright again after a whole turn; then the in scene the same way, turned back upright.
        {"rotate-zoom", MAKE(CCTransitionRotoZoom),
         {{0.25f, 160, 120, 'R'}, {0.25f, 90, 70, 'R'}, {0.25f, 70, 120, '-'}, {0.25f, 160, 50, '-'},
          {0.75f, 120, 120, 'G'}, {0.75f, 200, 120, 'B'}, {0.75f, 70, 120, '-'}, {0.75f, 160, 50, '-'}}},
        // Eased to half way: the out scene at scale 0.505 about x 106.7, the in scene on top at 0.5 about x 213.3.
        {"shrink-grow", MAKE(CCTransitionShrinkGrow),
         {{0.25f, 80, 120, 'R'}, {0.25f, 150, 120, 'G'}, {0.25f, 240, 120, 'B'}, {0.25f, 160, 40, '-'},
          {0.25f, 300, 120, '-'}}},
        // Eased in and out: 30 points apart at a quarter, the middle column up, the outer ones down; the in
        // scene comes back from the same sides.
        {"split columns", MAKE(CCTransitionSplitCols),
         {{0.25f, 160, 15, 'R'}, {0.25f, 160, 225, '-'}, {0.25f, 20, 15, '-'}, {0.25f, 20, 225, 'R'},
          {0.75f, 160, 225, '-'}, {0.75f, 130, 15, 'G'}, {0.75f, 190, 15, 'B'}, {0.75f, 20, 15, '-'},
          {0.75f, 20, 225, 'G'}, {0.75f, 300, 225, 'B'}}},
        {"split rows", MAKE(CCTransitionSplitRows),
         {{0.25f, 300, 20, '-'}, {0.25f, 10, 20, 'R'}, {0.25f, 10, 120, '-'}, {0.25f, 300, 120, 'R'},
          {0.75f, 300, 20, '-'}, {0.75f, 10, 20, 'G'}, {0.75f, 10, 120, '-'}, {0.75f, 300, 120, 'B'}}},
        // 16 x 12 tiles of 20 points, read 2 points inside a corner: a shrinking tile leaves its corners first.
        {"fade TR", MAKE(CCTransitionFadeTR), {{0.5f, 22, 218, 'G'}, {0.5f, 282, 38, 'R'}}},
        {"fade BL", MAKE(CCTransitionFadeBL), {{0.5f, 22, 218, 'R'}, {0.5f, 282, 38, 'B'}}},
        {"fade up", MAKE(CCTransitionFadeUp), {{0.5f, 82, 218, 'G'}, {0.5f, 82, 38, 'R'}}},
        {"fade down", MAKE(CCTransitionFadeDown), {{0.5f, 82, 218, 'R'}, {0.5f, 82, 38, 'G'}}},
        // A quarter turn squeezes the out scene; the in scene turns in facing the viewer, not mirrored.
        {"flip X", MAKE(CCTransitionFlipX),
         {{0.25f, 160, 120, 'R'}, {0.25f, 20, 120, '-'}, {0.75f, 130, 120, 'G'}, {0.75f, 190, 120, 'B'},
          {0.75f, 20, 120, '-'}}},
    };
#undef MAKE
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showA();
        enter(c.make(1, twoTone()));
        float now = 0;
        for (const Look& look : c.looks) {
            if (look.t > now) {
                frame(look.t - now);
                now = look.t;
            }
            EXPECT_EQ(colourAt(look.x, look.y), look.colour) << "at " << look.t << " s, " << look.x << ", " << look.y;
        }
        playToEnd();
    }
}

TEST_F(TransitionsTest, ASlideInFromTheLeftPushesTheOutSceneAlongHalfAPointApart) {
    ColourScene* a = showA();
    // The in scene's band reaches 40 points past its right edge, over the out scene.
    ColourScene* b = twoTone(200);
    enter(CCTransitionSlideInL::create(1, b));
    EXPECT_FLOAT_EQ(b->getPositionX(), -319.5f);
    frame(0.5f);  // ease-out rate 2: sqrt(0.5) of the way
    const float moved = 319.5f * std::sqrt(0.5f);
    EXPECT_NEAR(a->getPositionX(), moved, 1e-3);
    EXPECT_NEAR(b->getPositionX(), moved - 319.5f, 1e-3);
    EXPECT_EQ(colourAt(200, 120), 'B');
    EXPECT_EQ(colourAt(245, 120), 'R') << "the out scene is drawn over the in scene";
    playToEnd();
}

}  // namespace
