// Interval actions that drive one property of their target: rotation, position (straight, jumping, along a
// cubic Bezier curve), skew, scale, visibility, opacity and colour. "To" actions aim at an absolute value,
// "By" actions add an amount; the moving ones carry along displacements that something else makes meanwhile.
// Run on no target they do nothing; the fade and tint actions leave a node without colour alone.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONPROPERTY_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONPROPERTY_H

#include "engine/actions/CCActionInterval.h"
#include "engine/render/ccTypes.h"

namespace stage2d {

class CCRotateTo : public CCActionInterval {
public:
    static CCRotateTo* create(float d, float angle);
    static CCRotateTo* create(float d, float angleX, float angleY);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, float angle);
    virtual bool initWithDuration(float d, float angleX, float angleY);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    float m_fDstAngleX = 0, m_fStartAngleX = 0, m_fDiffAngleX = 0;
    float m_fDstAngleY = 0, m_fStartAngleY = 0, m_fDiffAngleY = 0;
};

class CCRotateBy : public CCActionInterval {
public:
    static CCRotateBy* create(float d, float angle);
    static CCRotateBy* create(float d, float angleX, float angleY);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, float angleX, float angleY);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    float m_fAngleX = 0, m_fStartAngleX = 0, m_fAngleY = 0, m_fStartAngleY = 0;
};

class CCMoveBy : public CCActionInterval {
public:
    static CCMoveBy* create(float d, const CCPoint& delta);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, const CCPoint& delta);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    // For a move-to, the move back over the distance of its last start.
    CCFiniteTimeAction* reverse() override;

protected:
    CCPoint m_positionDelta;
    CCPoint m_startPosition;
    CCPoint m_previousPosition;
};

class CCMoveTo : public CCMoveBy {
public:
    static CCMoveTo* create(float d, const CCPoint& position);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, const CCPoint& position);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    CCPoint m_endPosition;
};

// Skew X turns the shorter way within half a turn; skew Y within a whole turn.
class CCSkewTo : public CCActionInterval {
public:
    static CCSkewTo* create(float d, float sx, float sy);
    using CCActionInterval::initWithDuration;
    virtual bool initWithDuration(float d, float sx, float sy);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    float m_fSkewX = 0, m_fSkewY = 0;
    float m_fStartSkewX = 0, m_fStartSkewY = 0;
    float m_fEndSkewX = 0, m_fEndSkewY = 0;
    float m_fDeltaX = 0, m_fDeltaY = 0;
};

class CCSkewBy : public CCSkewTo {
public:
    static CCSkewBy* create(float d, float deltaSkewX, float deltaSkewY);
    bool initWithDuration(float d, float deltaSkewX, float deltaSkewY) override;

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCFiniteTimeAction* reverse() override;
};

// Jumps the target along parabolas of a height; the jumps share the duration evenly.
class CCJumpBy : public CCActionInterval {
public:
    static CCJumpBy* create(float d, const CCPoint& position, float height, unsigned int jumps);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, const CCPoint& position, float height, unsigned int jumps);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    CCPoint m_startPosition;
    CCPoint m_delta;
    float m_height = 0;
    unsigned int m_nJumps = 0;
    CCPoint m_previousPos;
};

class CCJumpTo : public CCJumpBy {
public:
    static CCJumpTo* create(float d, const CCPoint& position, float height, int jumps);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, const CCPoint& position, float height, int jumps);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    CCPoint m_destination;
};

struct _ccBezierConfig {
    CCPoint endPosition;
    CCPoint controlPoint_1;
    CCPoint controlPoint_2;
};
typedef _ccBezierConfig ccBezierConfig;

// One coordinate of a cubic Bezier curve with control values a, b, c, d at t.
float bezierat(float a, float b, float c, float d, float t);

class CCBezierBy : public CCActionInterval {
public:
    static CCBezierBy* create(float d, const _ccBezierConfig& c);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, const _ccBezierConfig& c);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    _ccBezierConfig m_sConfig;
    CCPoint m_startPosition;
    CCPoint m_previousPosition;
};

class CCBezierTo : public CCBezierBy {
public:
    static CCBezierTo* create(float d, const _ccBezierConfig& c);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, const _ccBezierConfig& c);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    _ccBezierConfig m_sToConfig;
};

class CCScaleTo : public CCActionInterval {
public:
    static CCScaleTo* create(float d, float s);
    static CCScaleTo* create(float d, float sx, float sy);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, float s);
    bool initWithDuration(float d, float sx, float sy);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    float m_fStartScaleX = 0, m_fStartScaleY = 0;
    float m_fEndScaleX = 0, m_fEndScaleY = 0;
    float m_fDeltaX = 0, m_fDeltaY = 0;
};

class CCScaleBy : public CCScaleTo {
public:
    static CCScaleBy* create(float d, float s);
    static CCScaleBy* create(float d, float sx, float sy);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    // Null when a factor is 0: nothing scales a node back from 0.
    CCFiniteTimeAction* reverse() override;
};

// Blinks the target; stopping, early or at the end, puts back the visibility it had at the start.
// With no blinks the visibility is left alone.
class CCBlink : public CCActionInterval {
public:
    static CCBlink* create(float d, unsigned int blinks);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, unsigned int blinks);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    void stop() override;
    CCFiniteTimeAction* reverse() override;

protected:
    unsigned int m_nTimes = 0;
    bool m_bOriginalState = false;
};

class CCFadeIn : public CCActionInterval {
public:
    static CCFadeIn* create(float d);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCFadeOut : public CCActionInterval {
public:
    static CCFadeOut* create(float d);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCFadeTo : public CCActionInterval {
public:
    static CCFadeTo* create(float d, unsigned char opacity);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, unsigned char opacity);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    unsigned char m_toOpacity = 0;
    unsigned char m_fromOpacity = 0;
};

class CCTintTo : public CCActionInterval {
public:
    static CCTintTo* create(float d, unsigned char r, unsigned char g, unsigned char b);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, unsigned char r, unsigned char g, unsigned char b);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    _ccColor3B m_to = {0, 0, 0};
    _ccColor3B m_from = {0, 0, 0};
};

// Components wrap at 8 bits, as the colour record holds them.
class CCTintBy : public CCActionInterval {
public:
    static CCTintBy* create(float d, short deltaRed, short deltaGreen, short deltaBlue);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float d, short deltaRed, short deltaGreen, short deltaBlue);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    short m_deltaR = 0, m_deltaG = 0, m_deltaB = 0;
    short m_fromR = 0, m_fromG = 0, m_fromB = 0;
};

}  // namespace stage2d

#endif
