#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "RenderFiles.h"
#include "engine/foundation/ccUTF8.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCBMFontConfiguration.h"
#include "engine/render/CCLabelBMFont.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTextureCache.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kGreen;
using rendertest::kClear;

namespace {


// Line height 10; 'A' red and 'V' green, 4 x 8 each, advancing 5; a space advancing 3; "W" 12 wide; "X" 7
// wide but advancing 5; the pair A,V kerned by -2. Lines that cannot be read sit among them and must be skipped.
const char* kDescriptor =
    "info face=\"Test\" size=10 padding=1,2,3,4\n"
    "common lineHeight=10 base=8 scaleW=16 scaleH=16 pages=1\n"
    "page id=0 file=\"glyphs.png\"\n"
    "page id=1 file=broken.png\n"
    "chars count=5\n"
    "char id=65 x=0 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=0\n"
    "char id=86 x=4 y=0 width=4 height=8 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=0\n"
    "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3 page=0 chnl=0\n"
    "char id=87 x=0 y=8 width=12 height=8 xoffset=0 yoffset=1 xadvance=12 page=0 chnl=0\n"
    "char id=88 x=8 y=0 width=7 height=8 xoffset=0 yoffset=1 xadvance=5 page=0 chnl=0\n"
    "char id=66 x=0 y=0 width=4 height=8 xoffset=0 yoffset=1 page=0 chnl=0\n"
    "char id=67 x=0 y=0 width=4 height=8 xoffset=99999 yoffset=1 xadvance=5 page=0 chnl=0\n"
    "kernings count=3\n"
    "kerning first=65 second=86 amount=-2\n"
    "kerning first=44032 second=65 amount=7\n"
    "kerning first=70000 second=65 amount=1\n";

std::string withCRLF(std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
        text.insert(at, "\r");
    }
    return text;
}

class LabelBMFontTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCFileUtils::sharedFileUtils()->setSearchPaths({folder.path() + "/"});
        rendertest::writePng(folder, "fonts/glyphs.png", 16, 16, [](int x, int y) {
            return y < 8 ? (x < 4 ? kRed : x < 8 ? kGreen : kClear) : RGBA{0, 0, 255, 255};
        });
        folder.write("fonts/test.fnt", kDescriptor);
        folder.write("fonts/crlf.fnt", withCRLF(kDescriptor));
    }
    void TearDown() override {
        FNTConfigRemoveCache();
        RenderTest::TearDown();
    }
    static float glyphX(CCLabelBMFont* label, int tag) {
        return static_cast<CCSprite*>(label->getChildByTag(tag))->getPosition().x;
    }
    TempFolder folder;
};

TEST_F(LabelBMFontTest, DescriptorsParseTheSameWithEitherLineEndAndSkipDamagedLines) {
    CCBMFontConfiguration* lf = FNTConfigLoadFile("fonts/test.fnt");
    CCBMFontConfiguration* crlf = FNTConfigLoadFile("fonts/crlf.fnt");
    ASSERT_NE(lf, nullptr);
    ASSERT_NE(crlf, nullptr);
    for (CCBMFontConfiguration* config : {lf, crlf}) {
        EXPECT_EQ(config->getCommonHeight(), 10);
        EXPECT_EQ(config->getPadding().left, 4);
        EXPECT_EQ(std::string(config->getAtlasName()), "fonts/glyphs.png");  // beside the descriptor
        EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{32, 65, 86, 87, 88}));
        ASSERT_NE(config->fontDefFor(86), nullptr);
        EXPECT_EQ(config->fontDefFor(86)->xAdvance, 5);
        EXPECT_TRUE(config->fontDefFor(86)->rect.equals(CCRect(4, 0, 4, 8)));
        EXPECT_EQ(config->kerningAmount(65, 86), -2);
        EXPECT_EQ(config->kerningAmount(44032, 65), 7);
        EXPECT_EQ(config->kerningEntryCount(), 2u);
    }
    EXPECT_EQ(ccBMFontKerningKey(44032, 65), (44032u << 16) | 65u);

    EXPECT_EQ(FNTConfigLoadFile("fonts/test.fnt"), lf);
    EXPECT_EQ(FNTConfigLoadFile("fonts/missing.fnt"), nullptr);
    lf->retain();
    FNTConfigRemoveCache();
    EXPECT_NE(FNTConfigLoadFile("fonts/test.fnt"), lf);
    lf->release();
}

