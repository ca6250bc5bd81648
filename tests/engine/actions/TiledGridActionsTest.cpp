/*
 * Tests the tiled-grid effects by starting them on a bare node, passing a chosen progress to
 * update and reading back the corners of the tiles. startWithTarget has to run before a tile is
 * read, because the helpers look at whatever grid the node holds at that moment. The expected
 * corners come from the grid's own originalTile or from a formula worked out beside the check.
 * Random effects are tested through fixed seeds, repeated runs or bounds on the movement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "StageTestSupport.h"
#include "engine/actions/CCActionTiledGrid.h"
#include "engine/render/CCGrid.h"
#include "engine/scene/CCNode.h"

using namespace stage2d;

namespace {

// Compares raw bytes, so it holds only for corners left untouched, copied or zeroed. Corners that
// went through arithmetic are compared with a tolerance instead.
bool sameQuad(const ccQuad3& a, const ccQuad3& b) {
    return std::memcmp(&a, &b, sizeof(ccQuad3)) == 0;
}

// Effects are started on a plain node of a 320 x 240 window and updated by hand; the tests read tile corners.
class TiledGridActionsTest : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        node = new CCNode();
        node->init();
    }
    void TearDown() override {
        node->release();
        StageTest::TearDown();
    }
    // Null when the node has no grid or one of another type. The helpers below use the result
    // unchecked, so an effect must have been started first.
    CCTiledGrid3D* grid() { return dynamic_cast<CCTiledGrid3D*>(node->getGrid()); }
    ccQuad3 tile(int i, int j) { return grid()->tile(CCPoint(i, j)); }
    bool isOn(int i, int j) { return sameQuad(tile(i, j), grid()->originalTile(CCPoint(i, j))); }
    // A tile that is off has all its corners at zero, which leaves it no area to draw.
    bool isOff(int i, int j) { return sameQuad(tile(i, j), ccQuad3{}); }
    // Which tiles are off, column by column.
    std::vector<bool> offPattern(int columns, int rows) {
        std::vector<bool> off;
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j) off.push_back(isOff(i, j));
        }
        return off;
    }

    // Holds the reference from new in SetUp; TearDown gives it back before the base class shuts
    // down.
    CCNode* node = nullptr;
};

TEST_F(TiledGridActionsTest, ShuffleFollowsItsSeedAndMovesTilesToTheirPlaces) {
    // The order is read straight after startWithTarget, with no update, so it must be complete
    // once the effect has started.
    auto orderOf = [&](unsigned int seed) {
        CCShuffleTiles* shuffle = CCShuffleTiles::create(1, CCSize(4, 3), seed);
        shuffle->startWithTarget(node);
        return shuffle->getTilesOrder();
    };
    const std::vector<unsigned int> seven = orderOf(7);
    EXPECT_EQ(orderOf(7), seven);
    EXPECT_NE(orderOf(8), seven);
    // 0xFFFFFFFF tells the effect not to seed, so srand(7) here has to lead to the same order as
    // passing 7.
    srand(7);
    EXPECT_EQ(orderOf(0xFFFFFFFF), seven) << "the unseeded shuffle continues the generator's sequence";

    CCShuffleTiles* shuffle = CCShuffleTiles::create(1, CCSize(4, 3), 7);
    shuffle->startWithTarget(node);
    shuffle->update(1);
    // Tiles are numbered column by column with three to a column: index 7 is column 2, row 1. The
    // destination number is split the same way.
    for (unsigned int index = 0; index < 12; ++index) {
        const unsigned int to = seven[index];
        const ccQuad3 moved = tile(index / 3, index % 3);
        const ccQuad3 place = grid()->originalTile(CCPoint(to / 3, to % 3));
        EXPECT_TRUE(sameQuad(moved, place)) << "tile " << index << " goes to " << to;
    }
}

TEST_F(TiledGridActionsTest, TurnOffKeepsOneOrderAndRunsFromAllOnToAllOff) {
    std::vector<bool> halfway;
    for (int run = 0; run < 2; ++run) {
        // Each run leaves the generator in a different state, so an order that depended on that
        // state would differ between the runs.
        srand(1234 + run);  // whatever else used the generator, the two-argument form seeds it
        CCTurnOffTiles* off = CCTurnOffTiles::create(1, CCSize(8, 6));
        off->startWithTarget(node);
        off->update(0);
        EXPECT_EQ(offPattern(8, 6), std::vector<bool>(48, false));
        off->update(0.5f);
        std::vector<bool> pattern = offPattern(8, 6);
        // Half of the 8 x 6 = 48 tiles.
        EXPECT_EQ(std::count(pattern.begin(), pattern.end(), true), 24);
        // The first run only records its pattern; the comparison below tells something from the
        // second run on.
        if (run == 0) halfway = pattern;
        EXPECT_EQ(pattern, halfway);
        off->update(1);
        EXPECT_EQ(offPattern(8, 6), std::vector<bool>(48, true));
    }
}

TEST_F(TiledGridActionsTest, FadeOutsTurnTilesOffFromTheirSide) {
    // Lists tiles that must be exactly whole or exactly zero at time t. A tile caught in between
    // belongs in neither list.
    struct Case {
        const char* name;
        CCFadeOutTRTiles* effect;
        float t;
        std::vector<std::pair<int, int>> on;
        std::vector<std::pair<int, int>> off;
    };
    // The ends of the range are special. TR at 0 keeps even tile (0, 0) whole, though it is off as
    // soon as time moves. At 1, BL still shows tile (0, 0) and Down still shows the bottom row,
    // where those fades finish.
    const Case cases[] = {
        {"TR at 0", CCFadeOutTRTiles::create(1, CCSize(4, 3)), 0, {{0, 0}, {3, 2}}, {}},
        {"TR just after 0", CCFadeOutTRTiles::create(1, CCSize(4, 3)), 0.01f, {{3, 2}}, {{0, 0}}},
        {"TR halfway", CCFadeOutTRTiles::create(1, CCSize(4, 3)), 0.5f, {{3, 2}}, {{0, 0}}},
        {"BL at 1", CCFadeOutBLTiles::create(1, CCSize(4, 3)), 1, {{0, 0}}, {{1, 0}, {3, 2}}},
        {"Up just after 0", CCFadeOutUpTiles::create(1, CCSize(4, 3)), 0.01f, {{0, 2}}, {{0, 0}, {3, 0}}},
        {"Down at 1", CCFadeOutDownTiles::create(1, CCSize(4, 3)), 1, {{0, 0}, {3, 0}}, {{0, 1}, {3, 2}}},
    };
    for (const Case& c : cases) {
        c.effect->startWithTarget(node);
        c.effect->update(c.t);
        for (auto [i, j] : c.on) EXPECT_TRUE(isOn(i, j)) << c.name << ": tile " << i << ", " << j;
        for (auto [i, j] : c.off) EXPECT_TRUE(isOff(i, j)) << c.name << ": tile " << i << ", " << j;
    }
    // Between on and off a tile shrinks toward its centre (TR) or vertically (Up).
    CCFadeOutTRTiles* tr = CCFadeOutTRTiles::create(1, CCSize(4, 3));
    tr->startWithTarget(node);
    // The divisor is columns plus rows times progress, 7 * 0.75 = 5.25, and the numerator is the
    // tile's column plus row. At 0.5 tile (3, 2) had 5 / 3.5, which is above 1, so it was still
    // whole.
    tr->update(0.75f);  // tile (2, 1): (3 / 5.25)^6, about 0.035
    const ccQuad3 shrunk = tile(2, 1);
    const ccQuad3 whole = grid()->originalTile(CCPoint(2, 1));
    // Shrinking toward the centre moves the bottom-left corner right and up, and the top-right
    // corner left.
    EXPECT_GT(shrunk.bl.x, whole.bl.x);
    EXPECT_GT(shrunk.bl.y, whole.bl.y);
    EXPECT_LT(shrunk.tr.x, whole.tr.x);
    // How far: tile (3, 2) at 0.9 has (5 / 6.3)^6 of its size left, and each side moves in by half the rest.
    tr->update(0.9f);
    // 40 is half of an 80-point side. The power is about 0.25, so each side moves in by about 30
    // points and a square of about 20 is left.
    const double inset = 40 * (1 - std::pow(5 / 6.3, 6));
    const ccQuad3 late = tile(3, 2);
    const ccQuad3 full = grid()->originalTile(CCPoint(3, 2));
    EXPECT_NEAR(late.bl.x - full.bl.x, inset, 1e-3);
    EXPECT_NEAR(late.bl.y - full.bl.y, inset, 1e-3);
    EXPECT_NEAR(full.tr.x - late.tr.x, inset, 1e-3);
}

TEST_F(TiledGridActionsTest, WavingTilesRiseByTimeAndByWhereTheyStand) {
    CCWavesTiles3D* waves = CCWavesTiles3D::create(1, CCSize(4, 3), 2, 10);
    waves->startWithTarget(node);
    waves->update(0.1f);
    // Tiles are 80 x 80: the phase is 4 pi t plus a hundredth of the tile's bottom-left x + y.
    const int tiles[][2] = {{0, 0}, {1, 2}, {3, 1}, {2, 0}};
    for (const auto& t : tiles) {
        // Two waves give the 4 pi. Tile (1, 2) starts at x 80, y 160 and so adds 2.4 to 1.257; its
        // height is 10 * sin(3.657), about -4.9.
        const double phase = 4 * M_PI * 0.1 + (t[0] * 80 + t[1] * 80) * 0.01;
        const ccQuad3 q = tile(t[0], t[1]);
        EXPECT_NEAR(q.bl.z, 10 * std::sin(phase), 1e-4) << t[0] << ", " << t[1];
        // Opposite corners share one height: the tile is lifted flat, not tilted.
        EXPECT_FLOAT_EQ(q.tr.z, q.bl.z);
    }
}

TEST_F(TiledGridActionsTest, ShakeAndShatterJitterWithinTheirRange) {
    CCShatteredTiles3D* shatter = CCShatteredTiles3D::create(1, CCSize(4, 3), 5, false);
    shatter->startWithTarget(node);
    shatter->update(0.1f);
    std::vector<ccQuad3> scattered;
    bool moved = false;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            const ccQuad3 q = tile(i, j);
            const ccQuad3 o = grid()->originalTile(CCPoint(i, j));
            EXPECT_LE(std::fabs(q.bl.x - o.bl.x), 5);
            EXPECT_FLOAT_EQ(q.tr.z, o.tr.z) << "no z jitter without the flag";
            // One tile may happen to draw no offset at all, so it is enough that some tile moved.
            moved = moved || !sameQuad(q, o);
            // The loops end at tile (3, 2), which makes it the back() compared after the second
            // update.
            scattered.push_back(q);
        }
    }
    EXPECT_TRUE(moved);
    shatter->update(0.9f);
    EXPECT_TRUE(sameQuad(tile(3, 2), scattered.back())) << "only the first update scatters";
    shatter->startWithTarget(node);  // the same object again: a fresh grid and no second scattering
    shatter->update(0.5f);
    // The new grid starts out whole, and the object still remembers having scattered once, so the
    // tile stays in its original place.
    EXPECT_TRUE(isOn(3, 2));

    // A range of 0 or less jitters nothing; the largest range does not overflow.
    for (int range : {0, -3, INT_MAX}) {
        CCShakyTiles3D* shake = CCShakyTiles3D::create(1, CCSize(2, 2), range, true);
        ASSERT_NE(shake, nullptr);
        shake->startWithTarget(node);
        shake->update(0.5f);
        // With INT_MAX the offsets are random, so no position is expected; that case only has to
        // be created and updated.
        if (range <= 0) {
            EXPECT_TRUE(isOn(1, 1)) << range;
        }
    }
}

TEST_F(TiledGridActionsTest, SplitsSlideAlternateRowsAndColumnsByTheWindow) {
    CCSplitRows* rows = CCSplitRows::create(1, 3);
    rows->startWithTarget(node);
    rows->update(1);
    // Each row is one tile as wide as the window. At progress 1 it has moved the full 320 points,
    // even rows to the left and odd rows to the right.
    const float shift[] = {-320, 320, -320};
    for (int j = 0; j < 3; ++j) {
        EXPECT_FLOAT_EQ(tile(0, j).bl.x - grid()->originalTile(CCPoint(0, j)).bl.x, shift[j]) << "row " << j;
        EXPECT_FLOAT_EQ(tile(0, j).tr.y, grid()->originalTile(CCPoint(0, j)).tr.y);
    }
    CCSplitCols* cols = CCSplitCols::create(1, 3);
    cols->startWithTarget(node);
    // Half of the 240-point height is 120: even columns go down, odd ones up.
    cols->update(0.5f);
    EXPECT_FLOAT_EQ(tile(0, 0).tl.y - grid()->originalTile(CCPoint(0, 0)).tl.y, -120);
    EXPECT_FLOAT_EQ(tile(1, 0).tl.y - grid()->originalTile(CCPoint(1, 0)).tl.y, 120);
}

TEST_F(TiledGridActionsTest, JumpingTilesMoveInOppositePhase) {
    CCJumpTiles3D* jump = CCJumpTiles3D::create(1, CCSize(3, 3), 1, 10);
    jump->startWithTarget(node);
    jump->update(0.25f);  // sin(pi / 2) and sin(3 pi / 2)
    // Tiles whose column plus row is even follow the first sine, the others the second, half a
    // turn later. At a quarter of one jump that gives +10 and -10.
    EXPECT_NEAR(tile(0, 0).bl.z, 10, 1e-4);
    EXPECT_NEAR(tile(1, 1).tr.z, 10, 1e-4);
    EXPECT_NEAR(tile(1, 0).bl.z, -10, 1e-4);
    EXPECT_NEAR(tile(0, 1).tr.z, -10, 1e-4);
    // The rate is applied at the next update without a restart: -10 * 0.5 = -5.
    jump->setAmplitudeRate(0.5f);
    jump->update(0.25f);
    EXPECT_NEAR(tile(1, 0).bl.z, -5, 1e-4);
}

}  // namespace
