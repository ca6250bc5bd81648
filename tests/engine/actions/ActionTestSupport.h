// Helpers shared by the action tests: an action that writes what it is asked to do into a log, and an
// action manager stepping one node.
#ifndef QUELLANE_TESTS_ENGINE_ACTIONS_ACTIONTESTSUPPORT_H
#define QUELLANE_TESTS_ENGINE_ACTIONS_ACTIONTESTSUPPORT_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/actions/ActionParts.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"

namespace actiontest {

using Log = std::vector<std::string>;

// Logs "<name> start", "<name> <t>" for each update and "<name> stop"; copies log into the same place under
// the name with a "'" added, so a test sees which object did the work.
class RecordingAction : public stage2d::CCActionInterval {
public:
    static RecordingAction* make(const std::string& name, float duration, Log* log) {
        auto* action = new RecordingAction();
        action->initWithDuration(duration);
        action->m_name = name;
        action->m_log = log;
        action->autorelease();
        return action;
    }
    void startWithTarget(stage2d::CCNode* target) override {
        m_log->push_back(m_name + " start");
        CCActionInterval::startWithTarget(target);
    }
    void update(float t) override {
        std::ostringstream text;
        text << m_name << ' ' << t;
        m_log->push_back(text.str());
    }
    void stop() override {
        m_log->push_back(m_name + " stop");
        CCActionInterval::stop();
    }
    stage2d::CCFiniteTimeAction* reverse() override { return make(m_name + "~", m_fDuration, m_log); }
    stage2d::CCObject* copyWithZone(stage2d::CCZone* zone) override {
        stage2d::ActionCopy<RecordingAction> copy(zone);
        CCActionInterval::copyWithZone(zone);
        copy->m_name = m_name + "'";
        copy->m_log = m_log;
        return copy.get();
    }

private:
    std::string m_name;
    Log* m_log = nullptr;
};

// One node stepped by its own action manager, frame by frame.
class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new stage2d::CCActionManager();
        node = new stage2d::CCNode();
        node->init();
    }
    void TearDown() override {
        manager->release();
        node->release();
        stage2d::CCPoolManager::sharedPoolManager()->pop();
    }
    void run(stage2d::CCAction* action) { manager->addAction(action, node, false); }
    void frame(float dt) { manager->update(dt); }
    bool running() { return manager->numberOfRunningActionsInTarget(node) > 0; }

    stage2d::CCActionManager* manager = nullptr;
    stage2d::CCNode* node = nullptr;
    Log log;
};

}  // namespace actiontest

#endif
