#include "engine/scene/CCActionManager.h"

#include <algorithm>

#include "engine/scene/CCAction.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

CCActionManager::CCActionManager() = default;

CCActionManager::~CCActionManager() {
    removeAllActions();
}

void CCActionManager::deleteHashElement(_hashElement* element) {
    std::vector<CCAction*> actions;
    actions.swap(element->actions);
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) (*it)->release();
    CCObject* target = element->target;
    m_targets.remove(target, element);
    delete element;
    target->release();
}

void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    if (!action || !target) return;
    _hashElement* element = m_targets.find(target);
    if (!element) {
        element = new _hashElement();
        element->target = target;
        element->actionIndex = 0;
        element->currentAction = nullptr;
        element->currentActionSalvaged = false;
        element->paused = paused;
        target->retain();
        m_targets.add(target, element);
    } else if (std::find(element->actions.begin(), element->actions.end(), action) != element->actions.end()) {
        // Stepping one action twice a frame would run it at double speed and remove it twice.
        return;
    }
    if (element->actions.capacity() == 0) element->actions.reserve(4);
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void CCActionManager::removeAllActions() {
    for (_hashElement* element = m_targets.first(); element;) {
        _hashElement* next = element->tableNext;
        removeAllActionsFromTarget(element->target);
        element = next;
    }
}

void CCActionManager::removeAllActionsFromTarget(CCObject* target) {
    if (!target) return;
    _hashElement* element = m_targets.find(target);
    if (!element) return;
    const bool currentIsOurs = std::find(element->actions.begin(), element->actions.end(),
                                         element->currentAction) != element->actions.end();
    if (element->currentAction && currentIsOurs && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    std::vector<CCAction*> actions;
    actions.swap(element->actions);
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) (*it)->release();
    if (m_pCurrentTarget == element) m_bCurrentTargetSalvaged = true;
    else deleteHashElement(element);
}

void CCActionManager::removeActionAtIndex(unsigned int index, _hashElement* element) {
    CCAction* action = element->actions[index];
    if (action == element->currentAction && !element->currentActionSalvaged) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    element->actions.erase(element->actions.begin() + index);
    action->release();
    // Unsigned on purpose: at index 0 it wraps, and the stepping loop's increment brings it back.
    if (element->actionIndex >= index) element->actionIndex -= 1;
    if (element->actions.empty()) {
        if (m_pCurrentTarget == element) m_bCurrentTargetSalvaged = true;
        else deleteHashElement(element);
    }
}

void CCActionManager::removeAction(CCAction* action) {
    if (!action) return;
    _hashElement* element = m_targets.find(action->getOriginalTarget());
    if (!element) return;
    auto it = std::find(element->actions.begin(), element->actions.end(), action);
    if (it != element->actions.end()) {
        removeActionAtIndex(static_cast<unsigned int>(it - element->actions.begin()), element);
    }
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* target) {
    _hashElement* element = m_targets.find(target);
    if (!element) return;
    for (unsigned int i = 0; i < element->actions.size(); ++i) {
        CCAction* action = element->actions[i];
        if (static_cast<unsigned int>(action->getTag()) == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* target) {
    _hashElement* element = m_targets.find(target);
    if (!element) return nullptr;
    for (CCAction* action : element->actions) {
        if (static_cast<unsigned int>(action->getTag()) == tag) return action;
    }
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* target) {
    _hashElement* element = m_targets.find(target);
    return element ? static_cast<unsigned int>(element->actions.size()) : 0u;
}

void CCActionManager::pauseTarget(CCObject* target) {
    if (_hashElement* element = m_targets.find(target)) element->paused = true;
}

void CCActionManager::resumeTarget(CCObject* target) {
    if (_hashElement* element = m_targets.find(target)) element->paused = false;
}

bool CCActionManager::isTargetPaused(CCObject* target) const {
    _hashElement* element = m_targets.find(target);
    return element && element->paused;
}

CCSet* CCActionManager::pauseAllRunningActions() {
    CCSet* paused = new CCSet();
    paused->autorelease();
    for (_hashElement* element = m_targets.first(); element; element = element->tableNext) {
        if (!element->paused) {
            element->paused = true;
            paused->addObject(element->target);
        }
    }
    return paused;
}

void CCActionManager::resumeTargets(CCSet* targets) {
    if (!targets) return;
    for (auto it = targets->begin(); it != targets->end(); ++it) resumeTarget(*it);
}

bool CCActionManager::hasRunningActions() const {
    for (_hashElement* element = m_targets.first(); element; element = element->tableNext) {
        if (!element->paused && !element->actions.empty()) return true;
    }
    return false;
}

void CCActionManager::update(float dt) {
    for (_hashElement* element = m_targets.first(); element;) {
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;
        if (!element->paused) {
            for (element->actionIndex = 0; element->actionIndex < element->actions.size(); ++element->actionIndex) {
                element->currentAction = element->actions[element->actionIndex];
                if (!element->currentAction) continue;
                element->currentActionSalvaged = false;
                ++m_uStepsRun;
                element->currentAction->step(dt);
                if (element->currentActionSalvaged) {
                    // Removed during its own step and kept alive by the extra reference until now.
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    element->currentAction->stop();
                    CCAction* action = element->currentAction;
                    element->currentAction = nullptr;
                    removeAction(action);
                }
                element->currentAction = nullptr;
            }
        }
        _hashElement* next = element->tableNext;
        if (m_bCurrentTargetSalvaged && element->actions.empty()) deleteHashElement(element);
        element = next;
    }
    m_pCurrentTarget = nullptr;
}

}  // namespace stage2d
