/*
 * Runs grid effects on a sprite and checks the grid's vertices, its state and the pixels drawn
 * through it. The fixture builds a small texture, a sprite scaled up from it and an action manager
 * of its own. Tests either step the manager themselves or let play() carry an action past its end,
 * and drawNode() returns the resulting pixels. A grid stays on the node after its effect ends, so
 * the order of plays within a test matters: each action meets what the one before it left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

#include "StageTestSupport.h"
#include "engine/actions/CCActionGrid.h"
#include "engine/actions/CCActionTiledGrid.h"
#include "engine/render/CCGrid.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCActionManager.h"

using namespace stage2d;
using rendertest::RGBA;

namespace {

// Pulls the top-right grid point down to the bottom-right corner as t goes from 0 to 1, and lifts every
// vertex it addresses to z = 5 so a test sees which ones it touched.
class PullCorner : public CCGrid3DAction {
public:
    // Gives null when initWithDuration() refuses the size, which the test of the size limits
    // relies on.
    static PullCorner* make(float duration, const CCSize& size) {
        return createInitialised<PullCorner>([&](PullCorner* a) { return a->initWithDuration(duration, size); });
    }
    void update(float t) override {
        // Both bounds are inclusive, because a side of n cells has n + 1 points: a 2 x 2 grid has
        // 9.
        for (int i = 0; i <= static_cast<int>(m_sGridSize.width); ++i) {
            for (int j = 0; j <= static_cast<int>(m_sGridSize.height); ++j) {
                // Starting from the original and not the current vertex makes the result depend on
                // t alone, so frames do not add up.
                ccVertex3F v = originalVertex(CCPoint(i, j));
                v.z = 5;
                setVertex(CCPoint(i, j), v);
            }
        }
        const CCPoint corner(m_sGridSize.width, m_sGridSize.height);
        // Written after the loop and read afresh from the original, so the corner keeps its
        // original z instead of the 5.
        ccVertex3F v = originalVertex(corner);
        // Leaves y x (1 - t): a corner at 240 stands at 120 when t = 0.5 and at 0 when t = 1.
        v.y -= v.y * t;
        setVertex(corner, v);
    }
};

class GridActionsTest : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // A 4 x 4 texture of distinct opaque colours, scaled up to fill the middle of the window.
        std::vector<RGBA> pixels(16);
        for (int i = 0; i < 16; ++i) {
            // Red climbs from 0 to 240 and green falls from 255 to 15, so both fit a byte. Alpha
            // is 255 throughout, which lets tests use it to see whether the node covers a pixel.
            pixels[i] = RGBA{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16), 80, 255};
        }
        texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
        // Without blending between texels each one stays a flat block of 40 x 40 pixels.
        texture->setAliasTexParameters();
        node = CCSprite::createWithTexture(texture);
        // The factory's reference belongs to the pool; this one keeps the node until TearDown().
        node->retain();
        node->setPosition(CCPoint(160, 120));
        // 4 x 40 = 160 pixels a side around (160, 120), so the node covers x from 80 to 240 and y
        // from 40 to 200.
        node->setScale(40);
        manager = new CCActionManager();
    }
    void TearDown() override {
        // The manager goes first, since it may still hold actions that target the node, and the
        // stage goes last, after the objects built on it.
        manager->release();
        node->release();
        texture->release();
        StageTest::TearDown();
    }
    std::vector<std::uint8_t> drawNode() {
        clearTarget();
        node->visit();
        return readPixels();
    }
    // Runs an action to its end over the given number of equal frames.
    void play(CCAction* action, int frames = 4) {
        manager->addAction(action, node, false);
        // The action must be a finite one, as the cast is unchecked, and frames must not be 0.
        const float dt = static_cast<CCFiniteTimeAction*>(action)->getDuration() / frames;
        // Makes frames + 2 updates: the first only starts the action at t = 0, the next ones cover
        // the duration, and a spare one absorbs rounding. A 0.4 second action in 4 frames gets six
        // updates of 0.1.
        for (int i = 0; i <= frames + 1; ++i) manager->update(dt);
    }

    CCTexture2D* texture = nullptr;
    CCSprite* node = nullptr;
    CCActionManager* manager = nullptr;
};

TEST_F(GridActionsTest, AnEffectDrawsThroughItsGridUntilStopGrid) {
    // Taken before any grid exists, as the reference for the later comparisons.
    const std::vector<std::uint8_t> plain = drawNode();
    PullCorner* pull = PullCorner::make(1, CCSize(1, 1));
    manager->addAction(pull, node, false);
    manager->update(0);  // first step: t = 0, nothing moved
    ASSERT_NE(node->getGrid(), nullptr);
    EXPECT_TRUE(node->getGrid()->isActive());
    EXPECT_EQ(drawNode(), plain) << "an undistorted grid shows the node's own pixels";

    manager->update(1);  // t = 1: the upper-left half folds away
    const std::vector<std::uint8_t> pulled = drawNode();
    // Row 150, column 150 of a 320 pixel wide image, four bytes a pixel, plus 3 for alpha. The
    // window's diagonal passes x = 150 at y = 112.5, so this point is above it; the point (170,
    // 90) used below lies under its 127.5.
    const int inside = (150 * 320 + 150) * 4 + 3;  // above the diagonal, inside the node
    EXPECT_NE(plain[inside], 0);
    EXPECT_EQ(pulled[inside], 0);
    EXPECT_NE(pulled[(90 * 320 + 170) * 4 + 3], 0) << "below the diagonal the node still shows";

    play(CCStopGrid::create(), 1);
    // Fetched again after the stop, because what is tested is that the node still has a grid, now
    // inactive.
    CCGridBase* grid = node->getGrid();
    ASSERT_NE(grid, nullptr) << "the grid stays attached";
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(director->getProjection(), kCCDirectorProjection2D);
    EXPECT_EQ(drawNode(), plain) << "plain drawing with the director's projection back";

    play(CCStopGrid::create(), 1);  // on an inactive grid: nothing
    EXPECT_FALSE(grid->isActive());
}

TEST_F(GridActionsTest, ReuseGridLetsTheNextEffectOfTheSameSizeContinue) {
    play(PullCorner::make(0.4f, CCSize(2, 2)));
    CCGridBase* first = node->getGrid();
    ASSERT_NE(first, nullptr);
    // The next effect replaces the node's grid. This reference keeps the old one readable and its
    // address taken, so comparing the two pointers is sound.
    first->retain();

    // Without reuse: a fresh grid, undistorted originals.
    play(PullCorner::make(0.4f, CCSize(2, 2)));
    CCGrid3D* second = dynamic_cast<CCGrid3D*>(node->getGrid());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isActive());
    // The corner's original is the full window height again, although the effect before pulled its
    // vertex down to 0.
    EXPECT_FLOAT_EQ(second->originalVertex(CCPoint(2, 2)).y, 240);
    first->release();

    // With reuse: the same grid, whose final vertices become the next effect's originals.
    play(CCReuseGrid::create(1), 1);
    EXPECT_EQ(second->getReuseGrid(), 1);
    play(PullCorner::make(0.4f, CCSize(2, 2)));
    EXPECT_EQ(node->getGrid(), second);
    // The mark is used up: taking the grid over lowers the count from 1 to 0.
    EXPECT_EQ(second->getReuseGrid(), 0);
    // 0 is where the previous effect left the corner, and the z of 5 below comes from its loop
    // over the other points.
    EXPECT_FLOAT_EQ(second->originalVertex(CCPoint(2, 2)).y, 0);
    EXPECT_FLOAT_EQ(second->originalVertex(CCPoint(1, 1)).z, 5);

    // Marked for reuse but of another size: the grid stays and only its own points change.
    play(CCReuseGrid::create(1), 1);
    // Puts the middle point back at its flat position, so that a z of 5 afterwards can only come
    // from the bigger effect.
    second->setVertex(CCPoint(1, 1), ccVertex3F{160, 120, 0});
    // This effect walks 7 x 7 points while the grid has 3 x 3, so many of its points do not exist
    // there.
    PullCorner* bigger = PullCorner::make(0.4f, CCSize(6, 6));
    play(bigger);
    EXPECT_EQ(node->getGrid(), second);
    EXPECT_EQ(second->getReuseGrid(), 1) << "not taken over";
    EXPECT_FLOAT_EQ(second->vertex(CCPoint(1, 1)).z, 5);
}

TEST_F(GridActionsTest, AGridActionWithoutAGridLeavesTheTargetAlone) {
    // The plain grid action makes no grid.
    play(CCGridAction::create(0.2f, CCSize(2, 2)));
    EXPECT_EQ(node->getGrid(), nullptr);

    // A zero-sized effect is accepted but no grid of that size exists; an installed grid is left as it is.
    play(PullCorner::make(0.2f, CCSize(2, 2)));
    CCGridBase* installed = node->getGrid();
    ASSERT_NE(installed, nullptr);
    play(CCTurnOffTiles::create(0.2f, CCSize(0, 0)));
    play(CCGridAction::create(0.2f, CCSize(3, 3)));
    EXPECT_EQ(node->getGrid(), installed);
    EXPECT_TRUE(installed->isActive());
}

TEST_F(GridActionsTest, SizesThatNoGridCanHaveAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative, fractional, infinite, not a number, and too large for a 32-bit int.
    const CCSize refused[] = {CCSize(-1, 2), CCSize(1.5f, 2), CCSize(inf, 2), CCSize(2, nan), CCSize(4e9f, 1)};
    for (const CCSize& size : refused) {
        EXPECT_EQ(CCGridAction::create(1, size), nullptr) << size.width << " x " << size.height;
        EXPECT_EQ(CCTiledGrid3DAction::create(1, size), nullptr) << size.width << " x " << size.height;
        EXPECT_EQ(CCShuffleTiles::create(1, size, 3), nullptr);
    }
    // The limit is the grid's own: 65,536 vertices.
    EXPECT_NE(PullCorner::make(1, CCSize(255, 255)), nullptr);
    // 255 x 255 cells need 256 x 256 = 65,536 vertices and just fit; one more column makes 257 x
    // 256 = 65,792.
    EXPECT_EQ(PullCorner::make(1, CCSize(256, 255)), nullptr);
    EXPECT_NE(CCTiledGrid3DAction::create(1, CCSize(128, 128)), nullptr);
    // Tiles share no vertices, so each takes four: 128 x 128 x 4 = 65,536 fits, 129 x 128 x 4 =
    // 66,048 does not.
    EXPECT_EQ(CCTiledGrid3DAction::create(1, CCSize(129, 128)), nullptr);
    EXPECT_EQ(CCSplitRows::create(1, 0x7FFFFFFF), nullptr);
}

TEST_F(GridActionsTest, FadeOutCopiesAreTheirOwnClassAndDriveAGrid) {
    CCFadeOutTRTiles* originals[] = {CCFadeOutTRTiles::create(0.5f, CCSize(4, 3)),
                                     CCFadeOutBLTiles::create(0.5f, CCSize(4, 3)),
                                     CCFadeOutUpTiles::create(0.5f, CCSize(4, 3)),
                                     CCFadeOutDownTiles::create(0.5f, CCSize(4, 3))};
    for (CCFadeOutTRTiles* original : originals) {
        CCObject* copy = original->copy();
        copy->autorelease();
        // Compares dynamic classes, as a copy built as the common base class would still run, but
        // as a different effect.
        EXPECT_EQ(typeid(*copy), typeid(*original));
        auto* fade = static_cast<CCFadeOutTRTiles*>(copy);
        EXPECT_FLOAT_EQ(fade->getDuration(), 0.5f);
        EXPECT_TRUE(fade->getGridSize().equals(CCSize(4, 3)));
        play(fade);
        EXPECT_NE(dynamic_cast<CCTiledGrid3D*>(node->getGrid()), nullptr);
    }
}

TEST_F(GridActionsTest, AmplitudeActionsScaleTheEffectAndAdvanceIt) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas must capture nothing and must name the base
        // class as their return type.
        CCAmplitudeAction* (*make)(CCAction*);
        float t;
        float rate;
    };
    // Accel-decel climbs to 1 at the halfway point and falls back to 0, accel follows t, and decel
    // follows 1 - t.
    const Case cases[] = {
        {"accel-decel 0", [](CCAction* a) -> CCAmplitudeAction* { return CCAccelDeccelAmplitude::create(a, 1); }, 0, 0},
        {"accel-decel .25", [](CCAction* a) -> CCAmplitudeAction* { return CCAccelDeccelAmplitude::create(a, 1); }, .25f, .5f},
        {"accel-decel .5", [](CCAction* a) -> CCAmplitudeAction* { return CCAccelDeccelAmplitude::create(a, 1); }, .5f, 1},
        {"accel-decel 1", [](CCAction* a) -> CCAmplitudeAction* { return CCAccelDeccelAmplitude::create(a, 1); }, 1, 0},
        {"accel .25", [](CCAction* a) -> CCAmplitudeAction* { return CCAccelAmplitude::create(a, 1); }, .25f, .25f},
        {"decel .25", [](CCAction* a) -> CCAmplitudeAction* { return CCDeccelAmplitude::create(a, 1); }, .25f, .75f},
    };
    for (const Case& c : cases) {
        // Waves with 1 wave and amplitude 10: at t = .25 the tile at the origin stands at sin(pi / 2) x 10 x rate.
        CCWavesTiles3D* waves = CCWavesTiles3D::create(1, CCSize(2, 2), 1, 10);
        CCAmplitudeAction* amplitude = c.make(waves);
        ASSERT_NE(amplitude, nullptr);
        amplitude->startWithTarget(node);
        // Sets the rate on the wrapped waves and moves them to the same t, so both can be read
        // straight afterwards.
        amplitude->update(c.t);
        EXPECT_FLOAT_EQ(waves->getAmplitudeRate(), c.rate) << c.name;
        // For accel at .25 this is 1 x 10 x .25 = 2.5. At 0, .5 and 1 the sine is practically 0,
        // so there the rate check above carries the test.
        const float expected = sinf(c.t * 3.1415927f * 2) * 10 * c.rate;
        auto* grid = dynamic_cast<CCTiledGrid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr);
        EXPECT_NEAR(grid->tile(CCPoint(0, 0)).tr.z, expected, 1e-4) << c.name;
        amplitude->stop();
    }
    EXPECT_EQ(CCAccelAmplitude::create(nullptr, 1), nullptr);
    EXPECT_EQ(CCAccelAmplitude::create(CCStopGrid::create(), 1), nullptr) << "not an interval action";
}

}  // namespace
