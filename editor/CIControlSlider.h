// A vertical slider on the control base: a track, a progress sprite and a thumb, the value running from the
// bottom of the track to its top. Until setMinimumValue and setMaximumValue set it, the allowed range is
// [0, 0], so a touch gives 0.
#ifndef QUELLANE_EDITOR_CICONTROLSLIDER_H
#define QUELLANE_EDITOR_CICONTROLSLIDER_H

#include "engine/gui/CCControl.h"

namespace stage2d {
class CCSprite;
}

class CIControlSlider : public stage2d::extension::CCControl {
public:
    // Autoreleased; null when a sprite is missing.
    static CIControlSlider* create(const char* background, const char* progress, const char* thumb);
    static CIControlSlider* create(stage2d::CCSprite* background, stage2d::CCSprite* progress,
                                   stage2d::CCSprite* thumb);
    ~CIControlSlider() override;

    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchMoved(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchEnded(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box lengthened by half a thumb beyond each end of the track.
    bool isTouchInside(stage2d::CCTouch* touch) override;

    virtual float getValue() const { return m_value; }
    virtual void setValue(float value);
    virtual float getMinimumValue() const { return m_minimumValue; }
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue() const { return m_maximumValue; }
    virtual void setMaximumValue(float value);
    virtual float getMinimumAllowedValue() const { return m_minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value);
    virtual float getMaximumAllowedValue() const { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value);
    virtual stage2d::CCSprite* getThumbSprite() const { return m_thumbSprite; }
    virtual void setThumbSprite(stage2d::CCSprite* sprite);
    virtual stage2d::CCSprite* getProgressSprite() const { return m_progressSprite; }
    virtual void setProgressSprite(stage2d::CCSprite* sprite);
    virtual stage2d::CCSprite* getBackgroundSprite() const { return m_backgroundSprite; }
    virtual void setBackgroundSprite(stage2d::CCSprite* sprite);
    virtual bool initWithSprites(stage2d::CCSprite* background, stage2d::CCSprite* progress,
                                 stage2d::CCSprite* thumb);

private:
    stage2d::CCPoint locationFromTouch(stage2d::CCTouch* touch);
    float valueForLocation(stage2d::CCPoint location) const;
    float trackHeight() const;

    float m_value = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 0;
    float m_minimumAllowedValue = 0;
    float m_maximumAllowedValue = 0;
    stage2d::CCSprite* m_thumbSprite = nullptr;
    stage2d::CCSprite* m_progressSprite = nullptr;
    stage2d::CCSprite* m_backgroundSprite = nullptr;
};

#endif
