/*
 * Renders a small sprite through window-sized grids and compares pixels, then checks size limits,
 * texture coordinates and corner order on the mesh data alone. The fixture sets the director's
 * window before a grid is made, because grids take their size from it; two tests change the window
 * to see that effect. While a grid is attached and active, visit captures the node in a texture
 * and draws the mesh with it, so moving a vertex moves the picture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/CCGrid.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "kits/km/km.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kClear;

namespace {


class GridTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCDirector* director = CCDirector::sharedDirector();
        director->setWinSize(CCSize(64, 64));
        director->setProjection(kCCDirectorProjection2D);
        std::vector<RGBA> pixels(16);
        // Red climbs from 0 to 240 while green falls from 255 to 15, so the 16 texels differ from
        // one another and a flipped or shifted picture cannot compare equal.
        for (int i = 0; i < 16; ++i) {
            pixels[i] = RGBA{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16), 80, 255};
        }
        texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
        // Nearest sampling keeps the texel colours unblended when scaled by 8, which the
        // byte-for-byte comparison relies on. The sprite then covers 16 to 48 on both axes.
        texture->setAliasTexParameters();
        node = CCSprite::createWithTexture(texture);
        node->setPosition(CCPoint(32, 32));
        node->setScale(8);
    }
    void TearDown() override {
        texture->release();
        RenderTest::TearDown();
    }
    std::vector<std::uint8_t> drawNode() {
        clearTarget();
        node->visit();
        return readPixels();
    }
    CCTexture2D* texture = nullptr;
    CCSprite* node = nullptr;
};

TEST_F(GridTest, UndistortedGridsShowTheNodesOwnPixelsAndRestoreTheState) {
    const std::vector<std::uint8_t> plain = drawNode();
    CCGridBase* grids[] = {CCGrid3D::create(CCSize(2, 2)), CCTiledGrid3D::create(CCSize(4, 3))};
    for (CCGridBase* grid : grids) {
        ASSERT_NE(grid, nullptr);
        node->setGrid(grid);
        grid->setActive(true);
        clearTarget();
        // The target is already cleared, so this colour could reach the picture only through a
        // clear inside visit. The grid has to capture the node on a different background and put
        // this value back afterwards.
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        node->visit();
        EXPECT_EQ(readPixels(), plain);

        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(static_cast<GLuint>(framebuffer), target().framebuffer());
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[1], 0.5f);
        EXPECT_EQ(CCDirector::sharedDirector()->getProjection(), kCCDirectorProjection2D);
        grid->setActive(false);
        node->setGrid(nullptr);
    }
}

TEST_F(GridTest, AMovedVertexMovesThePixels) {
    CCGrid3D* grid = CCGrid3D::create(CCSize(1, 1));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    grid->setActive(true);
    // The mesh covers the window; pulling its top-right corner down to the bottom-right folds the upper-left
    // triangle away, so the node's upper part above the diagonal is no longer drawn.
    const ccVertex3F corner = grid->vertex(CCPoint(1, 1));
    EXPECT_FLOAT_EQ(corner.x, 64);
    EXPECT_FLOAT_EQ(corner.y, 64);
    std::vector<std::uint8_t> before = drawNode();
    // Rows run from the bottom with 4 bytes a pixel, so this is the alpha of pixel (40, 40). The
    // folded mesh covers only x + y < 64: 40 + 40 = 80 falls outside, while 40 + 20 = 60 stays
    // inside.
    EXPECT_NE(before[(40 * 64 + 40) * 4 + 3], 0);  // inside the node, alpha set
    grid->setVertex(CCPoint(1, 1), vertex3(64, 0, 0));
    std::vector<std::uint8_t> after = drawNode();
    EXPECT_EQ(after[(40 * 64 + 40) * 4 + 3], 0);  // above the folded diagonal: nothing drawn there now
    EXPECT_NE(after[(20 * 64 + 40) * 4 + 3], 0);  // below it the node still shows
    // The original stays until reuse copies the moved mesh over it.
    EXPECT_FLOAT_EQ(grid->originalVertex(CCPoint(1, 1)).y, 64);
    grid->setReuseGrid(1);
    grid->reuse();
    EXPECT_FLOAT_EQ(grid->originalVertex(CCPoint(1, 1)).y, 0);
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridTest, SizesAndPositionsOutsideTheGridAreRefused) {
    EXPECT_EQ(CCGrid3D::create(CCSize(0, 2)), nullptr);
    EXPECT_EQ(CCGrid3D::create(CCSize(1.5f, 2)), nullptr);
    EXPECT_EQ(CCGrid3D::create(CCSize(256, 256)), nullptr);      // 66,049 vertices: past 16-bit indices
    EXPECT_NE(CCGrid3D::create(CCSize(255, 255)), nullptr);      // 65,536
    // Tiles do not share corners, so this needs 129 * 128 * 4 = 66,048 vertices, again too many
    // for 16-bit indices.
    EXPECT_EQ(CCTiledGrid3D::create(CCSize(129, 128)), nullptr);
    EXPECT_EQ(CCGrid3D::create(CCSize(2, 2), nullptr, false), nullptr);
    CCTexture2D* empty = new CCTexture2D();
    EXPECT_EQ(CCGrid3D::create(CCSize(2, 2), empty, false), nullptr);  // no framebuffer can be completed
    empty->release();
    CCDirector::sharedDirector()->setWinSize(CCSizeZero);
    EXPECT_EQ(CCGrid3D::create(CCSize(2, 2)), nullptr);
    CCDirector::sharedDirector()->setWinSize(CCSize(64, 64));

    CCGrid3D* grid = CCGrid3D::create(CCSize(2, 2));
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 2));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiles, nullptr);
    // Grid points run from 0 to 2 on each axis, so 3 is the first one past the end. The write is
    // dropped: z reads back as 0, not 3.
    for (CCPoint outside : {CCPoint(3, 0), CCPoint(-1, 0), CCPoint(0, 2.5f)}) {
        grid->setVertex(outside, vertex3(1, 2, 3));
        EXPECT_FLOAT_EQ(grid->vertex(outside).z, 0);
    }
    ccQuad3 quad{};
    quad.tr = vertex3(9, 9, 9);
    tiles->setTile(CCPoint(2, 0), quad);
    EXPECT_FLOAT_EQ(tiles->tile(CCPoint(2, 0)).tr.x, 0);
    EXPECT_FLOAT_EQ(tiles->tile(CCPoint(1, 0)).bl.x, 32);  // the third cell in memory: column 1, row 0
    EXPECT_FLOAT_EQ(tiles->tile(CCPoint(1, 0)).bl.y, 0);
}

TEST_F(GridTest, TextureCoordinatesFollowTheFlip) {
    CCDirector::sharedDirector()->setWinSize(CCSize(48, 32));
    CCGrid3D* grid = CCGrid3D::create(CCSize(2, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->getStep().equals(CCPoint(24, 16)));
    const GLfloat* coords = grid->getTexCoordinates();
    // Points are stored column by column, three to a column, so (2, 2) is 2 * 3 + 2 = 8, with two
    // floats for each. The 48-pixel width sits in a texture 64 wide, giving 0.75, while the height
    // of 32 fills its texture and gives 1.
    EXPECT_FLOAT_EQ(coords[8 * 2], 48.0f / 64);  // grid point (2, 2) is vertex 8
    EXPECT_FLOAT_EQ(coords[8 * 2 + 1], 32.0f / 32);
    grid->setTextureFlipped(true);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[1], 1.0f);  // point (0, 0): imageH / h
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[8 * 2 + 1], 0.0f);
}

TEST_F(GridTest, TileCornersRunBottomLeftBottomRightTopLeftTopRight) {
    // Tile effects move corners by name: each name must hold its own corner of the tile.
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSize(2, 2));
    ASSERT_NE(tiles, nullptr);
    const ccQuad3 quad = tiles->originalTile(CCPoint(1, 0));
    // Tile (1, 0) spans x 32 to 64 and y 0 to 32. Its corners are four different points, so
    // swapped names fail: tl and br, for instance, are (32, 32) and (64, 0).
    const struct {
        const char* name;
        ccVertex3F corner;
        float x, y;
    } corners[] = {{"bl", quad.bl, 32, 0}, {"br", quad.br, 64, 0}, {"tl", quad.tl, 32, 32}, {"tr", quad.tr, 64, 32}};
    for (const auto& c : corners) {
        EXPECT_FLOAT_EQ(c.corner.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(c.corner.y, c.y) << c.name;
    }
}

}  // namespace
