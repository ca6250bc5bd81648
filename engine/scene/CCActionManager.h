// Holds the running actions of every target and steps them once a frame.
#ifndef QUELLANE_ENGINE_SCENE_CCACTIONMANAGER_H
#define QUELLANE_ENGINE_SCENE_CCACTIONMANAGER_H

#include <vector>

#include "engine/scene/PointerKeyedTable.h"
#include "engine/scene/SceneFoundation.h"

namespace stage2d {

class CCAction;
class CCNode;

// The actions of one target; holds one reference on the target and one on each action.
struct _hashElement {
    std::vector<CCAction*> actions;
    CCObject* target;
    unsigned int actionIndex;
    CCAction* currentAction;
    bool currentActionSalvaged;
    bool paused;
    _hashElement* tablePrev;
    _hashElement* tableNext;
};

class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;

    // Adding an action that is already running on the target is ignored.
    void addAction(CCAction* action, CCNode* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(CCObject* target);
    void removeAction(CCAction* action);
    void removeActionByTag(unsigned int tag, CCObject* target);
    CCAction* getActionByTag(unsigned int tag, CCObject* target);
    unsigned int numberOfRunningActionsInTarget(CCObject* target);
    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    bool isTargetPaused(CCObject* target) const;
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targets);

    void update(float dt) override;
    // How many action steps update has made so far.
    unsigned long stepsRun() const { return m_uStepsRun; }
    // True when an update would step an action (an action on a target that is not paused).
    bool hasRunningActions() const;

private:
    void removeActionAtIndex(unsigned int index, _hashElement* element);
    void deleteHashElement(_hashElement* element);

    PointerKeyedTable<_hashElement> m_targets;
    _hashElement* m_pCurrentTarget = nullptr;
    bool m_bCurrentTargetSalvaged = false;
    unsigned long m_uStepsRun = 0;
};

}  // namespace stage2d

#endif
