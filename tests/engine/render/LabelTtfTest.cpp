/*
 * Drives a text label through creation, setters and casts, then judges it by the texture it holds
 * and the size it reports. A label created without text stores its settings and has no texture
 * until setString supplies some. Glyph sizes depend on the font in use, so they are compared with
 * one another, some within a tolerance, while a box width given in points is expected exactly. The
 * tests release no labels themselves: the base fixture's teardown pops the autorelease pool.
 */
#include <gtest/gtest.h>

#include <string>

#include "RenderTestSupport.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCDirector.h"

using namespace stage2d;

namespace {

class LabelTTFTest : public rendertest::RenderTest {};

TEST_F(LabelTTFTest, CreateRendersTheTextAtItsOwnSize) {
    CCLabelTTF* label = CCLabelTTF::create("00.0", "Arial", 20);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_EQ(label->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    EXPECT_STREQ(label->getString(), "00.0");
    ASSERT_NE(label->getTexture(), nullptr);
    // How large the text comes out depends on the font found for Arial, so the test asks only for
    // a positive size and for a label exactly as large as its texture.
    const CCSize textSize = label->getTexture()->getContentSize();
    EXPECT_GT(textSize.width, 0);
    EXPECT_GT(textSize.height, 0);
    EXPECT_FLOAT_EQ(label->getContentSize().width, textSize.width);
    EXPECT_FLOAT_EQ(label->getContentSize().height, textSize.height);
    // Text comes premultiplied, so the label blends accordingly.
    EXPECT_TRUE(label->getTexture()->hasPremultipliedAlpha());
    EXPECT_EQ(label->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
    EXPECT_EQ(std::string(label->description()), "<CCLabelTTF | FontName = Arial, FontSize = 20.0>");
}

TEST_F(LabelTTFTest, EmptyLabelOnlyStoresUntilItHasText) {
    CCLabelTTF* label = CCLabelTTF::create();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getFontSize(), 12);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_EQ(label->getTexture(), nullptr);
    // The two factories start with different alignments: create() without arguments gives left,
    // while create() with text, font and size gives centre, as the test above expects.
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentLeft);

    label->setFontSize(30);
    label->setFontName("Arial");
    label->setDimensions(CCSize(200, 0));
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(label->getTexture(), nullptr);

    label->setString("Quellane");
    ASSERT_NE(label->getTexture(), nullptr);
    // Rendered with every stored value: the box is 200 points wide.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 200);

    // A caller without a text or a font gets an empty label, not a crash.
    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
    label->setFontName(nullptr);
    EXPECT_STREQ(label->getFontName(), "");
    EXPECT_NE(CCLabelTTF::create(nullptr, nullptr, 12), nullptr);
}

TEST_F(LabelTTFTest, ContentScaleRendersMorePixelsForTheSamePoints) {
    CCLabelTTF* plain = CCLabelTTF::create("Quellane", "Arial", 20, CCSize(120, 0), kCCTextAlignmentLeft);
    // Both sizes are copied before the scale factor changes, so they describe the first label at
    // the original scale whatever the director is set to later.
    const CCSize points = plain->getContentSize();
    const CCSize pixels = plain->getTexture()->getContentSizeInPixels();

    CCDirector* director = CCDirector::sharedDirector();
    director->setContentScaleFactor(2);
    CCLabelTTF* sharp = CCLabelTTF::create("Quellane", "Arial", 20, CCSize(120, 0), kCCTextAlignmentLeft);
    // The box doubles exactly; the glyph height nearly so (hinting may round).
    EXPECT_FLOAT_EQ(sharp->getTexture()->getContentSizeInPixels().width, 2 * pixels.width);
    // Four pixels at a scale of 2 are the same allowance as the two points granted to the content
    // size below.
    EXPECT_NEAR(sharp->getTexture()->getContentSizeInPixels().height, 2 * pixels.height, 4);
    EXPECT_FLOAT_EQ(sharp->getContentSize().width, points.width);
    EXPECT_NEAR(sharp->getContentSize().height, points.height, 2);
}

TEST_F(LabelTTFTest, TextChangesRenderAgainAndSameTextDoesNot) {
    CCLabelTTF* label = CCLabelTTF::create("000", "Arial", 24);
    // The test takes no reference of its own to this texture. Once the text changes, the pointer
    // serves only as an address to compare and must not be followed.
    CCTexture2D* first = label->getTexture();
    label->setString("000");
    EXPECT_EQ(label->getTexture(), first);

    const float narrow = label->getContentSize().width;
    label->setString("00000000");
    EXPECT_NE(label->getTexture(), first);
    EXPECT_GT(label->getContentSize().width, narrow);

    // No text renders into an empty texture.
    label->setString("");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 0);
}

TEST_F(LabelTTFTest, LabelIsReachedThroughItsProtocols) {
    CCNode* node = CCLabelTTF::create("1", "Arial", 12);
    // A protocol is not a base of CCNode, so this cast crosses from one base of the label to
    // another. Only dynamic_cast can do that, by looking at the real object at run time; it yields
    // null if the label lacks the protocol.
    CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(node);
    ASSERT_NE(text, nullptr);
    text->setString("2");
    EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(text)->getString(), "2");
    EXPECT_NE(dynamic_cast<CCRGBAProtocol*>(node), nullptr);
    EXPECT_NE(dynamic_cast<CCTextureProtocol*>(node), nullptr);
}

}  // namespace
