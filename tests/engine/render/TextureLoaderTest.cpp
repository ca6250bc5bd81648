/*
 * Drives the cache's background loading: a request names a file and a receiver, and the finished
 * texture is handed over while the scheduler ticks on the test's own thread. A test queues files
 * with request() and then calls tickUntilDone(), which updates the scheduler until nothing is
 * pending. Reference counts on the receiver show how many requests still wait, and the timer count
 * shows whether the cache's callback is scheduled.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RenderFiles.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "tests/support/WaitScale.h"

using namespace stage2d;
using rendertest::RGBA;

namespace {

// Receives the textures the loader delivers.
class Receiver : public CCObject {
public:
    // The pointer is stored without a retain, so it is good only while something else, here the
    // cache, holds the texture.
    void loaded(CCObject* texture) { textures.push_back(static_cast<CCTexture2D*>(texture)); }
    std::vector<CCTexture2D*> textures;
};

class TextureLoaderTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        receiver = new Receiver();
    }
    void TearDown() override {
        receiver->release();
        RenderTest::TearDown();
    }
    void request(const std::string& path) {
        CCTextureCache::sharedTextureCache()->addImageAsync(path.c_str(), receiver,
                                                            callfuncO_selector(Receiver::loaded));
    }
    // Runs scheduler ticks until nothing is pending; returns how many textures each tick delivered.
    std::vector<size_t> tickUntilDone() {
        std::vector<size_t> perTick;
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        // The deadline keeps a stalled loader from hanging the run. The loop then ends with
        // requests still pending, which the checks after it reveal.
        const auto deadline = std::chrono::steady_clock::now() + testsupport::scaledWait(20);
        while (CCTextureCache::sharedTextureCache()->pendingAsyncRequests() > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            const size_t before = receiver->textures.size();
            scheduler->update(1.0f / 60);
            // Ticks that bring nothing are left out, as their number depends on timing. Three
            // files handed over singly give {1, 1, 1}, while two in one tick would show up as a 2.
            if (receiver->textures.size() != before) {
                perTick.push_back(receiver->textures.size() - before);
            }
            // Leaves the loader time to work between ticks instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return perTick;
    }
    TempFolder folder;
    Receiver* receiver = nullptr;
};

TEST_F(TextureLoaderTest, RequestsArriveOneTexturePerTickAndTheCallbackStops) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(rendertest::writeSolidPng(folder, "p" + std::to_string(i) + ".png", 8, 8,
                                                  RGBA{static_cast<uint8_t>(80 * i), 0, 0, 255}));
        request(paths.back());
    }
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    EXPECT_EQ(scheduler->timerCountForTarget(cache), 1u);
    // One reference comes from new and one from each waiting request: 1 + 3 = 4. Delivery gives
    // the three back.
    EXPECT_EQ(receiver->retainCount(), 4u);
    EXPECT_EQ(tickUntilDone(), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(scheduler->timerCountForTarget(cache), 0u);
    EXPECT_EQ(receiver->retainCount(), 1u);
    // Comparing by index also checks that the textures arrive in the order of the requests.
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(receiver->textures[i], cache->textureForKey(paths[i].c_str()));
    }

    // A cached file is handed over at once, and nothing is scheduled.
    request(paths[0]);
    // No tick has run since the request, so the fourth entry can only come from inside the call.
    EXPECT_EQ(receiver->textures.size(), 4u);
    EXPECT_EQ(scheduler->timerCountForTarget(cache), 0u);
}

TEST_F(TextureLoaderTest, FilesThatCannotBeDecodedAreCountedDownAndCacheNothing) {
    const std::string good = rendertest::writeSolidPng(folder, "good.png", 4, 4, RGBA{0, 0, 255, 255});
    request(folder.write("garbage.png", "not an image"));
    request(folder.write("image.xyz", "whatever"));
    request(folder.path() + "/missing.png");
    request(folder.write("texture.pvr", "PVR"));
    // Requested last, so its arrival shows that the failures before it do not stop the queue. A
    // failure that did not lower the pending count would keep tickUntilDone() running until its
    // deadline.
    request(good);
    tickUntilDone();
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    EXPECT_EQ(cache->pendingAsyncRequests(), 0u);
    ASSERT_EQ(receiver->textures.size(), 1u);
    EXPECT_EQ(receiver->textures[0], cache->textureForKey(good.c_str()));
    EXPECT_EQ(receiver->retainCount(), 1u);
    CCDictionary* snapshot = cache->snapshotTextures();
    EXPECT_EQ(snapshot->count(), 1u);
    snapshot->release();
    EXPECT_EQ(CCDirector::sharedDirector()->getScheduler()->timerCountForTarget(cache), 0u);
}

TEST_F(TextureLoaderTest, DestroyingTheCacheJoinsTheLoaderAndANewCacheLoadsAgain) {
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(rendertest::writeSolidPng(folder, "q" + std::to_string(i) + ".png", 64, 64,
                                                  RGBA{0, static_cast<uint8_t>(20 * i), 0, 255}));
        request(paths.back());
    }
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // The scheduler holds the cache while its callback is scheduled; the director's purge unschedules first.
    CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(cache);
    CCTextureCache::purgeSharedTextureCache();
    EXPECT_EQ(receiver->retainCount(), 1u);  // every queued request let go of its target
    // No tick ran between the requests and the purge, so even a file that was already decoded must
    // be dropped, not delivered.
    EXPECT_TRUE(receiver->textures.empty());

    // request() fetches the shared cache anew and gets a fresh one. The local pointer named cache
    // is stale from the purge on.
    request(paths[0]);
    tickUntilDone();
    ASSERT_EQ(receiver->textures.size(), 1u);
    EXPECT_EQ(receiver->textures[0], CCTextureCache::sharedTextureCache()->textureForKey(paths[0].c_str()));
}

}  // namespace