TEST_F(LabelBMFontTest, GlyphsGoWhereTheLayoutPutsThem) {
    CCLabelBMFont* label = CCLabelBMFont::create("AV", "fonts/test.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->getFntFile()), "fonts/test.fnt");
    // Kerning -2 pulls V and the pen after it 2 pixels left.
    EXPECT_FLOAT_EQ(glyphX(label, 0), 2);
    EXPECT_FLOAT_EQ(glyphX(label, 1), 5);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(8, 10)));
    label->setString("AA");
    EXPECT_FLOAT_EQ(glyphX(label, 1), 7);
    EXPECT_TRUE(label->getContentSize().equals(CCSize(10, 10)));
    label->setString("AX");  // the last glyph reaches 2 past its advance
    EXPECT_FLOAT_EQ(label->getContentSize().width, 12);
    label->setString("XA");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 10);
    label->setString("A\nA");
    EXPECT_FLOAT_EQ(label->getContentSize().height, 20);
    label->setString("A\n");
    EXPECT_FLOAT_EQ(label->getContentSize().height, 10);
    EXPECT_FALSE(label->getChildByTag(2)->isVisible());  // surplus glyphs are hidden, not removed

    label->setString("AV");
    label->setAnchorPoint(CCPointZero);
    label->setPosition(CCPoint(10, 10));
    rendertest::loadPixelProjection(64, 64);
    label->visit();
    // Glyph tops lie 1 pixel below the line's top, so A covers x 10..13 and y 11..18 (from the bottom).
    EXPECT_EQ(pixelFromTop(11, 63 - 15), kRed);
    EXPECT_EQ(pixelFromTop(16, 63 - 15), kGreen);
    EXPECT_EQ(pixelFromTop(11, 63 - 19), kClear);
}

TEST_F(LabelBMFontTest, EveryWrappingModeEndsAndKeepsTheTextAsSet) {
    CCLabelBMFont* label = CCLabelBMFont::create("AV AV AV", "fonts/test.fnt", 14);
    ASSERT_NE(label, nullptr);
    const std::string text = "AV AV AV";
    auto display = [label] {
        std::string out;
        for (unsigned short c : label->getDisplayString()) out.push_back(static_cast<char>(c));
        return out;
    };
    EXPECT_EQ(display(), "AV\nAV\nAV");
    EXPECT_EQ(label->getString(), text);
    label->setWidth(3);  // every word is wider: each stays whole on a line of its own
    EXPECT_EQ(display(), "AV\nAV\nAV");
    label->setLineBreakWithoutSpace(true);  // now every glyph is wider than the width: one per line
    EXPECT_EQ(display(), "A\nV \nA\nV \nA\nV");
    label->setString("WAW");
    label->setWidth(10);
    EXPECT_EQ(display(), "W\nA\nW");
    EXPECT_EQ(label->getString(), std::string("WAW"));
}

TEST_F(LabelBMFontTest, WrappingKeepsCharactersThatHaveNoGlyphShown) {
    auto display = [](CCLabelBMFont* label) {
        std::string out;
        for (unsigned short c : label->getDisplayString()) out.push_back(static_cast<char>(c));
        return out;
    };
    auto shown = [](CCLabelBMFont* label, int tag) {
        CCNode* glyph = label->getChildByTag(tag);
        return glyph != nullptr && glyph->isVisible();
    };
    // "?" has no glyph: the V after it keeps its index, its sprite and its place.
    CCLabelBMFont* missing = CCLabelBMFont::create("A?V", "fonts/test.fnt", 100);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(display(missing), "A?V");
    EXPECT_TRUE(shown(missing, 2));
    EXPECT_FLOAT_EQ(glyphX(missing, 2), 5);
    missing->setString("A?V AV?");
    EXPECT_EQ(display(missing), "A?V AV?");

    // Sprites left hidden by a shorter text stand where a line feed now is.
    CCLabelBMFont* reused = CCLabelBMFont::create("AAA", "fonts/test.fnt", 100);
    ASSERT_NE(reused, nullptr);
    reused->setString("A\nV");
    EXPECT_EQ(display(reused), "A\nV");
    EXPECT_FALSE(shown(reused, 1));
    EXPECT_TRUE(shown(reused, 2));
    EXPECT_FLOAT_EQ(reused->getContentSize().height, 20);
    reused->setString("A\n\nV");
    EXPECT_EQ(display(reused), "A\n\nV");
    EXPECT_TRUE(shown(reused, 3));

    // And both while wrapping: the missing glyph travels with its word.
    reused->setWidth(14);
    reused->setString("AV?A AV");
    EXPECT_EQ(display(reused), "AV?A\nAV");
    EXPECT_TRUE(shown(reused, 5));
    EXPECT_TRUE(shown(reused, 6));
}

