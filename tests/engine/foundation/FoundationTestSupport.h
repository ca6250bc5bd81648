#ifndef QUELLANE_TESTS_ENGINE_FOUNDATION_SUPPORT_H
#define QUELLANE_TESTS_ENGINE_FOUNDATION_SUPPORT_H

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCObject.h"

#include <functional>

#include <gtest/gtest.h>

namespace foundationtest {

// An object that reports its destruction.
class Probe : public stage2d::CCObject {
public:
    explicit Probe(bool* destroyed = nullptr) : destroyed_(destroyed) {}
    ~Probe() override
    {
        if (destroyed_)
            *destroyed_ = true;
        if (onDestroy)
            onDestroy();
    }
    std::function<void()> onDestroy;

private:
    bool* destroyed_;
};

// Every test starts with one fresh pool and leaves no pool manager behind.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage2d::CCPoolManager::purgePoolManager();
        stage2d::CCPoolManager::sharedPoolManager()->push();
    }
    void TearDown() override { stage2d::CCPoolManager::purgePoolManager(); }

    static void drain() { stage2d::CCPoolManager::sharedPoolManager()->pop(); }
};

}  // namespace foundationtest

#endif
