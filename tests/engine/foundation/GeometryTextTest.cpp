/*
 * Checks the text forms of points, sizes and rectangles through tables of input and expected
 * value. Malformed, empty and null text all give the zero value, so a caller cannot tell bad input
 * from a real zero.
 */
#include "engine/foundation/CCGeometry.h"

#include <gtest/gtest.h>

using namespace stage2d;

namespace {

TEST(GeometryText, Points)
{
    // Text around the braces is ignored, but there must be exactly one pair of braces holding two
    // non-empty parts. A part that is not a number reads as 0, so "{1e1,abc}" gives (10, 0).
    const struct {
        const char* text;
        float x, y;
    } cases[] = {
        {"{3.5,-2}", 3.5f, -2.0f},
        {"{ 3.5, -2 }", 3.5f, -2.0f},
        {"before{1,2}after", 1.0f, 2.0f},
        {"{1e1,abc}", 10.0f, 0.0f},
        {"1,2", 0, 0},
        {"}1,2{", 0, 0},
        {"{}", 0, 0},
        {"{1,2,3}", 0, 0},
        {"{1,}", 0, 0},
        {"{,1}", 0, 0},
        {"{{1,2}}", 0, 0},
        {"", 0, 0},
    };
    for (auto c : cases) {
        CCPoint p = CCPointFromString(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
    }
    EXPECT_TRUE(CCPointFromString(nullptr).equals(CCPointZero));
    EXPECT_TRUE(CCSizeFromString("{100, 50}").equals(CCSize(100, 50)));
    EXPECT_TRUE(CCSizeFromString(nullptr).equals(CCSizeZero));
}

TEST(GeometryText, Rectangles)
{
    // Both inner pairs, the comma between them and the outer closing brace are required; one fault
    // zeroes the whole rectangle, not just the bad half.
    const struct {
        const char* text;
        CCRect rect;
    } cases[] = {
        {"{{0,0},{100,50}}", CCRect(0, 0, 100, 50)},
        {"{{1.5, -2}, {3, 4}}", CCRect(1.5f, -2, 3, 4)},
        {"{{1,2},{3,4}} trailing}", CCRect(1, 2, 3, 4)},
        {"{{1,2},{3,4}", CCRectZero},
        {"{{1,2},{3}}", CCRectZero},
        {"{{1,2}{3,4}}", CCRectZero},
        {"{1,2,3,4}", CCRectZero},
        {"", CCRectZero},
    };
    for (auto c : cases)
        EXPECT_TRUE(CCRectFromString(c.text).equals(c.rect)) << c.text;
    EXPECT_TRUE(CCRectFromString(nullptr).equals(CCRectZero));
}

}  // namespace
