// A scene that stands between an outgoing and an incoming scene while it plays, draws both itself,
// and at its end hands the incoming scene to the director.
#ifndef QUELLANE_ENGINE_ACTIONS_CCTRANSITIONSCENE_H
#define QUELLANE_ENGINE_ACTIONS_CCTRANSITIONSCENE_H

#include "engine/scene/CCScene.h"

namespace stage2d {

class CCActionInterval;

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

    virtual bool initWithDuration(float t, CCScene* scene);
    virtual void sceneOrder();

    void finish();
    void hideOutShowIn();
    void setNewScene(float dt);

    CCScene* getInScene() const { return m_pInScene; }
    CCScene* getOutScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }

protected:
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

    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);
    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);

    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation = 0;
};

}  // namespace stage2d

#endif
