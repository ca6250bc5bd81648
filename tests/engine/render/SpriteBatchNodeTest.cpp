/*
 * Compares sprites drawn on their own with the same sprites drawn through one batch, and follows
 * each sprite's place in the batch's texture atlas as sprites are added, sorted, refused and
 * removed. The fixture supplies a four-colour texture and a 64 x 64 pixel projection, so a colour
 * read back from the target tells which sprite is on top at that spot. Tests that depend on
 * z-order call visit() before they read indices or pixels, because the batch puts its sprites in
 * order during the visit. Capacity, blending and the index helpers are checked through the batch
 * and its atlas directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/scene/CCNode.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kGreen;
using rendertest::kBlue;
using rendertest::kWhite;

namespace {


// Holds one reference to the shared texture for the length of a test. Nodes and sprites come from
// create functions and are not released here; only objects made with new or retained by a test
// are.
class SpriteBatchNodeTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // 4 x 4 quadrants: red, green / blue, white.
        std::vector<RGBA> pixels(16);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Row 0 is the top of the image. For x = 3, y = 1 the index is 7 and the colour
                // green, since y is below 2 and x is not.
                pixels[y * 4 + x] = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
            }
        }
        texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
        // Alias parameters mean nearest-texel sampling. With smoothing, magnified quadrants would
        // mix at their borders and the exact colour comparisons would fail.
        texture->setAliasTexParameters();
        rendertest::loadPixelProjection(64, 64);
    }
    void TearDown() override {
        // Gives back the reference taken by new in SetUp, before the base class tears down its
        // part.
        texture->release();
        RenderTest::TearDown();
    }
    // Sprite i of the 4 x 4 layout: 16 x 16 pixels each, quadrants in turn.
    CCSprite* tile(int i) {
        // Tile 6 shows how the numbers work: 6 % 2 = 0 and (6 / 2) % 2 = 1 give the rect at (0,
        // 2), blue; it is turned by 2 * 90 = 180 degrees and centred at (40, 24).
        CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect((i % 2) * 2.0f, ((i / 2) % 2) * 2.0f, 2, 2));
        // Two texels times 8 make 16 pixels, the same as the step between positions, so sixteen
        // tiles cover the 64 x 64 target with no gap or overlap. Quarter turns keep each square in
        // its cell.
        sprite->setScale(8);
        sprite->setRotation(static_cast<float>(i % 4) * 90.0f);
        sprite->setPosition(CCPoint(8.0f + (i % 4) * 16, 8.0f + (i / 4) * 16));
        return sprite;
    }
    // Lists the atlas indices in the order of the descendants array. A result of 0, 1, 2 and so on
    // shows that the array and the atlas agree, with no gap and no index used twice.
    std::vector<unsigned int> atlasIndices(CCSpriteBatchNode* batch) {
        std::vector<unsigned int> indices;
        CCArray* descendants = batch->getDescendants();
        for (unsigned int i = 0; i < descendants->count(); ++i) {
            indices.push_back(static_cast<CCSprite*>(descendants->objectAtIndex(i))->getAtlasIndex());
        }
        return indices;
    }
    CCTexture2D* texture = nullptr;
};

TEST_F(SpriteBatchNodeTest, SixteenSpritesDrawTheSamePixelsInOneCall) {
    CCNode* alone = CCNode::create();
    for (int i = 0; i < 16; ++i) {
        alone->addChild(tile(i));
    }
    std::vector<std::uint8_t> separate;
    {
        // The inner block limits the counter to this one visit, so the pixel readback and the
        // batched pass below are not counted with it.
        rendertest::GLCallCounter counter;
        alone->visit();
        EXPECT_EQ(counter.count("glDrawArrays"), 16);
    }
    // Must be read before the target is cleared for the batched pass, as it is the reference image
    // for the comparison.
    separate = readPixels();

    clearTarget();
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    for (int i = 0; i < 16; ++i) {
        batch->addChild(tile(i));
    }
    {
        rendertest::GLCallCounter counter;
        batch->visit();
        EXPECT_EQ(counter.count("glDrawElements"), 1);
        // Zero here shows that the batched sprites do not draw themselves as well as through the
        // atlas.
        EXPECT_EQ(counter.count("glDrawArrays"), 0);
    }
    EXPECT_EQ(readPixels(), separate);
    // Two empty images would also be equal, so one known pixel is checked: 4 from the left and 4
    // from the bottom lies in tile 0, which is red.
    EXPECT_EQ(pixelFromTop(4, 60), kRed);
}

TEST_F(SpriteBatchNodeTest, CapacityGrowsByAThirdAndStopsAtTheIndexLimit) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    CCTextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 29u);
    std::vector<unsigned int> capacities;
    // 55 is the first count that no longer fits a capacity of 54, so the loop ends just after the
    // last expected growth.
    for (int i = 0; i < 55; ++i) {
        batch->addChild(CCSprite::createWithTexture(texture));
        // Records a capacity only when it differs from the last one, which leaves one entry for
        // each growth step.
        if (capacities.empty() || capacities.back() != atlas->getCapacity()) {
            capacities.push_back(atlas->getCapacity());
        }
    }
    // The steps fit (capacity + 1) * 4 / 3 rounded down: 30 * 4 / 3 = 40, 41 * 4 / 3 = 54, 55 * 4
    // / 3 = 73.
    EXPECT_EQ(capacities, (std::vector<unsigned int>{29, 40, 54, 73}));

    // Full at 16,384 quads: the next sprite is refused, not written past the atlas.
    CCSpriteBatchNode* full = CCSpriteBatchNode::createWithTexture(texture, CCTextureAtlas::kMaxQuads);
    for (unsigned int i = 0; i < CCTextureAtlas::kMaxQuads; ++i) {
        full->appendChild(CCSprite::createWithTexture(texture));
    }
    EXPECT_EQ(full->getTextureAtlas()->getTotalQuads(), CCTextureAtlas::kMaxQuads);
    CCSprite* extra = CCSprite::createWithTexture(texture);
    full->addChild(extra);
    // A refused sprite must be left without parent or batch. If either link stayed, the sprite
    // would count as batched although no quad belongs to it.
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_FALSE(full->increaseAtlasCapacity());
    // The batch's quad functions are called directly with indices past the last valid one, 16,383.
    // Neither call may change the number of quads or the capacity.
    full->insertQuadFromSprite(extra, CCTextureAtlas::kMaxQuads);
    full->updateQuadFromSprite(extra, CCTextureAtlas::kMaxQuads + 5);
    EXPECT_EQ(full->getTextureAtlas()->getTotalQuads(), CCTextureAtlas::kMaxQuads);
    EXPECT_EQ(full->getTextureAtlas()->getCapacity(), CCTextureAtlas::kMaxQuads);
}

// A batch draws all its quads with a single texture, so it takes in only sprites that use that
// texture. A plain node has no quad at all, and a sprite with another texture would show the wrong
// pixels.
TEST_F(SpriteBatchNodeTest, RefusesChildrenItCannotDraw) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    CCTexture2D* other = new CCTexture2D();
    // Null data makes a texture without defined pixels, which is enough here because nothing is
    // drawn.
    other->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    CCNode* node = CCNode::create();
    CCSprite* foreign = CCSprite::createWithTexture(other);
    batch->addChild(node);
    batch->addChild(foreign);
    // The child list and the atlas are checked separately, since a refusal has to leave both
    // untouched.
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);

    // A batched sprite refuses them too.
    CCSprite* parent = CCSprite::createWithTexture(texture);
    batch->addChild(parent);
    // The parent is already in the batch, so its own addChild must apply the same texture rule.
    // The one quad counted below is the parent's.
    parent->addChild(CCSprite::createWithTexture(other));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
    other->release();
}

TEST_F(SpriteBatchNodeTest, ChildrenAroundTheirParentByZAfterTheNextVisit) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    CCSprite* parent = CCSprite::createWithTexture(texture);
    CCSprite* below = CCSprite::createWithTexture(texture);
    CCSprite* above = CCSprite::createWithTexture(texture);
    parent->addChild(above, 1);
    parent->addChild(below, -1);
    // The parent joins with its children already attached, so the batch has to take in the whole
    // subtree and not just the sprite it is given.
    batch->addChild(parent);
    // Appended in tree order: parent, then its children as they came.
    EXPECT_EQ(parent->getAtlasIndex(), 0u);
    EXPECT_EQ(above->getAtlasIndex(), 1u);
    EXPECT_EQ(below->getAtlasIndex(), 2u);
    // The visit sorts: the child at z -1 goes before its parent and the child at z 1 after it, so
    // the parent moves from index 0 to 1.
    batch->visit();
    EXPECT_EQ(below->getAtlasIndex(), 0u);
    EXPECT_EQ(parent->getAtlasIndex(), 1u);
    EXPECT_EQ(above->getAtlasIndex(), 2u);
    EXPECT_EQ(atlasIndices(batch), (std::vector<unsigned int>{0, 1, 2}));

    // Equal z keeps the order of arrival until a reorder moves one behind the other.
    CCSprite* first = CCSprite::createWithTexture(texture);
    CCSprite* second = CCSprite::createWithTexture(texture);
    batch->addChild(first, 5);
    batch->addChild(second, 5);
    batch->visit();
    EXPECT_LT(first->getAtlasIndex(), second->getAtlasIndex());
    // The new z takes effect in the atlas by the following visit. The order is then below, parent,
    // above, second, first, with first at index 4.
    batch->reorderChild(first, 6);
    batch->visit();
    EXPECT_GT(first->getAtlasIndex(), second->getAtlasIndex());
    EXPECT_EQ(atlasIndices(batch), (std::vector<unsigned int>{0, 1, 2, 3, 4}));
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteReindexesAndTheSpriteDrawsItselfAgain) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < 5; ++i) {
        sprites.push_back(tile(i));
        batch->addChild(sprites.back());
    }
    CCSprite* removed = sprites[2];
    // The sprite is read and drawn after the batch has let go of it, so the test needs a reference
    // of its own.
    removed->retain();
    batch->removeChild(removed, true);
    EXPECT_EQ(removed->getAtlasIndex(), kSpriteIndexNotInAtlas);
    EXPECT_EQ(removed->getBatchNode(), nullptr);
    // The sprites behind the gap each move down by one, from 3 and 4 to 2 and 3, so the quads stay
    // contiguous.
    EXPECT_EQ(sprites[3]->getAtlasIndex(), 2u);
    EXPECT_EQ(sprites[4]->getAtlasIndex(), 3u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 4u);

    {
        rendertest::GLCallCounter counter;
        removed->visit();
        // With no batch node set, visit() makes the sprite issue its own draw call again.
        EXPECT_EQ(counter.count("glDrawArrays"), 1);
    }
    // Tile 2 is the blue quadrant, turned twice: still blue, at the third column of the bottom row.
    EXPECT_EQ(pixelFromTop(40, 56), kBlue);
    removed->release();

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(sprites.size(), 5u);
    rendertest::GLCallCounter counter;
    batch->visit();
    // An empty batch must skip the draw call altogether.
    EXPECT_EQ(counter.count("glDrawElements"), 0);
}

TEST_F(SpriteBatchNodeTest, QuadOnlySpritesAndIndexHelpers) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    for (int i = 0; i < 3; ++i) {
        batch->addChild(CCSprite::createWithTexture(texture));
    }
    CCSprite* late = CCSprite::createWithTexture(texture);
    // The sprite takes position 1 among the descendants while the atlas keeps its three quads, so
    // the two counts differ from here on.
    batch->addSpriteWithoutQuad(late, 1, 7);
    EXPECT_EQ(batch->getDescendants()->indexOfObject(late), 1u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);

    CCSprite* parent = CCSprite::createWithTexture(texture);
    CCSprite* child = CCSprite::createWithTexture(texture);
    parent->addChild(child, -1);
    CCSpriteBatchNode* other = CCSpriteBatchNode::createWithTexture(texture, 0);
    other->addChild(parent);
    // Numbers the tree from 0 and returns the next unused index. The child at z -1 comes before
    // its parent and gets 0, the parent gets 1, and 2 is returned.
    EXPECT_EQ(other->rebuildIndexInOrder(other, 0), 2u);
    EXPECT_EQ(child->getAtlasIndex(), 0u);
    EXPECT_EQ(parent->getAtlasIndex(), 1u);
    // Both helpers answer with the child's index, 0, although the parent itself stands at 1: for a
    // sprite with children the result is taken from the children.
    EXPECT_EQ(other->highestAtlasIndexInChild(parent), 0u);
    EXPECT_EQ(other->lowestAtlasIndexInChild(parent), 0u);
}

TEST_F(SpriteBatchNodeTest, AReorderAfterTheFirstFrameCarriesTheQuadsWithTheirSprites) {
    // Red covers 8..24 on both axes, green 16..32: they overlap at 16..24.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 0);
    CCSprite* red = CCSprite::createWithTexture(texture, CCRect(0, 0, 2, 2));
    CCSprite* green = CCSprite::createWithTexture(texture, CCRect(2, 0, 2, 2));
    for (CCSprite* sprite : {red, green}) {
        sprite->setScale(8);
        batch->addChild(sprite);
    }
    red->setPosition(CCPoint(16, 16));
    green->setPosition(CCPoint(24, 24));
    // Sprite positions count y from the bottom and the readback counts it from the top, so y = 20
    // becomes row 43.
    auto at = [this](int x, int y) { return pixelFromTop(x, 63 - y); };
    batch->visit();
    EXPECT_EQ(at(20, 20), kGreen) << "added last, drawn last";

    // Neither sprite has moved, so the reorder itself has to carry the vertex data along with the
    // indices.
    batch->reorderChild(red, 1);
    clearTarget();
    batch->visit();
    EXPECT_EQ(at(20, 20), kRed) << "raised above green";
    // Only green covers this point, which shows that its quad was exchanged with red's and not
    // overwritten.
    EXPECT_EQ(at(28, 28), kGreen);

    // Only the moved sprite writes its quad again; it must land in its own place, not over red's.
    green->setPosition(CCPoint(44, 44));
    // Without clearing, the green pixels of the previous frame would remain at (28, 28) and hide
    // whether the sprite had really moved.
    clearTarget();
    batch->visit();
    EXPECT_EQ(at(12, 12), kRed);
    EXPECT_EQ(at(20, 20), kRed);
    EXPECT_EQ(at(28, 28), rendertest::kClear) << "green left this place";
    EXPECT_EQ(at(44, 44), kGreen);
}

TEST_F(SpriteBatchNodeTest, StraightAlphaTexturesBlendByTheirAlpha) {
    // Half-covering red, not premultiplied: over nothing it leaves half its red and a quarter of its cover.
    const std::vector<RGBA> pixels(4, RGBA{255, 0, 0, 128});
    CCTexture2D* straight = new CCTexture2D();
    straight->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2));
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(straight, 0);
    EXPECT_EQ(batch->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(batch->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    CCSprite* sprite = CCSprite::createWithTexture(straight);
    sprite->setScale(8);
    sprite->setPosition(CCPoint(32, 32));
    batch->addChild(sprite);
    batch->visit();
    const RGBA drawn = pixelFromTop(32, 32);
    // Source alpha blending scales every channel by 128 / 255: red becomes 255 * 128 / 255 = 128
    // and alpha 128 * 128 / 255, about 64. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(drawn.r, 128, 1);
    EXPECT_EQ(drawn.g, 0);
    EXPECT_NEAR(drawn.a, 64, 1);
    straight->release();
}

}  // namespace
