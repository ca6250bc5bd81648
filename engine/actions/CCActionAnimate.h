// Plays a frame animation on a sprite: switches the sprite's display frame to each frame when its start time
// is reached, repeats for the animation's loop count, and can put back the frame the sprite showed before.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONANIMATE_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONANIMATE_H

#include <vector>

#include "engine/actions/CCActionInterval.h"

namespace stage2d {

class CCAnimation;
class CCSpriteFrame;

// Run on a node that is not a sprite, or on none, it leaves the node alone.
class CCAnimate : public CCActionInterval {
public:
    ~CCAnimate() override;

    // Null without an animation.
    static CCAnimate* create(CCAnimation* animation);
    bool initWithAnimation(CCAnimation* animation);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(float t) override;
    // Plays copies of the frames in reverse order, with the same timing, loops and restore flag.
    CCFiniteTimeAction* reverse() override;

    virtual CCAnimation* getAnimation() const { return m_pAnimation; }
    virtual void setAnimation(CCAnimation* animation);

    // For each frame, the time within one loop (0 to 1) at which it is shown.
    const std::vector<float>& getSplitTimes() const { return m_splitTimes; }

protected:
    CCAnimation* m_pAnimation = nullptr;
    std::vector<float> m_splitTimes;
    int m_nNextFrame = 0;
    CCSpriteFrame* m_pOrigFrame = nullptr;
    unsigned int m_uExecutedLoops = 0;
};

}  // namespace stage2d

#endif
