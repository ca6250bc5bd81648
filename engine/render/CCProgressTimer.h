// Shows part of a sprite's image by a percentage: a pie slice swept around a midpoint (radial) or a rectangle
// growing from a midpoint along one or both axes (bar). The sprite is the image source, not a child.
#ifndef QUELLANE_ENGINE_RENDER_CCPROGRESSTIMER_H
#define QUELLANE_ENGINE_RENDER_CCPROGRESSTIMER_H

#include "engine/render/ccTypes.h"
#include "engine/scene/CCNodeRGBA.h"

namespace stage2d {

class CCSprite;

enum CCProgressTimerType {
    kCCProgressTimerTypeRadial = 0,
    kCCProgressTimerTypeBar = 1,
};

class CCProgressTimer : public CCNodeRGBA {
public:
    static CCProgressTimer* create(CCSprite* sprite);

    ~CCProgressTimer() override;
    bool initWithSprite(CCSprite* sprite);

    CCProgressTimerType getType() const { return m_eType; }
    void setType(CCProgressTimerType type);
    float getPercentage() const { return m_fPercentage; }
    // Clamped to 0..100; rebuilds the vertices when the value changes.
    void setPercentage(float percentage);
    CCSprite* getSprite() const { return m_pSprite; }
    void setSprite(CCSprite* sprite);
    bool isReverseDirection() const { return m_bReverseDirection; }
    void setReverseProgress(bool reverse);
    virtual CCPoint getMidpoint() { return m_tMidpoint; }
    virtual void setMidpoint(CCPoint midpoint);
    virtual CCPoint getBarChangeRate() { return m_tBarChangeRate; }
    virtual void setBarChangeRate(CCPoint rate);

    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }
    void draw() override;

    int getVertexDataCount() const { return m_nVertexDataCount; }
    const ccV2F_C4B_T2F* getVertexData() const { return m_pVertexData; }

protected:
    void updateProgress();
    void updateRadial();
    void updateBar();
    void updateColor();
    void freeVertexData();
    // False when the vertex array cannot be had: the timer then draws nothing.
    bool allocateVertexData(int count);
    ccTex2F textureCoordFromAlphaPoint(CCPoint alpha);
    ccVertex2F vertexFromAlphaPoint(CCPoint alpha);
    CCPoint boundaryTexCoord(char index);
    void setVertex(int index, CCPoint alpha);

    CCProgressTimerType m_eType = kCCProgressTimerTypeRadial;
    float m_fPercentage = 0;
    CCSprite* m_pSprite = nullptr;
    int m_nVertexDataCount = 0;
    ccV2F_C4B_T2F* m_pVertexData = nullptr;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection = false;
};

}  // namespace stage2d

#endif
