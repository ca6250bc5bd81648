/*
 * Writes small property-list sheets and PNG images to a temporary folder, loads them through the
 * shared sprite frame cache and checks which frames come out. Two text helpers build the sheets,
 * and the fixture points the file search at the folder so that short names resolve there. From a
 * sheet the path leads to its texture, to frames registered by name and alias, and then to sprites
 * that show them. Other tests cover how frames are forgotten and what happens with broken sheets.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RenderFiles.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCSpriteFrameCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kGreen;
using rendertest::kBlue;
using rendertest::kWhite;

namespace {


using Entries = std::vector<std::pair<std::string, std::string>>;

// A <dict> of string entries (the property-list reader hands every leaf over as text); a value starting with
// '<' is written as it stands.
std::string dict(const Entries& entries) {
    std::string out = "<dict>";
    for (const auto& entry : entries) {
        out += "<key>" + entry.first + "</key>";
        // rfind with position 0 can match only at the start, so it tests for a leading '<'.
        // "<true/>" goes in unchanged, while "{3,-2}" is wrapped in string tags. Nothing is
        // escaped, so plain values must not contain markup characters.
        out += entry.second.rfind("<", 0) == 0 ? entry.second : "<string>" + entry.second + "</string>";
    }
    return out + "</dict>";
}

// Builds a complete sheet from nested dictionaries, relying on the rule that values starting with
// '<' are not wrapped. An empty texture name leaves the key out, so the loader has to derive the
// name from the sheet's own.
std::string sheet(const Entries& frames, int format, const std::string& textureFileName = "") {
    Entries metadata = {{"format", std::to_string(format)}};
    if (!textureFileName.empty()) {
        metadata.push_back({"textureFileName", textureFileName});
    }
    return rendertest::plistText(dict({{"frames", dict(frames)}, {"metadata", dict(metadata)}}));
}

class SpriteFrameCacheTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Makes names such as "ui/sheet.plist" resolve inside this test's own folder.
        CCFileUtils::sharedFileUtils()->setSearchPaths({folder.path() + "/"});
        // A borrowed pointer to the shared instance; it must not be used after the shared cache
        // has been purged.
        cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    }
    // Writes the image first, because the texture cache loads it by name from the folder. The
    // caller gets a pointer it does not have to release.
    CCTexture2D* texture(const char* name, int width, int height) {
        rendertest::writeSolidPng(folder, name, width, height, kRed);
        return CCTextureCache::sharedTextureCache()->addImage(name);
    }
    // Shows the sprite magnified 8 times around the middle of the target.
    void drawMagnified(CCSprite* sprite) {
        rendertest::loadPixelProjection(64, 64);
        sprite->setPosition(CCPoint(32, 32));
        // A frame 4 units wide becomes 32 pixels wide and covers columns 16 to 48 of the target.
        sprite->setScale(8);
        sprite->visit();
    }
    TempFolder folder;
    CCSpriteFrameCache* cache = nullptr;
};

TEST_F(SpriteFrameCacheTest, EachFormatMakesItsFrames) {
    const std::string frameRect = "{{10,20},{30,40}}";
    // One entry for each sheet format, each with its own quirk. Format 0 gives separate numbers,
    // and an original width of -32 comes out as 32. Format 1 does not act on "rotated", while
    // format 2 does with the same data. Format 3 takes the size from "spriteSize" and only the
    // origin from "textureRect", so the 99 x 99 there must not appear.
    struct Case {
        int format;
        Entries frame;
        CCRect rect;
        CCPoint offset;
        CCSize original;
        bool rotated;
    } cases[] = {
        {0,
         {{"x", "2"}, {"y", "4"}, {"width", "30"}, {"height", "40"}, {"offsetX", "1"}, {"offsetY", "-1"},
          {"originalWidth", "-32"}, {"originalHeight", "42"}},
         CCRect(2, 4, 30, 40), CCPoint(1, -1), CCSize(32, 42), false},
        {1, {{"frame", frameRect}, {"offset", "{3,-2}"}, {"sourceSize", "{36,44}"}, {"rotated", "<true/>"}},
         CCRect(10, 20, 30, 40), CCPoint(3, -2), CCSize(36, 44), false},
        {2, {{"frame", frameRect}, {"offset", "{3,-2}"}, {"sourceSize", "{36,44}"}, {"rotated", "<true/>"}},
         CCRect(10, 20, 30, 40), CCPoint(3, -2), CCSize(36, 44), true},
        {3,
         {{"spriteSize", "{30,40}"}, {"spriteOffset", "{1,1}"}, {"spriteSourceSize", "{32,42}"},
          {"textureRect", "{{10,20},{99,99}}"}, {"textureRotated", "<false/>"}},
         CCRect(10, 20, 30, 40), CCPoint(1, 1), CCSize(32, 42), false},
    };
    CCTexture2D* tex = texture("sheet.png", 64, 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Every case registers the same name, and a name already registered keeps its old frame.
        // Without this step the later cases would be checked against the first one's frame.
        cache->removeSpriteFrames();
        folder.write("f.plist", sheet({{"f", dict(c.frame)}}, c.format));
        cache->addSpriteFramesWithFile("f.plist", tex);
        CCSpriteFrame* frame = cache->spriteFrameByName("f");
        // The assertion stops the test here, because the checks below read through the pointer.
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRect().equals(c.rect));
        EXPECT_TRUE(frame->getOffset().equals(c.offset));
        EXPECT_TRUE(frame->getOriginalSize().equals(c.original));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getTexture(), tex);
    }
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheFrameAndGoWithIt) {
    const Entries frame = {{"spriteSize", "{4,4}"}, {"textureRect", "{{0,0},{4,4}}"},
                           {"aliases", "<array><string>x</string><string>y</string></array>"}};
    folder.write("a.plist", sheet({{"a.png", dict(frame)}}, 3));
    cache->addSpriteFramesWithFile("a.plist", texture("t.png", 8, 8));
    CCSpriteFrame* registered = cache->spriteFrameByName("a.png");
    ASSERT_NE(registered, nullptr);
    // Aliases lead to the very same frame object and not to a copy of it.
    EXPECT_EQ(cache->spriteFrameByName("x"), registered);
    EXPECT_EQ(cache->spriteFrameByName("y"), registered);

    // Loading the same names again leaves the registered frames as they were.
    folder.write("b.plist", sheet({{"a.png", dict({{"spriteSize", "{2,2}"}})}}, 3));
    cache->addSpriteFramesWithFile("b.plist", texture("u.png", 8, 8));
    // The second sheet gives "a.png" another size and another texture, so an unchanged pointer
    // shows that the first registration wins.
    EXPECT_EQ(cache->spriteFrameByName("a.png"), registered);

    // Removal through an alias takes away the frame it stands for and with it the real name and
    // the other alias.
    cache->removeSpriteFrameByName("x");
    EXPECT_EQ(cache->spriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("y"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("x"), nullptr);
    // An unknown name and a null frame both give a null sprite, so callers have to check the
    // result.
    EXPECT_EQ(CCSprite::createWithSpriteFrameName("x"), nullptr);
    EXPECT_EQ(CCSprite::createWithSpriteFrame(nullptr), nullptr);
}

TEST_F(SpriteFrameCacheTest, ASheetLoadsItsDerivedTextureOnce) {
    rendertest::writeSolidPng(folder, "ui/sheet.png", 8, 8, kBlue);
    folder.write("ui/sheet.plist", sheet({{"s", dict({{"frame", "{{0,0},{8,8}}"}, {"sourceSize", "{8,8}"}})}}, 1));
    // No texture is passed and the sheet names none, so "ui/sheet.plist" leads to "ui/sheet.png".
    cache->addSpriteFramesWithFile("ui/sheet.plist");
    CCSpriteFrame* frame = cache->spriteFrameByName("s");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), CCTextureCache::sharedTextureCache()->textureForKey("ui/sheet.png"));
    EXPECT_TRUE(cache->isLoaded("ui/sheet.plist"));

    cache->removeSpriteFrameByName("s");  // also forgets the loaded sheets
    cache->addSpriteFramesWithFile("ui/sheet.plist");
    // If the sheet still counted as loaded, the second load would be skipped and the frame would
    // stay missing.
    ASSERT_NE(cache->spriteFrameByName("s"), nullptr);
    // Undoes a sheet as a whole: its frames go and its loaded mark is cleared.
    cache->removeSpriteFramesFromFile("ui/sheet.plist");
    EXPECT_EQ(cache->spriteFrameByName("s"), nullptr);
    EXPECT_FALSE(cache->isLoaded("ui/sheet.plist"));

    // The texture named in the metadata is taken beside the sheet; a sheet name without an extension gets
    // ".png".
    rendertest::writeSolidPng(folder, "ui/other.png", 8, 8, kGreen);
    // "other.png" has no folder of its own, yet it has to be found as "ui/other.png", next to the
    // sheet.
    folder.write("ui/named.plist", sheet({{"n", dict({{"frame", "{{0,0},{8,8}}"}})}}, 1, "other.png"));
    cache->addSpriteFramesWithFile("ui/named.plist");
    ASSERT_NE(cache->spriteFrameByName("n"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("n")->getTexture(),
              CCTextureCache::sharedTextureCache()->textureForKey("ui/other.png"));
    rendertest::writeSolidPng(folder, "bare.png", 8, 8, kGreen);
    folder.write("bare", sheet({{"b", dict({{"frame", "{{0,0},{8,8}}"}})}}, 1));
    // Here the image is found as "bare.png", as the sheet name has no extension to replace.
    cache->addSpriteFramesWithFile("bare");
    EXPECT_NE(cache->spriteFrameByName("b"), nullptr);
}

TEST_F(SpriteFrameCacheTest, DamagedSheetsRegisterNothing) {
    CCTexture2D* tex = texture("t.png", 8, 8);
    const std::string good = dict({{"frame", "{{0,0},{8,8}}"}});
    const std::string sheets[] = {
        "not a property list",
        rendertest::plistText("<array><string>frames</string></array>"),
        rendertest::plistText(dict({{"metadata", dict({{"format", "2"}})}})),       // no frames
        rendertest::plistText(dict({{"frames", "<string>x</string>"}})),            // frames of the wrong kind
        sheet({{"g", good}}, 7),                                                    // unknown format
    };
    for (const std::string& text : sheets) {
        SCOPED_TRACE(text);
        folder.write("bad.plist", text);
        cache->addSpriteFramesWithFile("bad.plist", tex);
        // Loads the same sheet both with a given texture and without one, since each way in has to
        // reject it. No "bad.png" exists for the second call to find.
        cache->addSpriteFramesWithFile("bad.plist");
        EXPECT_FALSE(cache->isLoaded("bad.plist"));
        // Only the sheet of unknown format holds an entry "g"; the earlier ones have no usable
        // frames at all.
        EXPECT_EQ(cache->spriteFrameByName("g"), nullptr);
    }
    // An entry of the wrong kind is skipped; the others register.
    folder.write("mixed.plist", sheet({{"s", "<string>oops</string>"}, {"g", good}}, 1));
    cache->addSpriteFramesWithFile("mixed.plist", tex);
    EXPECT_EQ(cache->spriteFrameByName("s"), nullptr);
    EXPECT_NE(cache->spriteFrameByName("g"), nullptr);
    // A sheet whose texture does not load registers nothing and stays unloaded.
    folder.write("lost.plist", sheet({{"l", good}}, 1, "missing.png"));
    cache->addSpriteFramesWithFile("lost.plist");
    EXPECT_EQ(cache->spriteFrameByName("l"), nullptr);
    EXPECT_FALSE(cache->isLoaded("lost.plist"));
}

TEST_F(SpriteFrameCacheTest, SpritesShowTheirFrames) {
    // 8 x 8: columns 0-3 red, 4-7 blue in the top half; the bottom half holds a frame stored turned: its
    // texture column 0 is green, column 1 white.
    rendertest::writePng(folder, "pic.png", 8, 8, [](int x, int y) {
        if (y < 4) {
            return x < 4 ? kRed : kBlue;
        }
        return x == 0 ? kGreen : kWhite;
    });
    const Entries blue = {{"frame", "{{4,0},{4,4}}"}, {"sourceSize", "{4,4}"}};
    // The size is given as the frame is shown, 4 x 2. As it is stored turned, it takes up 2
    // columns and 4 rows of the texture, from row 4 down.
    const Entries turned = {{"frame", "{{0,4},{4,2}}"}, {"sourceSize", "{4,2}"}, {"rotated", "<true/>"}};
    folder.write("pic.plist", sheet({{"blue", dict(blue)}, {"turned", dict(turned)}}, 2));
    cache->addSpriteFramesWithFile("pic.plist");

    CCSprite* sprite = CCSprite::createWithSpriteFrameName("blue");
    ASSERT_NE(sprite, nullptr);
    // Nearest-texel sampling keeps the magnified colours exact. It is set on the texture, so it
    // also holds for the second frame, which uses the same one.
    sprite->getTexture()->setAliasTexParameters();
    drawMagnified(sprite);
    EXPECT_EQ(pixelFromTop(32, 32), kBlue);
    EXPECT_TRUE(sprite->isFrameDisplayed(cache->spriteFrameByName("blue")));
    // Both frames share one texture, so the comparison has to look at more than the texture.
    EXPECT_FALSE(sprite->isFrameDisplayed(cache->spriteFrameByName("turned")));

    // The turned frame is shown upright: its texture column 1 along the top, column 0 along the bottom.
    clearTarget();
    sprite->setDisplayFrame(cache->spriteFrameByName("turned"));
    // The size is that of the upright picture, not the 2 x 4 area in the texture.
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(4, 2)));
    drawMagnified(sprite);
    // The frame is 2 * 8 = 16 pixels high and covers rows 24 to 40, so row 26 lies in its upper
    // half and row 38 in its lower half.
    EXPECT_EQ(pixelFromTop(32, 26), kWhite);
    EXPECT_EQ(pixelFromTop(32, 38), kGreen);

    // The frame handed back describes the sprite's current state, with the rect in the upright 4 x
    // 2 form and the turn kept as a flag. Handing it to isFrameDisplayed must therefore give a
    // match.
    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getRect().equals(CCRect(0, 4, 4, 2)));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
}

TEST_F(SpriteFrameCacheTest, UnusedFramesAreDroppedAndAPurgeStartsAfresh) {
    CCTexture2D* tex = texture("t.png", 8, 8);
    for (const char* name : {"held", "free"}) {
        CCSpriteFrame* frame = new CCSpriteFrame();
        frame->initWithTexture(tex, CCRect(0, 0, 4, 4));
        cache->addSpriteFrame(frame, name);
        // Drops the test's own reference, leaving the frame to the cache alone, which is what
        // makes it count as unused.
        frame->release();
    }
    CCSpriteFrame* held = cache->spriteFrameByName("held");
    // An extra reference stands for a user of the frame and keeps it through the clean-up below.
    held->retain();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->spriteFrameByName("held"), held);
    EXPECT_EQ(cache->spriteFrameByName("free"), nullptr);
    held->release();

    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();  // nothing left to purge
    // Asking for the shared cache again creates an empty one. The fixture's pointer refers to the
    // purged instance, so it is not used here.
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("held"), nullptr);
}

}  // namespace
