// A horizontal slider of three sprites: a track, a progress bar cropped to the value, and a thumb that
// follows the touch. Every value change (also one that changes nothing) sends value changed.
#ifndef QUELLANE_ENGINE_GUI_CCCONTROLSLIDER_H
#define QUELLANE_ENGINE_GUI_CCCONTROLSLIDER_H

#include "engine/gui/CCControl.h"

namespace stage2d {

class CCSprite;

namespace extension {

class CCControlSlider : public CCControl {
public:
    // Null when an image cannot be loaded.
    static CCControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    // Null when a sprite is missing.
    static CCControlSlider* create(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);

    CCControlSlider();
    ~CCControlSlider() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box widened by half a thumb at each end.
    bool isTouchInside(CCTouch* touch) override;

    // Values that are not finite are ignored by these setters.
    virtual float getValue() const { return m_value; }
    virtual void setValue(float value);
    virtual float getMinimumValue() const { return m_minimumValue; }
    virtual void setMinimumValue(float minimumValue);
    virtual float getMaximumValue() const { return m_maximumValue; }
    virtual void setMaximumValue(float maximumValue);
    virtual float getMinimumAllowedValue() const { return m_minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value);
    virtual float getMaximumAllowedValue() const { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value);
    virtual CCSprite* getThumbSprite() const { return m_thumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCSprite* getProgressSprite() const { return m_progressSprite; }
    virtual void setProgressSprite(CCSprite* sprite);
    virtual CCSprite* getBackgroundSprite() const { return m_backgroundSprite; }
    virtual void setBackgroundSprite(CCSprite* sprite);
    // False when the control cannot initialise or a sprite is missing.
    virtual bool initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite, CCSprite* thumbSprite);

protected:
    void sliderBegan(CCPoint location);
    void sliderMoved(CCPoint location);
    void sliderEnded(CCPoint location);
    // The touch in node space, x held on the track.
    CCPoint locationFromTouch(CCTouch* touch);
    float valueForLocation(CCPoint location);

    float m_value = 0.0f;
    float m_minimumValue = 0.0f;
    float m_maximumValue = 0.0f;
    float m_minimumAllowedValue = 0.0f;
    float m_maximumAllowedValue = 0.0f;
    CCSprite* m_thumbSprite = nullptr;
    CCSprite* m_progressSprite = nullptr;
    CCSprite* m_backgroundSprite = nullptr;
};

}  // namespace extension
}  // namespace stage2d

#endif