// A text wraps into what it holds with spaces dropped at a break and line feeds added there: every other
// character, and every line feed of the text, in order.
::testing::AssertionResult wrapsInto(const std::string& text, const std::string& shown) {
    size_t i = 0, j = 0;
    while (i < text.size() || j < shown.size()) {
        if (i < text.size() && j < shown.size() && text[i] == shown[j]) {
            ++i, ++j;
        } else if (j < shown.size() && shown[j] == '\n') {
            ++j;  // a break
        } else if (i < text.size() && text[i] == ' ') {
            ++i;  // a space before a break
        } else {
            return ::testing::AssertionFailure() << "text " << ::testing::PrintToString(text) << " shown as "
                                                 << ::testing::PrintToString(shown) << ": lost at " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(LabelBMFontTest, WrappingKeepsEveryLineFeedAndTrimsOnlySpaces) {
    CCLabelBMFont* label = CCLabelBMFont::create("", "fonts/test.fnt", 6);
    ASSERT_NE(label, nullptr);
    auto display = [label] {
        std::string out;
        for (unsigned short c : label->getDisplayString()) out.push_back(static_cast<char>(c));
        return out;
    };
    // A word too wide for its line after a line feed begins that line: no line feed is lost and none added.
    const struct {
        const char* text;
        float width;
        const char* shown;
    } cases[] = {
        {"A\n\nAV", 6, "A\n\nAV"},
        {"\nWVVX", 28, "\nWVVX"},
        {"\n\nWVVX", 28, "\n\nWVVX"},
        {"AV\nWVVX", 28, "AV\nWVVX"},
        {"AV  \nAV AV", 8, "AV  \nAV\nAV"},
        {"AV   AV", 8, "AV\nAV"},
        {"A\tAV", 8, "A\t\nAV"},
    };
    for (const auto& c : cases) {
        label->setWidth(c.width);
        label->setString(c.text);
        EXPECT_EQ(display(), c.shown) << ::testing::PrintToString(c.text) << " at " << c.width;
        EXPECT_EQ(label->getString(), std::string(c.text));
    }

    // Random texts of glyphs, a missing one, spaces and line feeds, wrapped at random widths in both modes.
    std::mt19937 random(20261216);
    const char alphabet[] = {'A', 'V', 'W', 'X', '?', ' ', ' ', '\n'};
    for (int n = 0; n < 3000; ++n) {
        std::string text(random() % 24, ' ');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        const bool inWords = random() % 4 == 0;
        label->setLineBreakWithoutSpace(inWords);
        const float width = static_cast<float>(3 + random() % 40);
        label->setWidth(width);
        label->setString(text.c_str());
        const std::string shown = display();
        ASSERT_TRUE(wrapsInto(text, shown)) << "width " << width << (inWords ? ", inside words" : "");
        ASSERT_GE(std::count(shown.begin(), shown.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
    }
}

TEST_F(LabelBMFontTest, CentreAndRightShiftTheShorterLines) {
    // Content width 15 (three advances); line widths 14 and 4: "?" has no glyph, so the second line is
    // measured to its A.
    CCLabelBMFont* label = CCLabelBMFont::create("AAA\nA?", "fonts/test.fnt", -1, kCCTextAlignmentLeft);
    ASSERT_NE(label, nullptr);
    const float contentWidth = label->getContentSize().width;
    EXPECT_FLOAT_EQ(contentWidth, 15);
    EXPECT_FLOAT_EQ(glyphX(label, 4), 2);
    label->setAlignment(kCCTextAlignmentCenter);
    EXPECT_FLOAT_EQ(glyphX(label, 4), 2 + (contentWidth / 2 - 4.0f / 2));
    EXPECT_FLOAT_EQ(glyphX(label, 0), 2 + (contentWidth / 2 - 14.0f / 2));
    label->setAlignment(kCCTextAlignmentRight);
    EXPECT_FLOAT_EQ(glyphX(label, 4), 2 + (contentWidth - 4));
}

TEST_F(LabelBMFontTest, WithoutAFontNothingShowsAndABadFontIsRefused) {
    EXPECT_EQ(CCLabelBMFont::create("AV", "fonts/missing.fnt"), nullptr);
    CCLabelBMFont* bare = CCLabelBMFont::create();
    ASSERT_NE(bare, nullptr);
    bare->setString("AV");
    EXPECT_EQ(bare->getChildrenCount(), 0u);
    EXPECT_EQ(std::string(bare->getString()), "AV");

    CCLabelBMFont* label = CCLabelBMFont::create("AV", "fonts/test.fnt");
    CCBMFontConfiguration* font = label->getConfiguration();
    label->setFntFile("fonts/missing.fnt");
    EXPECT_EQ(label->getConfiguration(), font);
    EXPECT_EQ(std::string(label->getFntFile()), "fonts/test.fnt");
    label->setFntFile("fonts/crlf.fnt");
    EXPECT_NE(label->getConfiguration(), font);

    // A glyph past 0xFFFF in UTF-16 terms and a first of 44032 kern cleanly.
    label->setString("\xea\xb0\x80" "A");
    EXPECT_EQ(label->kerningAmountForFirst(44032, 65), 7);
}

}  // namespace
