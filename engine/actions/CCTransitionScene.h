// A scene that stands between an outgoing and an incoming scene while it plays, draws both itself,
// and at its end hands the incoming scene to the director.
#ifndef QUELLANE_ENGINE_ACTIONS_CCTRANSITIONSCENE_H
#define QUELLANE_ENGINE_ACTIONS_CCTRANSITIONSCENE_H

#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCScene.h"

namespace stage2d {

class CCActionInterval;
class CCFiniteTimeAction;

typedef int tOrientation;

class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() = default;
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

class CCTransitionScene : public CCScene {
public:
    CCTransitionScene() = default;
    ~CCTransitionScene() override;

    static CCTransitionScene* create(float t, CCScene* scene);

    void draw() override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    // Refuses a missing incoming scene and the director's running scene (it would be entered twice and later
    // cleaned up as the outgoing one).
    virtual bool initWithDuration(float t, CCScene* scene);
    virtual void sceneOrder();

    void finish();
    void hideOutShowIn();
    // For a transition whose effect cannot be made: shows the incoming scene and ends at once.
    void finishAtOnce();
    void setNewScene(float dt);

    CCScene* getInScene() const { return m_pInScene; }
    CCScene* getOutScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }

protected:
    // Call-function actions that end the transition or swap the scenes' visibility.
    CCFiniteTimeAction* finishAction();
    CCFiniteTimeAction* hideOutShowInAction();

    CCScene* m_pInScene = nullptr;
    CCScene* m_pOutScene = nullptr;
    float m_fDuration = 0.0f;
    bool m_bIsInSceneOnTop = false;
    bool m_bIsSendCleanupToScene = false;
};

class CCTransitionSceneOriented : public CCTransitionScene {
public:
    CCTransitionSceneOriented() = default;
    ~CCTransitionSceneOriented() override;

    // Null when the scenes are refused.
    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);
    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);

    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation = 0;
};

// The create(t, scene) of a concrete transition.
template <typename Self, typename Base>
class TransitionForm : public Base {
public:
    static Self* create(float t, CCScene* scene) {
        return createInitialised<Self>([&](Self* transition) { return transition->initWithDuration(t, scene); });
    }
};

}  // namespace stage2d

#endif
