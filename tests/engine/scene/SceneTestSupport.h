// Helpers shared by the scene-graph tests: a call log and nodes that write into it.
#ifndef QUELLANE_TESTS_ENGINE_SCENE_SCENETESTSUPPORT_H
#define QUELLANE_TESTS_ENGINE_SCENE_SCENETESTSUPPORT_H

#include <string>
#include <vector>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"

namespace scenetest {

using Log = std::vector<std::string>;

// A node that records its lifecycle calls and draws as "<name>.<event>".
class LoggingNode : public stage2d::CCNode {
public:
    LoggingNode(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}
    static LoggingNode* make(const std::string& name, Log* log) {
        auto* node = new LoggingNode(name, log);
        node->init();
        node->autorelease();
        return node;
    }
    void onEnter() override { m_log->push_back(m_name + ".enter"); CCNode::onEnter(); }
    void onEnterTransitionDidFinish() override {
        m_log->push_back(m_name + ".enterDone");
        CCNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->push_back(m_name + ".exitStart");
        CCNode::onExitTransitionDidStart();
    }
    void onExit() override { m_log->push_back(m_name + ".exit"); CCNode::onExit(); }
    void cleanup() override { m_log->push_back(m_name + ".cleanup"); CCNode::cleanup(); }
    void draw() override { m_log->push_back(m_name); }

private:
    std::string m_name;
    Log* m_log;
};

// Drains the autorelease pool the director pushed, as the end of a frame does.
inline void drainPool() { stage2d::CCPoolManager::sharedPoolManager()->pop(); }

}  // namespace scenetest

#endif
