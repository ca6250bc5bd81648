// The switch's visible strip: the on and off sprites (and labels) rendered side by side into a texture at
// the slider offset, drawn through the mask's alpha; the thumb is a child drawn over it.
#ifndef QUELLANE_ENGINE_GUI_CCCONTROLSWITCHSPRITE_H
#define QUELLANE_ENGINE_GUI_CCCONTROLSWITCHSPRITE_H

#include <epoxy/gl.h>

#include "engine/actions/CCActionTween.h"
#include "engine/render/CCSprite.h"

namespace stage2d {

class CCLabelTTF;
class CCTexture2D;

namespace extension {

class CCControlSwitchSprite : public CCSprite, public CCActionTweenDelegate {
public:
    CCControlSwitchSprite();
    ~CCControlSwitchSprite() override;

    // False when a required sprite is missing or the mask's texture cannot be shown.
    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);
    void draw() override;
    // Places the sprites at the slider offset and renders the strip afresh.
    void needsLayout();
    // Held between the off and the on position.
    void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() const { return m_fSliderXPosition; }
    // The tween's steps, whatever its key.
    void updateTweenAction(float value, const char* key) override;


    virtual float getOnPosition() const { return m_fOnPosition; }
    virtual void setOnPosition(float position) { m_fOnPosition = position; }
    virtual float getOffPosition() const { return m_fOffPosition; }
    virtual void setOffPosition(float position) { m_fOffPosition = position; }
    virtual CCTexture2D* getMaskTexture() const { return m_pMaskTexture; }
    virtual void setMaskTexture(CCTexture2D* texture);
    virtual GLuint getTextureLocation() const { return m_uTextureLocation; }
    virtual void setTextureLocation(GLuint location) { m_uTextureLocation = location; }
    virtual GLuint getMaskLocation() const { return m_uMaskLocation; }
    virtual void setMaskLocation(GLuint location) { m_uMaskLocation = location; }
    virtual CCSprite* getOnSprite() const { return m_pOnSprite; }
    virtual void setOnSprite(CCSprite* sprite);
    virtual CCSprite* getOffSprite() const { return m_pOffSprite; }
    virtual void setOffSprite(CCSprite* sprite);
    virtual CCSprite* getThumbSprite() const { return m_ThumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCLabelTTF* getOnLabel() const { return m_pOnLabel; }
    virtual void setOnLabel(CCLabelTTF* label);
    virtual CCLabelTTF* getOffLabel() const { return m_pOffLabel; }
    virtual void setOffLabel(CCLabelTTF* label);

protected:
    float m_fSliderXPosition = 0.0f;
    float m_fOnPosition = 0.0f;
    float m_fOffPosition = 0.0f;
    CCTexture2D* m_pMaskTexture = nullptr;
    GLuint m_uTextureLocation = 0;
    GLuint m_uMaskLocation = 0;
    CCSprite* m_pOnSprite = nullptr;
    CCSprite* m_pOffSprite = nullptr;
    CCSprite* m_ThumbSprite = nullptr;
    CCLabelTTF* m_pOnLabel = nullptr;
    CCLabelTTF* m_pOffLabel = nullptr;
};

}  // namespace extension
}  // namespace stage2d

#endif
