// Action base classes, and the two actions that wrap or follow: speed and follow.
#ifndef QUELLANE_ENGINE_SCENE_CCACTION_H
#define QUELLANE_ENGINE_SCENE_CCACTION_H

#include "engine/scene/SceneFoundation.h"

namespace stage2d {

class CCNode;
class CCActionInterval;

class CCAction : public CCObject {
public:
    CCAction();
    ~CCAction() override;

    static CCAction* create();

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    virtual bool isDone();
    virtual void startWithTarget(CCNode* target);
    virtual void stop();
    virtual void step(float dt);

    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }
    CCNode* getOriginalTarget() const { return m_pOriginalTarget; }
    void setOriginalTarget(CCNode* target) { m_pOriginalTarget = target; }
    CCNode* getTarget() const { return m_pTarget; }
    void setTarget(CCNode* target) { m_pTarget = target; }
    const char* description();

protected:
    CCNode* m_pOriginalTarget = nullptr;
    CCNode* m_pTarget = nullptr;
    int m_nTag = -1;
};

class CCFiniteTimeAction : public CCAction {
public:
    CCFiniteTimeAction() = default;

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }
    virtual CCFiniteTimeAction* reverse();

protected:
    float m_fDuration = 0.0f;
};

// Runs an inner interval action at a multiple of the frame time.
class CCSpeed : public CCAction {
public:
    CCSpeed() = default;
    ~CCSpeed() override;

    // Null when the inner action is null.
    static CCSpeed* create(CCActionInterval* action, float speed);
    bool initWithAction(CCActionInterval* action, float speed);

    CCObject* copyWithZone(CCZone* zone) override;
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(float dt) override;
    // A speed action around the reversed inner action; null when the inner action has no reverse.
    virtual CCSpeed* reverse();

    float getSpeed() const { return m_fSpeed; }
    void setSpeed(float speed) { m_fSpeed = speed; }
    CCActionInterval* getInnerAction() const { return m_pInnerAction; }
    void setInnerAction(CCActionInterval* action);

protected:
    float m_fSpeed = 0.0f;
    CCActionInterval* m_pInnerAction = nullptr;
};

// Keeps a followed node at the window's centre by moving the action's target, optionally inside a boundary.
class CCFollow : public CCAction {
public:
    CCFollow() = default;
    ~CCFollow() override;

    // Null when the followed node is null.
    static CCFollow* create(CCNode* followedNode, const CCRect& rect = CCRectZero);
    bool initWithTarget(CCNode* followedNode, const CCRect& rect = CCRectZero);

    CCObject* copyWithZone(CCZone* zone) override;
    void step(float dt) override;
    bool isDone() override;
    void stop() override;

    bool isBoundarySet() const { return m_bBoundarySet; }
    bool isBoundaryFullyCovered() const { return m_bBoundaryFullyCovered; }
    float getLeftBoundary() const { return m_fLeftBoundary; }
    float getRightBoundary() const { return m_fRightBoundary; }
    float getTopBoundary() const { return m_fTopBoundary; }
    float getBottomBoundary() const { return m_fBottomBoundary; }

protected:
    CCNode* m_pFollowedNode = nullptr;
    bool m_bBoundarySet = false;
    bool m_bBoundaryFullyCovered = false;
    CCPoint m_obHalfScreenSize;
    CCPoint m_obFullScreenSize;
    float m_fLeftBoundary = 0.0f;
    float m_fRightBoundary = 0.0f;
    float m_fTopBoundary = 0.0f;
    float m_fBottomBoundary = 0.0f;
};

}  // namespace stage2d

#endif
