/*
 * Checks how an animation works out its duration, how a copy shares frames, how plist files become
 * named animations in the shared cache, and how a sprite picks frames from there. The fixture
 * registers three sprite frames first, because both plist formats refer to frames by name and
 * unresolved names are dropped. The cache test is one chain: load the files, inspect the results,
 * display them on a sprite, then replace and remove an entry.
 */
#include <gtest/gtest.h>

#include "RenderFiles.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCAnimation.h"
#include "engine/render/CCAnimationCache.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCSpriteFrameCache.h"
#include "engine/render/CCTexture2D.h"

using namespace stage2d;

namespace {

class AnimationTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CCFileUtils::sharedFileUtils()->setSearchPaths({folder.path() + "/"});
        // No pixel data is needed, as the tests compare frame objects and not pictures; 16 by 16
        // has room for the cells at x = 0, 4 and 8.
        texture = new CCTexture2D();
        texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16));
        const char* names[] = {"f0", "f1", "f2"};
        for (int i = 0; i < 3; ++i) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
                CCSpriteFrame::createWithTexture(texture, CCRect(4.0f * i, 0, 4, 4)), names[i]);
        }
    }
    void TearDown() override {
        texture->release();
        RenderTest::TearDown();
    }
    CCSpriteFrame* frame(const char* name) { return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name); }

    TempFolder folder;
    CCTexture2D* texture = nullptr;
};

TEST_F(AnimationTest, DurationFollowsTheDelayUnitsAndCopiesShareFrames) {
    CCArray* frames = CCArray::create(frame("f0"), frame("f1"), frame("f2"), nullptr);
    CCAnimation* animation = CCAnimation::createWithSpriteFrames(frames, 0.1f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    // A frame added this way counts as one delay unit, so four units of 0.1 give 0.4.
    animation->addSpriteFrame(frame("f0"));
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    EXPECT_EQ(animation->getLoops(), 1u);

    CCAnimation* copy = static_cast<CCAnimation*>(animation->copy());
    EXPECT_EQ(copy->getFrames()->objectAtIndex(0), animation->getFrames()->objectAtIndex(0));
    // Written through the copy and read through the original: both hold the same frame objects, so
    // a delay changed in one animation shows in the other.
    static_cast<CCAnimationFrame*>(copy->getFrames()->objectAtIndex(0))->setDelayUnits(5);
    EXPECT_FLOAT_EQ(static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(0))->getDelayUnits(), 5);
    copy->release();

    // A frame that was never initialised holds no sprite frame, and copying it has to cope with
    // that null.
    CCAnimationFrame* empty = new CCAnimationFrame();
    CCAnimationFrame* emptyCopy = static_cast<CCAnimationFrame*>(empty->copy());
    EXPECT_EQ(emptyCopy->getSpriteFrame(), nullptr);
    emptyCopy->release();
    empty->release();

    const size_t before = animation->getFrames()->count();
    animation->addSpriteFrameWithFileName("missing.png");
    EXPECT_EQ(animation->getFrames()->count(), before);
}

TEST_F(AnimationTest, FilesOfBothFormatsFillTheCache) {
    // The unknown name "gone" is skipped, so walk keeps two frames and lasts 2 * 0.25 = 0.5.
    // Nothing is left of lost, which is therefore not stored, and odd is passed over because its
    // value is not a dictionary.
    folder.write("v1.plist", rendertest::plistText(
        "<dict><key>animations</key><dict>"
        "<key>walk</key><dict><key>frames</key><array><string>f0</string><string>gone</string>"
        "<string>f2</string></array><key>delay</key><real>0.25</real></dict>"
        "<key>lost</key><dict><key>frames</key><array><string>gone</string></array></dict>"
        "<key>odd</key><string>not an animation</string>"
        "</dict></dict>"));
    // Frames carry their own units here: run adds up 1 + 2 + 1 = 4 units of 0.5, which makes 2.
    // The stray string is skipped, so f2 ends up at index 2. Unlike lost above, ghost is stored
    // even though its only frame is unresolved.
    folder.write("v2.plist", rendertest::plistText(
        "<dict><key>properties</key><dict><key>format</key><integer>2</integer></dict>"
        "<key>animations</key><dict>"
        "<key>run</key><dict><key>delayPerUnit</key><real>0.5</real><key>frames</key><array>"
        "<dict><key>spriteframe</key><string>f0</string><key>delayUnits</key><real>1</real></dict>"
        "<dict><key>spriteframe</key><string>f1</string><key>delayUnits</key><real>2</real>"
        "<key>notification</key><dict><key>step</key><string>left</string></dict></dict>"
        "<string>not a frame</string>"
        "<dict><key>spriteframe</key><string>f2</string><key>delayUnits</key><real>1</real></dict>"
        "</array></dict>"
        "<key>ghost</key><dict><key>loops</key><integer>3</integer><key>frames</key><array>"
        "<dict><key>spriteframe</key><string>gone</string></dict></array></dict>"
        "</dict></dict>"));
    // With a properties dictionary that lacks a format number, nothing is loaded from the file, so
    // x stays unknown.
    folder.write("noformat.plist", rendertest::plistText(
        "<dict><key>properties</key><dict/><key>animations</key><dict><key>x</key><dict><key>frames</key>"
        "<array><string>f0</string></array></dict></dict></dict>"));
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    cache->addAnimationsWithFile("v1.plist");
    cache->addAnimationsWithFile("v2.plist");
    cache->addAnimationsWithFile("noformat.plist");
    cache->addAnimationsWithFile("missing.plist");

    CCAnimation* walk = cache->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.5f);
    EXPECT_EQ(cache->animationByName("lost"), nullptr);
    EXPECT_EQ(cache->animationByName("odd"), nullptr);
    EXPECT_EQ(cache->animationByName("x"), nullptr);

    CCAnimation* run = cache->animationByName("run");
    ASSERT_NE(run, nullptr);
    EXPECT_FLOAT_EQ(run->getDuration(), 2.0f);
    EXPECT_EQ(run->getLoops(), 1u);
    CCAnimationFrame* second = static_cast<CCAnimationFrame*>(run->getFrames()->objectAtIndex(1));
    ASSERT_NE(second->getUserInfo(), nullptr);
    CCAnimation* ghost = cache->animationByName("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->getFrames()->count(), 0u);
    EXPECT_EQ(ghost->getLoops(), 3u);

    // Sprites show a frame of a named animation; an unknown name or index changes nothing.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName("f0");
    sprite->setDisplayFrameWithAnimationName("run", 2);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("f2")));
    // Index 3 is one past the last frame of run, and ghost has no frame even at index 0.
    sprite->setDisplayFrameWithAnimationName("run", 3);
    sprite->setDisplayFrameWithAnimationName("run", -1);
    sprite->setDisplayFrameWithAnimationName("nothing", 0);
    sprite->setDisplayFrameWithAnimationName("ghost", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame("f2")));

    CCAnimation* replacement = CCAnimation::create();
    const unsigned int alone = replacement->retainCount();
    // Keeps run alive after the cache lets go of it, so that its count can still be read.
    run->retain();
    cache->addAnimation(replacement, "run");
    EXPECT_EQ(cache->animationByName("run"), replacement);
    EXPECT_EQ(run->retainCount(), 1u);  // the replaced one was let go
    run->release();
    cache->removeAnimationByName("run");
    EXPECT_EQ(replacement->retainCount(), alone);
}

}  // namespace
