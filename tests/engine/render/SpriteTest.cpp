/*
 * Checks a single sprite at two levels: the vertex data it prepares, read through getQuad(), and
 * the pixels it leaves on a 64 x 64 target. Geometry and colour tests use textures without pixels,
 * since nothing is drawn; drawing tests use a texture with a different colour in each quadrant, so
 * that a flip, turn or crop shows up as a new order of four colours. Blending is checked both as
 * the sprite's setting and as GL state after a draw. The last test covers the order of children.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kGreen;
using rendertest::kBlue;
using rendertest::kWhite;
using rendertest::kClear;

namespace {


// Textures made by the helpers are collected in one list, so tests can create as many as they need
// without releasing them.
class SpriteTest : public rendertest::RenderTest {
protected:
    CCTexture2D* blankTexture(unsigned int width, unsigned int height) {
        CCTexture2D* texture = new CCTexture2D();
        // Null data gives a texture of the right size with undefined pixels, fit only for tests
        // that look at coordinates and settings.
        texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, width, height,
                              CCSize(static_cast<float>(width), static_cast<float>(height)));
        textures_.push_back(texture);
        return texture;
    }
    // 4 x 4 in four quadrants: red top left, green top right, blue bottom left, white bottom right.
    CCTexture2D* quadrantTexture() {
        std::vector<RGBA> pixels(16);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                pixels[y * 4 + x] = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
            }
        }
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
        texture->setAliasTexParameters();
        textures_.push_back(texture);
        return texture;
    }
    void TearDown() override {
        // Each entry stands for the one reference taken by new in a helper.
        for (CCTexture2D* texture : textures_) {
            texture->release();
        }
        RenderTest::TearDown();
    }
    // Shows the sprite 32 x 32 in the middle of the 64 x 64 target.
    void drawMagnified(CCSprite* sprite) {
        rendertest::loadPixelProjection(64, 64);
        sprite->setPosition(CCPoint(32, 32));
        // One scale serves both axes and is taken from the width, so only a square sprite fills 32
        // x 32. A 4 x 4 sprite is scaled by 8 and covers 16 to 48.
        sprite->setScale(32.0f / sprite->getContentSize().width);
        sprite->visit();
    }
    // Colour of each on-screen quadrant of the drawn sprite: top left, top right, bottom left, bottom right.
    std::vector<RGBA> quadrants() {
        // The points 24 and 40 are the middles of the halves 16 to 32 and 32 to 48, well away from
        // edges where rounding could pick the neighbouring colour.
        return {pixelFromTop(24, 24), pixelFromTop(40, 24), pixelFromTop(24, 40), pixelFromTop(40, 40)};
    }

    std::vector<CCTexture2D*> textures_;
};

void expectTex(const ccV3F_C4B_T2F& vertex, float u, float v) {
    EXPECT_FLOAT_EQ(vertex.texCoords.u, u);
    EXPECT_FLOAT_EQ(vertex.texCoords.v, v);
}

void expectPos(const ccV3F_C4B_T2F& vertex, float x, float y) {
    EXPECT_FLOAT_EQ(vertex.vertices.x, x);
    EXPECT_FLOAT_EQ(vertex.vertices.y, y);
}

TEST_F(SpriteTest, TextureRectSetsQuadAndCoordinates) {
    CCSprite* sprite = CCSprite::createWithTexture(blankTexture(64, 32));
    ASSERT_NE(sprite, nullptr);
    sprite->setTextureRect(CCRect(16, 8, 32, 16));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 32);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 16);
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    // Corner positions start at (0, 0) and depend only on the size of the rect, not on where it
    // lies in the texture.
    expectPos(quad.bl, 0, 0);
    expectPos(quad.br, 32, 0);
    expectPos(quad.tl, 0, 16);
    expectPos(quad.tr, 32, 16);
    // The rect spans x 16 to 48 of 64 and y 8 to 24 of 32, so both u and v run from 0.25 to 0.75.
    // Texture rows count from the top, which gives the bottom corners the larger v.
    expectTex(quad.bl, 0.25f, 0.75f);
    expectTex(quad.br, 0.75f, 0.75f);
    expectTex(quad.tl, 0.25f, 0.25f);
    expectTex(quad.tr, 0.75f, 0.25f);

    sprite->setFlipX(true);
    // Setting the same value again must change nothing. If each call swapped the coordinates, the
    // second would undo the first.
    sprite->setFlipX(true);
    quad = sprite->getQuad();
    // The flip exchanges left and right u and leaves v and the corner positions alone.
    expectTex(quad.bl, 0.75f, 0.75f);
    expectTex(quad.br, 0.25f, 0.75f);
    expectTex(quad.tl, 0.75f, 0.25f);
    expectTex(quad.tr, 0.25f, 0.25f);

    CCSprite* rotated = CCSprite::createWithTexture(blankTexture(64, 64));
    // A turned rect of 32 x 16 takes up 16 columns and 32 rows of the texture, so u ends at 16 /
    // 64 = 0.25 and v at 32 / 64 = 0.5. The sprite's bottom edge runs down the left side of that
    // area.
    rotated->setTextureRect(CCRect(0, 0, 32, 16), true, CCSize(32, 16));
    quad = rotated->getQuad();
    expectTex(quad.bl, 0, 0);
    expectTex(quad.br, 0, 0.5f);
    expectTex(quad.tl, 0.25f, 0);
    expectTex(quad.tr, 0.25f, 0.5f);
}

TEST_F(SpriteTest, ColourFollowsOpacityModifyRGB) {
    CCSprite* sprite = CCSprite::createWithTexture(blankTexture(4, 4));
    sprite->setOpacityModifyRGB(true);
    sprite->setColor(ccc3(255, 100, 1));
    sprite->setOpacity(128);
    ccColor4B c = sprite->getQuad().tl.colors;
    // With the flag on, each channel is scaled by opacity and cut to a whole number: 100 * 128 /
    // 255 = 50.2 gives 50, and 1 * 128 / 255 = 0.5 gives 0.
    EXPECT_EQ((RGBA{c.r, c.g, c.b, c.a}), (RGBA{128, 50, 0, 128}));

    // Switching the flag off has to bring back 100 and 1 exactly. They cannot be worked out from
    // 50 and 0, so the sprite must keep the unscaled colour.
    sprite->setOpacityModifyRGB(false);
    c = sprite->getQuad().br.colors;
    EXPECT_EQ((RGBA{c.r, c.g, c.b, c.a}), (RGBA{255, 100, 1, 128}));
}

TEST_F(SpriteTest, StraightAlphaTextureBlendsBySourceAlpha) {
    CCSprite* sprite = CCSprite::createWithTexture(blankTexture(4, 4));
    // Textures made from raw data count as not premultiplied.
    EXPECT_EQ(sprite->getBlendFunc().src, static_cast<unsigned int>(GL_SRC_ALPHA));
    EXPECT_EQ(sprite->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE_MINUS_SRC_ALPHA));
    // This blend function already multiplies by alpha when drawing. Scaling the vertex colours too
    // would apply the opacity twice.
    EXPECT_FALSE(sprite->isOpacityModifyRGB());

    CCSprite* empty = CCSprite::create();
    EXPECT_EQ(empty->getTexture(), nullptr);
    // Without a texture the sprite keeps the premultiplied pair its colour is made for.
    EXPECT_EQ(empty->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
    EXPECT_TRUE(empty->isOpacityModifyRGB());
}

TEST_F(SpriteTest, DrawShowsTheTextureUpright) {
    CCSprite* sprite = CCSprite::createWithTexture(quadrantTexture());
    // The draw counter is global and keeps running, so only the difference is meaningful.
    const unsigned int before = g_uNumberOfDraws;
    drawMagnified(sprite);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    EXPECT_EQ(quadrants(), (std::vector<RGBA>{kRed, kGreen, kBlue, kWhite}));
    // This point lies outside the area from 16 to 48, so the sprite must leave it clear.
    EXPECT_EQ(pixelFromTop(8, 8), kClear);
}

TEST_F(SpriteTest, RectFlipAndRotationPickAndTurnThePixels) {
    // Each case changes a fresh sprite through a plain function pointer, so its lambda may not
    // capture anything. Expected colours are listed in the order quadrants() returns them.
    struct Case {
        const char* name;
        void (*setUp)(CCSprite*);
        std::vector<RGBA> expected;
    };
    const Case cases[] = {
        {"flipX", [](CCSprite* s) { s->setFlipX(true); }, {kGreen, kRed, kWhite, kBlue}},
        {"flipY", [](CCSprite* s) { s->setFlipY(true); }, {kBlue, kWhite, kRed, kGreen}},
        // Positive rotation turns clockwise on screen.
        {"rotation 90", [](CCSprite* s) { s->setRotation(90); }, {kBlue, kRed, kWhite, kGreen}},
        {"right half", [](CCSprite* s) { s->setTextureRect(CCRect(2, 0, 2, 4)); }, {kGreen, kGreen, kWhite, kWhite}},
        {"bottom half flipped", [](CCSprite* s) {
             // The rect leaves one row of blue and white. The flip turns it into white and blue,
             // and stretching makes both rows on screen the same.
             s->setTextureRect(CCRect(0, 2, 4, 2));
             s->setFlipX(true);
         }, {kWhite, kBlue, kWhite, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTarget();
        CCSprite* sprite = CCSprite::createWithTexture(quadrantTexture());
        c.setUp(sprite);
        // Scale by height so that a half rect still fills 32 x 32 (stretched sideways).
        rendertest::loadPixelProjection(64, 64);
        sprite->setPosition(CCPoint(32, 32));
        // The change is applied before this because setTextureRect alters the content size. For
        // the 2 x 4 rect the scales become 16 and 8.
        sprite->setScaleX(32.0f / sprite->getContentSize().width);
        sprite->setScaleY(32.0f / sprite->getContentSize().height);
        sprite->visit();
        EXPECT_EQ(quadrants(), c.expected);
    }
}

TEST_F(SpriteTest, OpacityBlendsWithTheStraightAlphaFunction) {
    CCSprite* sprite = CCSprite::createWithTexture(quadrantTexture());
    sprite->setOpacity(128);
    drawMagnified(sprite);
    GLint src = 0;
    // Reads the blend function GL still holds after the draw, which shows that the sprite's
    // setting reached it.
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    // Red at alpha 128/255 over transparent black: the colour scaled by its alpha.
    const RGBA topLeft = pixelFromTop(24, 24);
    EXPECT_NEAR(topLeft.r, 128, 1);
    EXPECT_EQ(topLeft.g, 0);
    EXPECT_EQ(topLeft.b, 0);

    // Told that its colours are premultiplied, the sprite adds them as they are.
    clearTarget();
    sprite->setBlendFunc(kCCBlendFuncPremultiplied);
    // Position and scale are still set from the first draw, so a plain visit is enough.
    sprite->visit();
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_ONE);
    // The vertex colour stayed at 255 with alpha 128. With GL_ONE as source factor it is added
    // unscaled, so red is full and not 128.
    EXPECT_EQ(pixelFromTop(24, 24).r, 255);
}

TEST_F(SpriteTest, ChildrenSortByZOrderThenByArrival) {
    CCSprite* parent = CCSprite::create();
    const int zOrders[] = {2, -1, 2, 0, -1};
    for (int tag = 0; tag < 5; ++tag) {
        // The tag records the order of arrival, which makes the sorted result readable: tags 1 and
        // 4 at z -1, tag 3 at 0, tags 0 and 2 at 2.
        parent->addChild(CCSprite::create(), zOrders[tag], tag);
    }
    // Reads the children in their present order without sorting, so a test has to call
    // sortAllChildren() itself after a change.
    auto tags = [parent]() {
        std::vector<int> order;
        CCArray* children = parent->getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            order.push_back(static_cast<CCNode*>(children->objectAtIndex(i))->getTag());
        }
        return order;
    };
    parent->sortAllChildren();
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 3, 0, 2}));

    // A reordered child arrives anew, so it goes after the children already at its new z-order.
    parent->reorderChild(parent->getChildByTag(0), 2);
    EXPECT_EQ(tags(), (std::vector<int>{1, 4, 3, 0, 2})) << "same z-order: nothing to do";
    parent->reorderChild(parent->getChildByTag(1), 0);
    parent->sortAllChildren();
    // Tag 1 now follows tag 3 at z 0. Tag 0 still stands before tag 2, so the earlier call with an
    // unchanged z did not count as a new arrival.
    EXPECT_EQ(tags(), (std::vector<int>{4, 3, 1, 0, 2}));
}

}  // namespace
