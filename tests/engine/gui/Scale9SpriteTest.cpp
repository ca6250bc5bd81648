/*
 * Checks how a nine-slice sprite cuts its image and stretches the pieces, by reading pixels back
 * and by looking at the slices themselves. The fixture builds an image whose four corners differ
 * in colour, so a pixel tells which part of the image landed there. Later tests change the cap
 * insets, copy the sprite, cut from a rotated frame and pass insets that do not fit. Pixel checks
 * come after drawFrame, as setters alone leave the target as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gui/CCScale9Sprite.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCScene.h"
#include "tests/engine/gui/GuiTestSupport.h"

using namespace stage2d;
using namespace stage2d::extension;
using rendertest::RGBA;

namespace {

const ccColor4B kRed = {255, 0, 0, 255};
const ccColor4B kGreen = {0, 255, 0, 255};
const ccColor4B kBlue = {0, 0, 255, 255};
const ccColor4B kWhite = {255, 255, 255, 255};
const ccColor4B kGrey = {128, 128, 128, 255};

// A 30 x 30 image: red, green, blue and white 10 x 10 corners (top left, top right, bottom left, bottom
// right) around grey, shown 100 x 40 with its lower-left corner at (10, 10) of the target.
class Scale9SpriteTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        std::vector<ccColor4B> pixels(30 * 30, kGrey);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                // Row 0 is the top of the image, so y below 10 is the top band and y from 20 the
                // bottom one.
                const bool left = x < 10, right = x >= 20, top = y < 10, bottom = y >= 20;
                if (top && left) pixels[y * 30 + x] = kRed;
                if (top && right) pixels[y * 30 + x] = kGreen;
                if (bottom && left) pixels[y * 30 + x] = kBlue;
                if (bottom && right) pixels[y * 30 + x] = kWhite;
            }
        }
        texture = new CCTexture2D();
        // The size in points equals the size in pixels, so insets given in points count image
        // pixels.
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 30, 30, CCSize(30, 30));
        texture->setAliasTexParameters();
        sprite = CCScale9Sprite::create();
        // An empty cap rectangle asks for the default, the middle third: (10, 10) 10 x 10 in this
        // image.
        ASSERT_TRUE(sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(texture, 9), CCRectZero,
                                              CCRectZero));
        sprite->setAnchorPoint(CCPoint(0, 0));
        sprite->setPosition(CCPoint(10, 10));
        // Takes the sprite over x 10..109 and y 10..49 of the target, leaving 100 - 10 - 10 = 80
        // by 40 - 10 - 10 = 20 for the centre.
        sprite->setPreferredSize(CCSize(100, 40));
        scene->addChild(sprite);
    }
    void TearDown() override {
        // Gives back the reference that new gave the test; done before the base class tears its
        // own state down.
        texture->release();
        GuiTest::TearDown();
    }
    // The pixel at (x, y) of the target, origin bottom-left.
    RGBA at(int x, int y) { return pixelFromTop(x, 239 - y); }

    CCTexture2D* texture = nullptr;
    CCScale9Sprite* sprite = nullptr;
};

TEST_F(Scale9SpriteTest, CornersKeepTheirSizeWhileEdgesAndCentreStretchInOneDrawCall) {
    // Must exist before drawFrame, so that the frame's draw calls are counted.
    rendertest::GLCallCounter calls;
    drawFrame();
    EXPECT_EQ(calls.count("glDrawElements") + calls.count("glDrawArrays"), 1) << "one batch for all nine";
    const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const RGBA grey{128, 128, 128, 255};
    // The points sit on both sides of the slice borders: 19 and 20 around the left one, 99 and 100
    // around the right one. The last three lie just outside the sprite and must stay transparent.
    const struct {
        int x, y;
        RGBA colour;
    } cases[] = {
        {10, 10, blue},  {19, 19, blue},  {20, 15, grey},  {15, 20, grey},  {100, 10, white}, {109, 19, white},
        {99, 15, grey},  {10, 49, red},   {19, 40, red},   {15, 39, grey},  {109, 49, green}, {100, 40, green},
        {60, 30, grey},  {60, 45, grey},  {15, 30, grey},  {105, 30, grey}, {9, 30, {0, 0, 0, 0}},
        {110, 30, {0, 0, 0, 0}}, {60, 50, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << ", " << c.y;
    // The 10 x 10 centre fills 80 x 20, hence 8 across and 2 up.
    EXPECT_FLOAT_EQ(sprite->getCentreSprite()->getScaleX(), 8);
    EXPECT_FLOAT_EQ(sprite->getCentreSprite()->getScaleY(), 2);
}

TEST_F(Scale9SpriteTest, NewInsetsKeepSizeColourAndOpacity) {
    // Set before the insets change, so that the new slices have a tint to take over.
    sprite->setColor(ccc3(255, 0, 0));
    sprite->setCapInsets(CCRect(5, 5, 20, 20));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(100, 40)));
    EXPECT_EQ(sprite->getColor().g, 0);
    drawFrame();
    // Grey 128 times the red tint (255, 0, 0) leaves 128 in red and nothing in green and blue.
    EXPECT_EQ(at(60, 30), (RGBA{128, 0, 0, 255})) << "the rebuilt slices are tinted as before";
    // Blue has no red part, so the tint turns it black; the alpha of 255 shows that it was drawn.
    EXPECT_EQ(at(12, 12), (RGBA{0, 0, 0, 255})) << "a 5-point corner: blue under red";
    // Past the 5-point corner but still image blue: the bottom edge spreads 20 image points over
    // 90, so this pixel reads about 5.6 points into the image, short of the 10 where grey begins.
    EXPECT_EQ(at(17, 12), (RGBA{0, 0, 0, 255}));

    // Edge insets: all four back to 0 is the middle-third default again.
    sprite->setInsetLeft(3);
    EXPECT_FLOAT_EQ(sprite->getCapInsets().origin.x, 3);
    sprite->setInsetLeft(0);
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectZero));
    // Back to a third of 30; with the insets set above it was 20.
    EXPECT_FLOAT_EQ(sprite->getCentreSprite()->getContentSize().width, 10);
}

TEST_F(Scale9SpriteTest, AResizableCopyDrawsItsOwnSlicesAndLeavesItsSourceWhole) {
    CCScale9Sprite* copy = sprite->resizableSpriteWithCapInsets(CCRect(5, 5, 20, 20));
    ASSERT_NE(copy, nullptr);
    copy->setAnchorPoint(CCPoint(0, 0));
    // The copy covers y 100..139, clear of the source's 10..49, so each can be sampled alone.
    copy->setPosition(CCPoint(10, 100));
    copy->setPreferredSize(CCSize(100, 40));
    scene->addChild(copy);
    drawFrame();
    const RGBA blue{0, 0, 255, 255}, green{0, 255, 0, 255}, grey{128, 128, 128, 255};
    const struct {
        int x, y;
        RGBA colour;
    } cases[] = {
        // The source as it was: 10-point corners around a grey centre.
        {10, 10, blue}, {19, 19, blue}, {60, 30, grey}, {109, 49, green},
        // The copy: 5-point corners, the centre stretched from the image's middle.
        {12, 102, blue}, {107, 137, green}, {60, 120, grey},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << ", " << c.y;
    // The copy's centre has the size of its own insets, the source's is still the middle third.
    EXPECT_TRUE(copy->getCentreSprite()->getContentSize().equals(CCSize(20, 20)));
    EXPECT_TRUE(sprite->getCentreSprite()->getContentSize().equals(CCSize(10, 10)));
}

// A region stored turned a quarter in its atlas: a point (x, y) of the region lies at (ox + h - y, oy + x) of
// the texture, so each slice's texture rectangle starts there and keeps the slice's own size; the edge insets
// are read turned too.
TEST_F(Scale9SpriteTest, ARotatedFrameCutsItsSlicesFromTheTurnedRegion) {
    // The region (2, 3) 30 x 24: thirds of 10 x 8.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(solidTexture(64, 64, kGrey), CCRect(2, 3, 30, 24), true,
                                                            CCPointZero, CCSize(30, 24));
    CCScale9Sprite* turned = CCScale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(turned, nullptr);
    // The sprite's first child is the batch node, and the slices are that node's children, found
    // by tag.
    auto slice = [turned](int tag) {
        auto* batch = static_cast<CCNode*>(turned->getChildren()->objectAtIndex(0));
        return static_cast<CCSprite*>(batch->getChildByTag(tag));
    };
    // The order fixes the values 0 to 8, which have to match the tags that the slices carry.
    enum { kCentre = 0, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft };
    // A slice's x comes from its lower edge in the region, y + height, because the turn makes that
    // edge the leftmost. The centre spans x 10..20 and y 8..16, so it starts at (2 + 24 - 16, 3 +
    // 10) = (10, 13).
    const struct {
        int tag;
        CCRect rect;
    } cases[] = {
        {kTopLeft, CCRect(18, 3, 10, 8)},    {kTop, CCRect(18, 13, 10, 8)},   {kTopRight, CCRect(18, 23, 10, 8)},
        {kLeft, CCRect(10, 3, 10, 8)},       {kCentre, CCRect(10, 13, 10, 8)}, {kRight, CCRect(10, 23, 10, 8)},
        {kBottomLeft, CCRect(2, 3, 10, 8)},  {kBottom, CCRect(2, 13, 10, 8)}, {kBottomRight, CCRect(2, 23, 10, 8)},
    };
    // A failed ASSERT leaves only this lambda, so the remaining slices are still checked; the tag
    // in each message names the slice.
    auto expectRect = [](CCSprite* s, const CCRect& r, int tag) {
        ASSERT_NE(s, nullptr) << tag;
        EXPECT_TRUE(s->isTextureRectRotated()) << tag;
        const CCRect got = s->getTextureRect();
        EXPECT_NEAR(got.origin.x, r.origin.x, 1e-3) << tag;
        EXPECT_NEAR(got.origin.y, r.origin.y, 1e-3) << tag;
        EXPECT_NEAR(got.size.width, r.size.width, 1e-3) << tag;
        EXPECT_NEAR(got.size.height, r.size.height, 1e-3) << tag;
    };
    for (const auto& c : cases) expectRect(slice(c.tag), c.rect, c.tag);

    // Edge insets left 4, top 5, right 6, bottom 7: turned, the bottom one is the region's left cap.
    turned->setInsetLeft(4);
    turned->setInsetTop(5);
    turned->setInsetRight(6);
    turned->setInsetBottom(7);
    // Only the origin is turned, to bottom 7 and left 4. The size is taken along the region's own
    // sides: 30 - 4 - 6 = 20 and 24 - 5 - 7 = 12.
    const CCRect insets = turned->getCapInsets();
    EXPECT_TRUE(insets.equals(CCRect(7, 4, 20, 12))) << insets.origin.x << ", " << insets.origin.y << ", "
                                                     << insets.size.width << ", " << insets.size.height;
    // The centre (7, 4) 20 x 12 of the region.
    expectRect(slice(kCentre), CCRect(10, 10, 20, 12), kCentre);

    // The same insets on a region that is not turned.
    sprite->setInsetLeft(4);
    sprite->setInsetTop(5);
    sprite->setInsetRight(6);
    sprite->setInsetBottom(7);
    // Here the origin is simply left and top, and the size is 30 - 4 - 6 = 20 by 30 - 5 - 7 = 18.
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRect(4, 5, 20, 18)));
}

TEST_F(Scale9SpriteTest, InsetsBeyondTheRegionAreHeldInsideAndAnEmptyCentreDoesNotStretch) {
    // One rectangle runs past the far edges (20 + 30 = 50 of 30), one is empty but inside, and one
    // starts right of the image and above it.
    const CCRect insets[] = {CCRect(20, 20, 30, 30), CCRect(10, 10, 0, 0), CCRect(40, -5, 5, 50)};
    for (const CCRect& r : insets) {
        sprite->setCapInsets(r);
        drawFrame();
        const CCSize centre = sprite->getCentreSprite()->getContentSize();
        EXPECT_GE(centre.width, 0);
        EXPECT_GE(centre.height, 0);
        // A stretch factor divides by the centre's size, so an empty centre could give infinity or
        // not-a-number, which would spread to the positions.
        EXPECT_TRUE(std::isfinite(sprite->getCentreSprite()->getScaleX()));
        EXPECT_TRUE(std::isfinite(sprite->getCentreSprite()->getScaleY()));
        EXPECT_TRUE(std::isfinite(sprite->getCentreSprite()->getPositionX()));
    }
    // The origin is not zero, so this is a truly empty centre and not the all-zero rectangle that
    // selects the middle third.
    sprite->setCapInsets(CCRect(10, 10, 0, 0));
    drawFrame();
    EXPECT_EQ(sprite->getCentreSprite()->getScaleX(), 0);
}

}  // namespace
