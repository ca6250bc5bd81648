/*
 * Checks the vertices a progress timer computes and the pixels they produce, using a solid red 4 x
 * 4 sprite. Vertices are read back as fractions of the sprite, (0, 0) being its bottom left and
 * (1, 1) its top right. The drawing tests enlarge the sprite and sample points inside and outside
 * the expected shape. Type, midpoint and direction are set before the percentage, so the geometry
 * under test reflects them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/CCProgressTimer.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kClear;

namespace {


class ProgressTimerTest : public rendertest::RenderTest {
protected:
    // The base SetUp comes first because creating the texture needs its GL context. The reference
    // from new belongs to the test and is dropped in TearDown; the timer comes from create and is
    // not released here.
    void SetUp() override {
        RenderTest::SetUp();
        std::vector<RGBA> pixels(16, kRed);
        texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
        timer = CCProgressTimer::create(CCSprite::createWithTexture(texture));
        rendertest::loadPixelProjection(64, 64);
    }
    void TearDown() override {
        texture->release();
        RenderTest::TearDown();
    }
    std::vector<CCPoint> alphaPositions() {
        // The sprite's quad spans 0..4: positions / 4 are alpha-space points.
        std::vector<CCPoint> points;
        for (int i = 0; i < timer->getVertexDataCount(); ++i) {
            const ccVertex2F v = timer->getVertexData()[i].vertices;
            points.push_back(CCPoint(v.x / 4, v.y / 4));
        }
        return points;
    }
    void draw() {
        clearTarget();
        timer->setPosition(CCPoint(32, 32));
        // Four units times 8 make 32 pixels, centred on 32, hence the span 16..48 that the sample
        // points below assume.
        timer->setScale(8);
        timer->visit();
    }
    CCTexture2D* texture = nullptr;
    CCProgressTimer* timer = nullptr;
};

void expectPoints(const std::vector<CCPoint>& actual, const std::vector<CCPoint>& expected) {
    // The size check must come first, as the loop indexes both lists by the length of one. A
    // failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5);
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5);
    }
}

TEST_F(ProgressTimerTest, RadialVertexTables) {
    EXPECT_EQ(timer->getVertexData(), nullptr);  // a fresh timer draws nothing
    // A quarter turn passes one corner: centre, start, corner and end make 4 vertices. A full turn
    // passes all four corners and ends where it began, which makes 7.
    timer->setPercentage(25);
    expectPoints(alphaPositions(), {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}});
    timer->setPercentage(100);
    expectPoints(alphaPositions(), {{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}});

    // Same count, other midpoint: every vertex follows, not only the last.
    timer->setPercentage(30);
    const size_t count = alphaPositions().size();
    timer->setMidpoint(CCPoint(0.25f, 0.5f));
    // 31 percent is 111.6 degrees clockwise from the top. Seen from the new midpoint, the
    // bottom-right corner lies at about 123.7 degrees, so the sweep has still passed one corner
    // and the count stays the same.
    timer->setPercentage(31);
    ASSERT_EQ(alphaPositions().size(), count);
    EXPECT_NEAR(alphaPositions()[0].x, 0.25f, 1e-5);
    EXPECT_NEAR(alphaPositions()[1].x, 0.25f, 1e-5);

    timer->setPercentage(150);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100);
    timer->setMidpoint(CCPoint(2, -1));
    EXPECT_TRUE(timer->getMidpoint().equals(CCPoint(1, 0)));
    timer->setType(kCCProgressTimerTypeBar);
    EXPECT_EQ(timer->getVertexData(), nullptr);
}

TEST_F(ProgressTimerTest, BarShowsTheLeftHalfOrReversedTheOutside) {
    timer->setType(kCCProgressTimerTypeBar);
    timer->setMidpoint(CCPoint(0, 0.5f));
    timer->setBarChangeRate(CCPoint(1, 0));
    timer->setPercentage(50);
    draw();  // the sprite covers 16..48
    EXPECT_EQ(pixelFromTop(20, 32), kRed);
    EXPECT_EQ(pixelFromTop(44, 32), kClear);

    timer->setReverseProgress(true);
    timer->setMidpoint(CCPoint(0.5f, 0.5f));
    // The percentage is already 50 here. Going through 49 makes the next call a real change, so
    // the result does not hang on whether setting an equal value rebuilds the vertices.
    timer->setPercentage(49);
    timer->setPercentage(50);
    draw();  // the middle half is cut out
    // Half of 32 pixels, centred, is the gap 24..40; 18 and 46 fall in the strips left on either
    // side.
    EXPECT_EQ(pixelFromTop(18, 32), kRed);
    EXPECT_EQ(pixelFromTop(32, 32), kClear);
    EXPECT_EQ(pixelFromTop(46, 32), kRed);
}

TEST_F(ProgressTimerTest, AReversedRadialSweepsCounterClockwiseFromTheTop) {
    timer->setReverseProgress(true);
    timer->setPercentage(25);
    expectPoints(alphaPositions(), {{0.5f, 0.5f}, {0.5f, 1}, {0, 1}, {0, 0.5f}});
    draw();  // the sprite covers 16..48: only its top-left quarter shows
    EXPECT_EQ(pixelFromTop(20, 20), kRed);
    EXPECT_EQ(pixelFromTop(44, 20), kClear);
    EXPECT_EQ(pixelFromTop(20, 44), kClear);

    // 60 percent is 216 degrees, 36 past the bottom. The point (36, 46) lies only about 17 degrees
    // past it as seen from the centre, so it is covered.
    timer->setPercentage(60);  // past the bottom: the left half and a slice of the bottom right
    draw();
    EXPECT_EQ(pixelFromTop(20, 44), kRed);
    EXPECT_EQ(pixelFromTop(36, 46), kRed);
    EXPECT_EQ(pixelFromTop(44, 20), kClear);
}

}  // namespace
