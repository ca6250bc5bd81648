#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using namespace stage2d;

namespace {

// A loader thread builds and drops containers of its own (never autoreleasing) while the main thread does
// the same: object ids stay unique and nothing races.
TEST(FoundationThreads, WorkerMakesAndDropsItsOwnObjects)
{
    constexpr int kPerThread = 2000;
    std::vector<unsigned int> workerIds, mainIds;
    auto work = [](std::vector<unsigned int>& ids) {
        for (int i = 0; i < kPerThread; ++i) {
            CCDictionary* dict = new CCDictionary();
            CCString* text = new CCString("value");
            ids.push_back(text->m_uID);
            dict->setObject(text, "key");
            text->release();
            CCArray* arr = new CCArray();
            arr->addObject(dict);
            dict->release();
            arr->release();
        }
    };
    std::thread worker(work, std::ref(workerIds));
    work(mainIds);
    worker.join();

    std::set<unsigned int> all(workerIds.begin(), workerIds.end());
    all.insert(mainIds.begin(), mainIds.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(2 * kPerThread));
}

}  // namespace
