// Transitions that blend instead of moving: the fade covers the window with a colour that turns opaque, swaps
// the scenes under it and clears again; the cross-fade snapshots both scenes once and fades the outgoing
// snapshot out over the incoming one.
#ifndef QUELLANE_ENGINE_ACTIONS_CCTRANSITIONFADE_H
#define QUELLANE_ENGINE_ACTIONS_CCTRANSITIONFADE_H

#include "engine/actions/CCTransitionScene.h"
#include "engine/render/ccTypes.h"

namespace stage2d {

// The tag of the layer both transitions draw through.
constexpr int kSceneFade = static_cast<int>(0xFADEFADE);

class CCTransitionFade : public CCTransitionScene {
public:
    ~CCTransitionFade() override;

    // Through black.
    static CCTransitionFade* create(float t, CCScene* scene);
    // Null when the scenes are refused.
    static CCTransitionFade* create(float t, CCScene* scene, const ccColor3B& color);

    bool initWithDuration(float t, CCScene* scene) override;
    virtual bool initWithDuration(float t, CCScene* scene, const ccColor3B& color);

    void onEnter() override;
    void onExit() override;

    const ccColor4B& getColor() const { return m_tColor; }

protected:
    ccColor4B m_tColor = {0, 0, 0, 0};
};

class CCTransitionCrossFade : public TransitionForm<CCTransitionCrossFade, CCTransitionScene> {
public:
    ~CCTransitionCrossFade() override;
    // Switches at once when a snapshot cannot be made.
    void onEnter() override;
    void onExit() override;
    // Only the snapshots' layer is drawn, not the scenes.
    void draw() override;
};

}  // namespace stage2d

#endif
