/*
 * Fills the shared caches and checks what two purge routes leave behind: the shutdown that follows
 * end, and the milder purgeCachedData. Textures, sprite frames and animations are checked by
 * looking up their old keys. For fonts the tests rewrite the file and tell from the line height,
 * 10 or 20, whether it was read again.
 */
#include <gtest/gtest.h>

#include "RenderFiles.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCAnimation.h"
#include "engine/render/CCAnimationCache.h"
#include "engine/render/CCBMFontConfiguration.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCSpriteFrameCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"

using namespace stage2d;
using rendertest::RGBA;

namespace {

class DirectorCachePurgeTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCFileUtils::sharedFileUtils()->setSearchPaths({folder.path() + "/"});
        image = rendertest::writeSolidPng(folder, "a.png", 4, 4, RGBA{255, 0, 0, 255});
        folder.write("f.fnt", "common lineHeight=10\n");
    }
    TempFolder folder;
    std::string image;
};

TEST_F(DirectorCachePurgeTest, TheNextPassAfterEndLeavesFourFreshCaches) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(image.c_str());
    ASSERT_NE(texture, nullptr);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)), "frame");
    CCAnimationCache::sharedAnimationCache()->addAnimation(CCAnimation::create(), "anim");
    ASSERT_EQ(FNTConfigLoadFile("f.fnt")->getCommonHeight(), 10);

    // One pass of the main loop has to follow end before the caches are looked at, since that pass
    // carries out the shutdown.
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();

    folder.write("f.fnt", "common lineHeight=20\n");  // a fresh font cache reads the file again
    // Set again so that the relative name f.fnt resolves whatever the shutdown did to the search
    // paths.
    CCFileUtils::sharedFileUtils()->setSearchPaths({folder.path() + "/"});
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(image.c_str()), nullptr);
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("frame"), nullptr);
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("anim"), nullptr);
    EXPECT_EQ(FNTConfigLoadFile("f.fnt")->getCommonHeight(), 20);
}

// There are no expectations here: the calls only have to return, though this test has put nothing
// in the caches.
TEST_F(DirectorCachePurgeTest, PurgesWithNoCacheEverMadeAreClean) {
    CCDirector::sharedDirector()->end();
    CCDirector::sharedDirector()->mainLoop();
    CCTextureCache::purgeSharedTextureCache();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    FNTConfigRemoveCache();
}

TEST_F(DirectorCachePurgeTest, PurgingCachedDataDropsUnusedTexturesAndFonts) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    ASSERT_NE(cache->addImage(image.c_str()), nullptr);
    ASSERT_EQ(FNTConfigLoadFile("f.fnt")->getCommonHeight(), 10);
    // Height 10 is cached by now, so getting 20 later shows that the purge dropped the
    // configuration.
    folder.write("f.fnt", "common lineHeight=20\n");

    CCDirector* director = CCDirector::sharedDirector();
    director->purgeCachedData();  // without a GL view the textures stay
    EXPECT_NE(cache->textureForKey(image.c_str()), nullptr);
    EXPECT_EQ(FNTConfigLoadFile("f.fnt")->getCommonHeight(), 20);

    // The same purge with a view attached does drop the texture, which nothing but the cache was
    // holding on to.
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setFrameSize(64, 64);
    director->setOpenGLView(view);
    director->purgeCachedData();
    EXPECT_EQ(cache->textureForKey(image.c_str()), nullptr);
    // Detached so that the view does not stay on the shared director after the test.
    director->setOpenGLView(nullptr);
}

}  // namespace
