/*
 * Runs the shared texture cache on real files in a temporary folder and checks which requests end
 * in one texture, which entries survive a sweep and which files leave no entry. The fixture makes
 * its folder the search path, so a bare name and a full path can lead to the same file. Sprites
 * and atlases are created from the same names to show that they go through the cache too.
 */
#include <gtest/gtest.h>

#include "RenderFiles.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"

using namespace stage2d;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kBlue;

namespace {


class TextureCacheTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCFileUtils::sharedFileUtils()->setSearchPaths({folder.path() + "/"});
    }
    // Reads the number of entries from a snapshot, which the caller owns. The count is taken
    // before the release, as the dictionary may be gone afterwards.
    unsigned int cachedCount() {
        CCDictionary* snapshot = CCTextureCache::sharedTextureCache()->snapshotTextures();
        const unsigned int count = snapshot->count();
        snapshot->release();
        return count;
    }
    TempFolder folder;
};

TEST_F(TextureCacheTest, NamesOfOneFileShareOneTextureForSpritesAndAtlases) {
    const std::string full = rendertest::writeSolidPng(folder, "a.png", 8, 8, kRed);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    // Both names must come down to one key. Otherwise this call would load the file again and the
    // count below would be 2.
    EXPECT_EQ(cache->addImage(full.c_str()), texture);
    EXPECT_EQ(cache->textureForKey("a.png"), texture);
    EXPECT_EQ(cachedCount(), 1u);

    CCSprite* sprite = CCSprite::create("a.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), texture);
    CCTextureAtlas* atlas = CCTextureAtlas::create("a.png", 4);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(), texture);

    rendertest::loadPixelProjection(64, 64);
    // The point lies in the middle of the 64 x 64 projection, so it is the same whether rows are
    // counted from the bottom or from the top.
    sprite->setPosition(CCPoint(32, 32));
    sprite->visit();
    EXPECT_EQ(pixelFromTop(32, 32), kRed);
}

TEST_F(TextureCacheTest, RemovingUnusedTexturesKeepsTheRetainedOnes) {
    rendertest::writeSolidPng(folder, "kept.png", 4, 4, kRed);
    rendertest::writeSolidPng(folder, "dropped.png", 4, 4, kBlue);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    cache->removeUnusedTextures();  // empty: nothing to do
    CCTexture2D* kept = cache->addImage("kept.png");
    ASSERT_NE(cache->addImage("dropped.png"), nullptr);
    // This extra reference marks the texture as in use. Only the cache holds dropped.png, so the
    // sweep takes that one.
    kept->retain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey("kept.png"), kept);
    EXPECT_EQ(cache->textureForKey("dropped.png"), nullptr);
    kept->release();

    // The cache's own reference keeps the object alive after the release above, so the pointer may
    // still be passed here.
    cache->removeTexture(kept);
    EXPECT_EQ(cachedCount(), 0u);
}

TEST_F(TextureCacheTest, MissingOrDamagedFilesGiveNullAndCacheNothing) {
    folder.write("garbage.png", "this is not a picture");
    folder.write("empty.png", "");
    std::string truncated(64, '\0');
    // Only the 8 signature bytes are genuine. The other 56 stay zero, so the file starts like a
    // PNG but has no header chunk to decode.
    truncated.replace(0, 8, "\x89PNG\r\n\x1a\n");
    folder.write("truncated.png", truncated);
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // Neither missing.png nor folder.pvr is written. The second one takes the PVR ending through
    // the same check.
    for (const char* name : {"missing.png", "garbage.png", "empty.png", "truncated.png", "folder.pvr"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache->addImage(name), nullptr);
        EXPECT_EQ(CCSprite::create(name), nullptr);
        EXPECT_EQ(CCTextureAtlas::create(name, 4), nullptr);
    }
    EXPECT_EQ(cachedCount(), 0u);
}

TEST_F(TextureCacheTest, FileKindComesFromTheFileNameAlone) {
    struct Case {
        const char* path;
        TextureFileKind kind;
        CCImage::EImageFormat format;
    } cases[] = {
        {"/res/x.pvr/a.png", TextureFileKind::Image, CCImage::kFmtPng},
        {"/res/A.PNG", TextureFileKind::Image, CCImage::kFmtPng},
        {"/res/x.png.pvr", TextureFileKind::PVR, CCImage::kFmtUnKnown},
        {"/res/a.pvr.ccz", TextureFileKind::PVR, CCImage::kFmtUnKnown},
        {"/res/a.jpg.png", TextureFileKind::Image, CCImage::kFmtPng},
        {"/res/photo.JPEG", TextureFileKind::Image, CCImage::kFmtJpg},
        {"/res/scan.tif", TextureFileKind::Image, CCImage::kFmtTiff},
        {"/res.webp/noext", TextureFileKind::Image, CCImage::kFmtUnKnown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts from a value that no case expects, so a call that leaves the output untouched
        // fails.
        CCImage::EImageFormat format = CCImage::kFmtRawData;
        EXPECT_EQ(textureFileKindForPath(c.path, &format), c.kind);
        EXPECT_EQ(format, c.format);
    }
    // A PNG in a folder whose name looks like a PVR file loads as the PNG it is.
    rendertest::writeSolidPng(folder, "x.pvr/a.png", 4, 4, kBlue);
    EXPECT_NE(CCTextureCache::sharedTextureCache()->addImage("x.pvr/a.png"), nullptr);
}

TEST_F(TextureCacheTest, DecodedImagesBecomeTexturesCachedOnlyUnderAKey) {
    const std::string path = rendertest::writeSolidPng(folder, "ui.png", 4, 4, kRed);
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageFile(path.c_str()));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // Without a key nothing is shared: each call makes a new texture, which the caller must
    // release. The keyed one below stays with the cache and is not released here.
    CCTexture2D* first = cache->addUIImage(image, nullptr);
    CCTexture2D* second = cache->addUIImage(image, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(cachedCount(), 0u);
    first->release();
    second->release();
    CCTexture2D* keyed = cache->addUIImage(image, "ui-key");
    EXPECT_EQ(cache->addUIImage(image, "ui-key"), keyed);
    EXPECT_EQ(cachedCount(), 1u);
    image->release();
}

}  // namespace
