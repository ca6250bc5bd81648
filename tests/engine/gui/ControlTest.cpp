/*
 * Tests how CCControl sends event bits to its registered pairs of target and action, how pairs are
 * removed, and how enabling affects the state. Handlers log their name and the event they
 * received, so one list comparison checks both the order and the values. The fixture keeps its own
 * reference to the control, which lets a test empty the autorelease pool without losing it. One
 * test gives that reference away to show that a control may be destroyed by its own handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/gui/CCControl.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

using Calls = std::vector<std::string>;

// Has two handlers that differ only in the name they log, so the log shows which action ran and
// for which event.
class Recorder : public CCObject {
public:
    void first(CCObject* sender, unsigned int event) { record("first", sender, event); }
    void second(CCObject* sender, unsigned int event) { record("second", sender, event); }
    void record(const char* name, CCObject* sender, unsigned int event) {
        calls.push_back(std::string(name) + ":" + std::to_string(event));
        lastSender = sender;
    }
    Calls calls;
    CCObject* lastSender = nullptr;
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        control = CCControl::create();
        // Without this reference the control would live only until the pool is popped.
        control->retain();
    }
    void TearDown() override {
        // The pointer is null when a test has handed its reference to someone else. Releasing here
        // as well would be one release too many.
        if (control) control->release();
        // Pops the pool after each test so that autoreleased objects do not pile up into the next
        // one.
        CCPoolManager::sharedPoolManager()->pop();
    }
    void add(SEL_CCControlHandler action, unsigned int events) {
        control->addTargetWithActionForControlEvents(&recorder, action, events);
    }
    CCControl* control = nullptr;
    Recorder recorder;
};

const SEL_CCControlHandler kFirst = cccontrol_selector(Recorder::first);
const SEL_CCControlHandler kSecond = cccontrol_selector(Recorder::second);

TEST_F(ControlTest, SendsEachEventBitInAscendingOrderToHandlersInRegistrationOrder) {
    add(kSecond, CCControlEventTouchUpInside);
    add(kFirst, CCControlEventTouchDown | CCControlEventTouchUpInside);
    add(kSecond, CCControlEventTouchDown);
    add(kFirst, 512);  // beyond the last event: never registered
    control->sendActionsForControlEvents(CCControlEventTouchUpInside | CCControlEventTouchDown | 512 | 1024);
    // For event 1 the first action was registered before the second, for event 32 after it, so the
    // order differs between the two. The bits 512 and 1024 reach nobody.
    EXPECT_EQ(recorder.calls, (Calls{"first:1", "second:1", "second:32", "first:32"}))
        << "each handler hears its own single event, never the mask";
    EXPECT_EQ(recorder.lastSender, control);
}

TEST_F(ControlTest, RemoveFormsMatchTargetAndActionOrEverything) {
    // In a removal a null target or action matches any, and the mask limits which events are
    // touched. Each row names what to remove and the calls that should remain.
    const struct {
        const char* name;
        bool nullTarget;
        SEL_CCControlHandler action;
        unsigned int events;
        Calls left;
    } cases[] = {
        // Both adjacent invocations of the pair go; the other event's stays.
        {"pair on one event", false, kFirst, CCControlEventTouchDown,
         {"second:1", "first:32", "second:32"}},
        {"any action of the target", false, nullptr, CCControlEventTouchDown, {"first:32", "second:32"}},
        {"the action of any target", true, kSecond, CCControlEventTouchDown | CCControlEventTouchUpInside,
         {"first:1", "first:1", "first:32"}},
        {"everything of the named events", true, nullptr, CCControlEventTouchUpInside,
         {"first:1", "first:1", "second:1"}},
    };
    for (const auto& c : cases) {
        // Null for both target and action clears what the previous row left, so each row starts
        // from the same registrations.
        control->removeTargetWithActionForControlEvents(nullptr, nullptr, CCControlEventTouchDown |
                                                                              CCControlEventTouchUpInside);
        add(kFirst, CCControlEventTouchDown | CCControlEventTouchUpInside);
        // Registering the same pair again is not merged: event 1 now has first, first, second and
        // event 32 has first, second. Two equal neighbours would expose a removal loop that skips
        // the entry after the one it erased.
        add(kFirst, CCControlEventTouchDown);
        add(kSecond, CCControlEventTouchDown | CCControlEventTouchUpInside);
        control->removeTargetWithActionForControlEvents(c.nullTarget ? nullptr : &recorder, c.action, c.events);
        recorder.calls.clear();
        control->sendActionsForControlEvents(CCControlEventTouchDown | CCControlEventTouchUpInside);
        EXPECT_EQ(recorder.calls, c.left) << c.name;
    }
}

// A handler that removes every invocation of the control and drops the control's last reference.
class Destroyer : public CCObject {
public:
    void onDown(CCObject* sender, unsigned int) {
        ++calls;
        auto* c = static_cast<CCControl*>(sender);
        // The handlers are removed before the release below, because that release may drop the
        // last reference and c must not be used after it.
        c->removeTargetWithActionForControlEvents(nullptr, nullptr, CCControlEventTouchDown |
                                                                        CCControlEventTouchUpInside);
        // The handler runs twice in one dispatch, and only the first call may give up the
        // reference.
        if (owned) {
            owned->release();
            owned = nullptr;
        }
    }
    CCControl* owned = nullptr;
    int calls = 0;
};

TEST_F(ControlTest, AHandlerMayRemoveHandlersAndDestroyItsControlDuringDispatch) {
    // Drops the pool's reference, leaving the one taken in SetUp. The count must be exactly 1 for
    // the release in the handler to be the last.
    CCPoolManager::sharedPoolManager()->pop();
    ASSERT_EQ(control->retainCount(), 1u);
    Destroyer destroyer;
    destroyer.owned = control;
    control = nullptr;  // the destroyer holds the only reference now
    // A plain pointer without a reference of its own. Once the dispatch below returns, only the
    // destroyer is looked at.
    CCControl* c = destroyer.owned;
    c->addTargetWithActionForControlEvents(&destroyer, cccontrol_selector(Destroyer::onDown),
                                           CCControlEventTouchDown);
    c->addTargetWithActionForControlEvents(&destroyer, cccontrol_selector(Destroyer::onDown),
                                           CCControlEventTouchDown | CCControlEventTouchUpInside);
    c->sendActionsForControlEvents(CCControlEventTouchDown | CCControlEventTouchUpInside);
    // The dispatch already under way finishes its own event; the removed touch-up handler is not called.
    EXPECT_EQ(destroyer.calls, 2);
}

TEST_F(ControlTest, EnablingSetsTheStateWhileSelectionAndHighlightLeaveIt) {
    EXPECT_EQ(control->getState(), CCControlStateNormal);
    EXPECT_TRUE(control->isEnabled());
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), CCControlStateDisabled);
    control->setSelected(true);
    control->setHighlighted(true);
    // Selecting and highlighting a disabled control must not replace its disabled state.
    EXPECT_EQ(control->getState(), CCControlStateDisabled);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), CCControlStateNormal);
}

}  // namespace
