/*
 * Checks that a tween action hands its interpolated value and key to a target implementing the
 * tween delegate. The target records every call, so the tests compare the whole sequence,
 * including how often it was called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/CCActionTween.h"
#include "tests/engine/actions/ActionTestSupport.h"

using namespace stage2d;

namespace {

class TweenedNode : public CCNode, public CCActionTweenDelegate {
public:
    void updateTweenAction(float value, const char* key) override {
        values.push_back(value);
        keys.push_back(key);
    }
    std::vector<float> values;
    std::vector<std::string> keys;
};

class TweenAction : public actiontest::ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        tweened = new TweenedNode();
        tweened->init();
    }
    void TearDown() override {
        tweened->release();
        ActionFixture::TearDown();
    }
    // Runs the action on the tweened node at half-second frames until it is done.
    void play(CCAction* action) {
        manager->addAction(action, tweened, false);
        // The first frame only delivers the start value; the next two bring a one-second action to
        // 0.5 and 1. From 10 to 20 that makes 10, 15, 20.
        for (int i = 0; i < 3; ++i) frame(0.5f);
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(tweened), 0u);
    }
    TweenedNode* tweened = nullptr;
};

TEST_F(TweenAction, PassesTheValueFromStartToExactlyTheEndAndBack) {
    CCActionTween* tween = CCActionTween::create(1, "zoomScale", 10, 20);
    play(tween);
    EXPECT_EQ(tweened->values, (std::vector<float>{10, 15, 20}));
    EXPECT_EQ(tweened->keys, (std::vector<std::string>(3, "zoomScale")));

    tweened->values.clear();
    play(tween->reverse());
    EXPECT_EQ(tweened->values, (std::vector<float>{20, 15, 10}));

    tweened->values.clear();
    auto* copy = static_cast<CCActionTween*>(tween->copy());
    play(copy);
    // copy() hands its reference to the caller, unlike create() and reverse(), whose results are
    // not released here.
    copy->release();
    EXPECT_EQ(tweened->values, (std::vector<float>{10, 15, 20}));
}

TEST_F(TweenAction, ANodeThatCannotBeTweenedIsLeftAlone) {
    run(CCActionTween::create(1, "sliderXPosition", 0, 1));
    for (int i = 0; i < 3; ++i) frame(0.5f);
    // Even with nothing to receive the values, the action must run out and leave the manager.
    EXPECT_FALSE(running());
}

}  // namespace
