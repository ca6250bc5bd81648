#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/actions/CCActionCatmullRom.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kGreen;
using rendertest::kClear;

namespace {

class DrawingPrimitivesTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        rendertest::loadPixelProjection(64, 64);
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
    // Pixel counted from the bottom-left, as the drawing coordinates are.
    RGBA at(int x, int y) { return pixelFromTop(x, 63 - y); }
    // Whether the pixel or one of its 8 neighbours has the colour (thin lines round either way).
    bool near(int x, int y, const RGBA& colour) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (at(x + dx, y + dy) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
};


TEST_F(DrawingPrimitivesTest, RectOutlineIsFourLinesInTheDrawColour) {
    ccDrawColor4B(255, 0, 0, 255);
    const unsigned int before = g_uNumberOfDraws;
    // Half-pixel coordinates put the lines on pixel centres.
    ccDrawRect(CCPoint(10.5f, 10.5f), CCPoint(40.5f, 30.5f));
    EXPECT_EQ(g_uNumberOfDraws, before + 4);

    EXPECT_EQ(at(25, 10), kRed);  // bottom edge
    EXPECT_EQ(at(40, 20), kRed);  // right edge
    EXPECT_EQ(at(25, 30), kRed);  // top edge
    EXPECT_EQ(at(10, 20), kRed);  // left edge
    EXPECT_EQ(at(25, 20), kClear);
    EXPECT_EQ(at(45, 20), kClear);
}

TEST_F(DrawingPrimitivesTest, SolidPolygonFillsInItsOwnColourOnly) {
    ccDrawColor4B(255, 0, 0, 255);
    const CCPoint triangle[] = {CCPoint(4, 4), CCPoint(60, 4), CCPoint(4, 60)};
    ccDrawSolidPoly(triangle, 3, ccColor4F{0, 1, 0, 1});
    EXPECT_EQ(at(10, 10), kGreen);
    EXPECT_EQ(at(50, 8), kGreen);
    EXPECT_EQ(at(50, 50), kClear);

    ccDrawSolidRect(CCPoint(40, 40), CCPoint(60, 60), ccColor4F{0, 0, 1, 1});
    EXPECT_EQ(at(50, 50), (RGBA{0, 0, 255, 255}));

    // The fills left the shared draw colour as it was.
    ccDrawLine(CCPoint(0, 62.5f), CCPoint(64, 62.5f));
    EXPECT_EQ(at(20, 62), kRed);
}

TEST_F(DrawingPrimitivesTest, CircleOutlineAndLineToTheCentre) {
    ccDrawColor4F(0, 1, 0, 1);
    const CCPoint centre(32.5f, 32.5f);
    ccDrawCircle(centre, 20, 0, 64, false);
    EXPECT_TRUE(near(52, 32, kGreen));
    EXPECT_TRUE(near(32, 52, kGreen));
    EXPECT_TRUE(near(12, 32, kGreen));
    EXPECT_TRUE(near(32, 12, kGreen));
    EXPECT_TRUE(near(46, 46, kGreen));  // 45 degrees: 20 / sqrt(2) from the centre
    EXPECT_EQ(at(42, 32), kClear);
    EXPECT_EQ(at(32, 32), kClear);

    // The outline ends where it began, at angle 0; the extra segment runs from there to the centre.
    ccDrawCircle(centre, 20, 0, 64, true);
    EXPECT_EQ(at(42, 32), kGreen);
    EXPECT_EQ(at(32, 42), kClear);
}

TEST_F(DrawingPrimitivesTest, ColourBytesAreScaledToUnitFloats) {
    ccDrawColor4B(255, 0, 0, 128);
    ccDrawLine(CCPoint(0, 20.5f), CCPoint(64, 20.5f));
    EXPECT_EQ(at(30, 20), (RGBA{255, 0, 0, 128}));
}

TEST_F(DrawingPrimitivesTest, AnEmptyPolygonDrawsNothingButCounts) {
    const unsigned int before = g_uNumberOfDraws;
    ccDrawPoly(nullptr, 0, true);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    EXPECT_EQ(at(0, 0), kClear);
}

TEST_F(DrawingPrimitivesTest, BeziersRunFromOriginToDestinationThroughTheirMiddles) {
    ccDrawColor4B(0, 255, 0, 255);
    // Two segments: straight lines from the origin to the curve at t = 0.5 (32, 40) and on to the destination.
    ccDrawQuadBezier(CCPoint(8.5f, 20.5f), CCPoint(32.5f, 60.5f), CCPoint(56.5f, 20.5f), 2);
    EXPECT_TRUE(near(8, 20, kGreen));
    EXPECT_TRUE(near(20, 30, kGreen));
    EXPECT_TRUE(near(32, 40, kGreen));
    EXPECT_TRUE(near(44, 30, kGreen));
    EXPECT_TRUE(near(56, 20, kGreen));
    EXPECT_EQ(at(32, 50), kClear);  // a finer curve would bulge up here

    clearTarget();
    // The cubic arch's middle is at (32, 44).
    ccDrawCubicBezier(CCPoint(8.5f, 8.5f), CCPoint(8.5f, 56.5f), CCPoint(56.5f, 56.5f), CCPoint(56.5f, 8.5f), 64);
    EXPECT_TRUE(near(8, 8, kGreen));
    EXPECT_TRUE(near(32, 44, kGreen));
    EXPECT_TRUE(near(56, 8, kGreen));
    EXPECT_EQ(at(32, 30), kClear);
}

TEST_F(DrawingPrimitivesTest, SplinesPassThroughEveryControlPoint) {
    CCPointArray* corners = CCPointArray::create(4);
    for (const CCPoint& p : {CCPoint(8.5f, 8.5f), CCPoint(56.5f, 8.5f), CCPoint(56.5f, 56.5f), CCPoint(8.5f, 56.5f)}) {
        corners->addControlPoint(p);
    }
    ccDrawColor4B(0, 255, 0, 255);
    const unsigned int before = g_uNumberOfDraws;
    ccDrawCatmullRom(corners, 120);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    // The first piece takes the last point as its wrapped-around neighbour; the last vertex is the last point.
    EXPECT_TRUE(near(8, 8, kGreen));
    EXPECT_TRUE(near(56, 8, kGreen));
    EXPECT_TRUE(near(56, 56, kGreen));
    EXPECT_TRUE(near(8, 56, kGreen));
    EXPECT_EQ(at(32, 32), kClear);

    clearTarget();
    CCPointArray* single = CCPointArray::create(1);
    single->addControlPoint(CCPoint(20.5f, 20.5f));
    ccPointSize(1);
    ccDrawCardinalSpline(single, 0, 0);
    ccDrawCardinalSpline(CCPointArray::create(0), 0.5f, 16);
    EXPECT_EQ(g_uNumberOfDraws, before + 2);  // the empty array draws nothing at all
}

TEST_F(DrawingPrimitivesTest, PointSizeFollowsTheContentScale) {
    // Width in pixels of the red run through the row of the point's centre.
    auto redWidth = [this]() {
        int width = 0;
        for (int x = 0; x < 64; ++x) {
            width += at(x, 32) == kRed ? 1 : 0;
        }
        return width;
    };
    ccDrawColor4B(255, 0, 0, 255);
    CCDirector* director = CCDirector::sharedDirector();
    ccPointSize(3);
    ccDrawPoint(CCPoint(32, 32.5f));
    EXPECT_EQ(redWidth(), 3);

    clearTarget();
    director->setContentScaleFactor(2);
    ccPointSize(3);
    const CCPoint points[] = {CCPoint(32, 32.5f)};
    ccDrawPoints(points, 1);
    EXPECT_EQ(redWidth(), 6);
}

}  // namespace
