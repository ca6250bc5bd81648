/*
 * Checks CCTexture2D against a working GL context: textures are made from raw pixels, images or
 * text, then judged by drawing them and reading the target, or by reading texels and parameters
 * back from GL. Pixel conversion is tested alone first and then through an upload. A test that
 * makes a texture owns it and releases it at the end. Drawing coordinates start at the bottom
 * left, while pixelFromTop() counts rows from the top.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kGreen;
using rendertest::kBlue;
using rendertest::kWhite;

namespace {

class TextureTest : public rendertest::RenderTest {};


TEST_F(TextureTest, DrawInRectPutsTheFirstRowOnTop) {
    // 4 x 4: the first row red, the last blue, the middle ones green.
    std::vector<RGBA> pixels(16, kGreen);
    for (int x = 0; x < 4; ++x) {
        pixels[x] = kRed;
        pixels[12 + x] = kBlue;
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    // Nearest filtering keeps the borders between the rows sharp. Each texel covers 64 / 4 = 16
    // pixels, so from the top rows 0 to 15 are red, 16 to 47 green and 48 to 63 blue.
    texture->setAliasTexParameters();
    rendertest::loadPixelProjection(64, 64);
    ccGLBlendFunc(GL_ONE, GL_ZERO);

    // The counter is global and keeps its value between draws, so only the difference says
    // anything.
    const unsigned int drawsBefore = g_uNumberOfDraws;
    texture->drawInRect(CCRect(0, 0, 64, 64));
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore + 1);

    EXPECT_EQ(pixelFromTop(5, 2), kRed);
    EXPECT_EQ(pixelFromTop(60, 14), kRed);
    EXPECT_EQ(pixelFromTop(30, 30), kGreen);
    EXPECT_EQ(pixelFromTop(5, 62), kBlue);
    texture->release();
}

TEST_F(TextureTest, DrawAtPointUsesTheContentPart) {
    // 8 x 8 storage of which the top-left 4 x 4 is content: only that part is drawn, at the point.
    std::vector<RGBA> pixels(64, kBlue);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Rows are 8 texels apart in storage although the content is only 4 wide.
            pixels[y * 8 + x] = kWhite;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSize(4, 4));
    // Content width over storage width: 4 / 8.
    EXPECT_FLOAT_EQ(texture->getMaxS(), 0.5f);
    texture->setAliasTexParameters();
    rendertest::loadPixelProjection(64, 64);
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    texture->drawAtPoint(CCPoint(10, 10));

    // The content covers 10 to 13 in both directions from the bottom left. Row 64 - 11 = 53 from
    // the top is row 10 from the bottom, its lowest row.
    EXPECT_EQ(pixelFromTop(11, 64 - 11), kWhite);
    EXPECT_EQ(pixelFromTop(13, 64 - 13), kWhite);
    // Column 15 is past the content and keeps the cleared colour. Drawing the whole 8 x 8 storage
    // would make it blue.
    EXPECT_EQ(pixelFromTop(15, 64 - 15), (RGBA{0, 0, 0, 0}));
    texture->release();
}

TEST_F(TextureTest, UnpackAlignmentFitsTheRowLength) {
    struct Case {
        CCTexture2DPixelFormat format;
        unsigned int width, height;
        GLint alignment;
    };
    // An alignment of 4 suits only rows whose byte count is a multiple of 4, while 1 suits any
    // tightly packed row. A 2 x 2 RGB888 texture has rows of 6 bytes and needs 1; a 2 x 2 RGB565
    // texture has rows of 4 and takes 4. The RGB888 case 100 wide expects 1 although its 300 bytes
    // would also fit 4.
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGB888, 100, 60, 1},
        {kCCTexture2DPixelFormat_RGB888, 128, 64, 4},
        {kCCTexture2DPixelFormat_RGBA8888, 100, 60, 4},
        {kCCTexture2DPixelFormat_RGBA8888, 3, 3, 4},
        // Power-of-two sizes whose rows are not a multiple of 4 bytes.
        {kCCTexture2DPixelFormat_RGB888, 2, 2, 1},
        {kCCTexture2DPixelFormat_A8, 2, 8, 1},
        {kCCTexture2DPixelFormat_RGB565, 1, 4, 1},
        {kCCTexture2DPixelFormat_RGB565, 2, 2, 4},
        {kCCTexture2DPixelFormat_A8, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CCTexture2D::stringForFormat(c.format) << " " << c.width << "x"
                                        << c.height);
        // Four bytes a pixel is the largest size in the table, so the buffer is big enough for
        // each format.
        std::vector<uint8_t> zeros(c.width * c.height * 4, 0);
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(zeros.data(), c.format, c.width, c.height, CCSize(c.width, c.height));
        GLint alignment = 0;
        // initWithData() leaves the alignment it used set in GL, which is what makes it readable
        // here.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment);
        texture->release();
    }
}

TEST_F(TextureTest, ShortRowsOfAPowerOfTwoTextureUploadIntact) {
    // 2 x 2 RGB888: rows of 6 bytes, tightly packed.
    const uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    CCTexture2D* texture = new CCTexture2D();
    // With an alignment of 4, GL would take the second row from offset 8 instead of 6, and the
    // comparison below would fail.
    texture->initWithData(rgb, kCCTexture2DPixelFormat_RGB888, 2, 2, CCSize(2, 2));
    std::vector<uint8_t> stored(12, 0);
    // The default of 4 would pad the first row to 8 bytes on the way back, and the second would
    // then end at 14, beyond the 12-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, stored.data());
    EXPECT_EQ(0, std::memcmp(stored.data(), rgb, sizeof(rgb)));
    texture->release();
}

TEST_F(TextureTest, InitWithDataRecordsSizesAndProgram) {
    CCTexture2D* texture = new CCTexture2D();
    // Null data is allowed and still creates storage of the given size. The content size sets the
    // texture coordinates: 100 / 128 and 50 / 64 are both 0.78125.
    EXPECT_TRUE(texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, 128, 64, CCSize(100, 50)));
    EXPECT_FLOAT_EQ(texture->getMaxS(), 0.78125f);
    EXPECT_FLOAT_EQ(texture->getMaxT(), 0.78125f);
    EXPECT_EQ(texture->getPixelsWide(), 128u);
    EXPECT_EQ(texture->getPixelsHigh(), 64u);
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    ASSERT_NE(texture->getShaderProgram(), nullptr);

    // Must come before the filter call: with mipmaps present the minifying filter becomes the
    // mipmap variant. The magnifying filter has no such variant and is plain GL_NEAREST.
    texture->generateMipmap();
    texture->setAliasTexParameters();
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(magFilter, GL_NEAREST);

    // Deleting goes through the state cache: the name is no longer taken as bound.
    const GLuint name = texture->getName();
    // This is the last reference, so the GL name had to be copied before it.
    texture->release();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureTest, PixelFormatConversionTable) {
    const uint8_t rgba[] = {255, 128, 64, 200};
    // The smallest values that survive the cut to 5, 6 and 5 bits: 8 >> 3, 4 >> 2 and 8 >> 3 are
    // each 1, which gives 0x0800 + 0x0020 + 0x0001 = 0x0821.
    const uint8_t rgb[] = {8, 4, 8};
    struct Case {
        CCTexture2DPixelFormat format;
        const uint8_t* source;
        bool hasAlpha;
        std::vector<uint8_t> expected;  // 16-bit results as native words
    };
    // Copies the word in the byte order of the host, so the table holds on either kind of machine.
    auto word = [](uint16_t w) {
        std::vector<uint8_t> bytes(2);
        std::memcpy(bytes.data(), &w, 2);
        return bytes;
    };
    // Each channel keeps its top bits. For RGB565, 255 >> 3 = 31, 128 >> 2 = 32 and 64 >> 3 = 8
    // make 0xF800 + 0x0400 + 0x0008 = 0xFC08. For RGBA4444 the channels shrink to F, 8, 4 and C.
    // In RGB5A1 the alpha of 200 becomes a single set bit.
    const Case cases[] = {
        {kCCTexture2DPixelFormat_RGB565, rgba, true, word(0xFC08)},
        {kCCTexture2DPixelFormat_RGBA4444, rgba, true, word(0xF84C)},
        {kCCTexture2DPixelFormat_RGB5A1, rgba, true, word(0xFC11)},
        {kCCTexture2DPixelFormat_A8, rgba, true, {200}},
        {kCCTexture2DPixelFormat_RGB888, rgba, true, {255, 128, 64}},
        {kCCTexture2DPixelFormat_RGB565, rgb, false, word(0x0821)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CCTexture2D::stringForFormat(c.format));
        std::vector<uint8_t> out;
        EXPECT_TRUE(ccConvertPixelsForFormat(c.source, 1, c.hasAlpha, c.format, &out));
        EXPECT_EQ(out, c.expected);
    }
    // Formats that upload the decoded bytes as they are.
    std::vector<uint8_t> out;
    EXPECT_FALSE(ccConvertPixelsForFormat(rgba, 1, true, kCCTexture2DPixelFormat_RGBA8888, &out));
    EXPECT_FALSE(ccConvertPixelsForFormat(rgb, 1, false, kCCTexture2DPixelFormat_RGB888, &out));
}

TEST_F(TextureTest, ConvertedWordsReachTheTexture) {
    const uint8_t rgba[] = {255, 128, 64, 200, 0, 255, 0, 255};
    std::vector<uint8_t> words;
    ccConvertPixelsForFormat(rgba, 2, true, kCCTexture2DPixelFormat_RGBA4444, &words);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(words.data(), kCCTexture2DPixelFormat_RGBA4444, 2, 1, CCSize(2, 1));
    uint16_t stored[2] = {0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Asking for the same packed type returns the stored words as they are. Unpacked bytes would
    // hide a wrong channel order inside the word less clearly.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, stored);
    EXPECT_EQ(stored[0], 0xF84C);
    // The second pixel has only green and alpha, both at 255, so the second and fourth hex digits
    // are F.
    EXPECT_EQ(stored[1], 0x0F0F);
    texture->release();
}

TEST_F(TextureTest, ImagesTakeTheDefaultAlphaFormatAndTheirPremultipliedFlag) {
    uint8_t pixels[] = {255, 128, 64, 200, 0, 255, 0, 255};
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(pixels, sizeof pixels, CCImage::kFmtRawData, 2, 1, 8));
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGB5A1);
    CCTexture2D* texture = new CCTexture2D();
    const bool made = texture->initWithImage(image);
    // The default is shared by the whole class. It is put back before the first check on the
    // result, as a failing ASSERT leaves the test at once and later tests would inherit RGB5A1.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    ASSERT_TRUE(made);
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGB5A1);
    EXPECT_EQ(texture->hasPremultipliedAlpha(), image->isPremultipliedAlpha());
    uint16_t stored[2] = {0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, stored);
    EXPECT_EQ(stored[0], 0xFC11);
    // Green 31 shifted by 6 is 0x07C0, and the alpha bit adds 1.
    EXPECT_EQ(stored[1], 0x07C1);
    texture->release();
    image->release();
}

TEST_F(TextureTest, ImagesBeyondTheGLLimitAreRefused) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_LT(maxSize, 65535);
    // One texel more than GL allows, but a single row high, which keeps the buffer small: a limit
    // of 16384 needs 16385 x 4 = 65540 bytes.
    std::vector<uint8_t> row(static_cast<size_t>(maxSize + 1) * 4, 255);
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(row.data(), static_cast<int>(row.size()), CCImage::kFmtRawData, maxSize + 1,
                                         1, 8));
    CCTexture2D* texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithImage(image));
    EXPECT_FALSE(texture->initWithImage(nullptr));
    // Neither refusal, for size or for a null image, may leave a GL texture behind.
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
    image->release();
}

TEST_F(TextureTest, FormatNamesAndBits) {
    // Reported as 32 although the RGB888 data in these tests takes 3 bytes a pixel, so this number
    // must not be used to work out row or buffer sizes for that format.
    EXPECT_EQ(CCTexture2D::bitsPerPixelForFormat(kCCTexture2DPixelFormat_RGB888), 32u);
    EXPECT_EQ(CCTexture2D::bitsPerPixelForFormat(kCCTexture2DPixelFormat_RGB565), 16u);
    // An unknown format gives all bits set, not 0, so a caller has to test for it before
    // calculating with the result.
    EXPECT_EQ(CCTexture2D::bitsPerPixelForFormat(static_cast<CCTexture2DPixelFormat>(10)), 0xFFFFFFFFu);
    EXPECT_STREQ(CCTexture2D::stringForFormat(kCCTexture2DPixelFormat_PVRTC2), "PVRTC2");
    EXPECT_EQ(CCTexture2D::stringForFormat(static_cast<CCTexture2DPixelFormat>(10)), nullptr);
}

TEST_F(TextureTest, ATextureWithoutProgramDrawsNothing) {
    CCTexture2D* texture = new CCTexture2D();
    // No init method has run, so the texture has no program. Both draw methods must stop before
    // they reach glDrawArrays.
    rendertest::GLCallCounter calls;
    texture->drawAtPoint(CCPoint(0, 0));
    texture->drawInRect(CCRect(0, 0, 8, 8));
    EXPECT_EQ(calls.count("glDrawArrays"), 0);
    texture->release();
}

TEST_F(TextureTest, ParametersReachThisTextureWhateverUnitIsActive) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    GLuint other = 0;
    glGenTextures(1, &other);
    ccGLBindTexture2DN(1, other);  // leaves unit 1 active; the texture stays bound on unit 0
    // Goes to the other texture, which is bound on the active unit 1. Its filter thus differs from
    // the one set next, and a call that hit the wrong texture would show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

    texture->setAliasTexParameters();
    GLint filter = 0;
    // Reads by texture name, so the check depends on neither the active unit nor its binding.
    glGetTextureParameteriv(texture->getName(), GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    glGetTextureParameteriv(other, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    ccGLDeleteTextureN(1, other);
    texture->release();
}

TEST_F(TextureTest, TextAlignmentPlacesTheInkInTheBox) {
    enum Place { kStart, kMiddle, kEnd };  // left or top, centre, right or bottom
    struct Case {
        // Held as int so that the table can carry values outside the enumeration, such as 7.
        int horizontal;
        int vertical;
        Place x, y;
    };
    const Case cases[] = {
        {kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, kStart, kStart},
        {7, kCCVerticalTextAlignmentTop, kEnd, kStart},  // any other horizontal value is right
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter, kMiddle, kMiddle},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentBottom, kEnd, kEnd},
    };
    const int width = 96, height = 48;
    // Splits the side into thirds by the centre of the ink. Across 96 pixels a centre below 32 is
    // the start and one from 64 on is the end; across 48 the borders are 16 and 32.
    auto placeOf = [](int from, int to, int size) {
        const int centre = (from + to) / 2;
        return centre < size / 3 ? kStart : centre >= size * 2 / 3 ? kEnd : kMiddle;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << " / " << c.vertical);
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithString("I", "Arial", 12, CCSize(width, height),
                                            static_cast<CCTextAlignment>(c.horizontal),
                                            static_cast<CCVerticalTextAlignment>(c.vertical)));
        // The texture has exactly the size of the box, with no rounding up to a power of two. The
        // scan below relies on that for its row length.
        ASSERT_EQ(texture->getPixelsWide(), static_cast<unsigned>(width));
        ASSERT_EQ(texture->getPixelsHigh(), static_cast<unsigned>(height));
        std::vector<RGBA> pixels(width * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTextureImage(texture->getName(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          static_cast<GLsizei>(pixels.size() * sizeof(RGBA)), pixels.data());
        // The bounds start inverted, so the first inked pixel sets all four. If there is none,
        // right stays -1 and the assertion after the loop stops the test before a place is worked
        // out.
        int left = width, right = -1, top = height, bottom = -1;  // rows counted from the first, the top
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixels[y * width + x].a > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, 0) << "no ink";
        EXPECT_EQ(placeOf(left, right, width), c.x);
        EXPECT_EQ(placeOf(top, bottom, height), c.y);
        texture->release();
    }
    CCTexture2D* texture = new CCTexture2D();
    // An unknown vertical value is refused, unlike an unknown horizontal one, which the table
    // above expects to count as right.
    EXPECT_FALSE(texture->initWithString("I", "Arial", 12, CCSize(width, height), kCCTextAlignmentLeft,
                                         static_cast<CCVerticalTextAlignment>(3)));
    texture->release();
}

}  // namespace
