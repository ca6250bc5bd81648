#ifndef QUELLANE_ENGINE_FOUNDATION_CCGEOMETRY_H
#define QUELLANE_ENGINE_FOUNDATION_CCGEOMETRY_H

namespace stage2d {

// Float geometry of the engine, in points; plain values copied freely.
class CCPoint {
public:
    float x;
    float y;

    constexpr CCPoint() : x(0), y(0) {}
    constexpr CCPoint(float x_, float y_) : x(x_), y(y_) {}

    void setPoint(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    // Equal within FLT_EPSILON in each coordinate.
    bool equals(const CCPoint& target) const;
};

class CCSize {
public:
    float width;
    float height;

    constexpr CCSize() : width(0), height(0) {}
    constexpr CCSize(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }
    bool equals(const CCSize& target) const;
};

class CCRect {
public:
    CCPoint origin;
    CCSize size;

    constexpr CCRect() {}
    constexpr CCRect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}

    void setRect(float x, float y, float width, float height)
    {
        origin.setPoint(x, y);
        size.setSize(width, height);
    }
    bool equals(const CCRect& rect) const;

    float getMinX() const;
    float getMidX() const;
    float getMaxX() const;
    float getMinY() const;
    float getMidY() const;
    float getMaxY() const;
    // Edges are inside; negative sizes are not normalised.
    bool containsPoint(const CCPoint& point) const;
    // Rectangles that share only an edge intersect.
    bool intersectsRect(const CCRect& rect) const;
};

extern const CCPoint CCPointZero;
extern const CCSize CCSizeZero;
extern const CCRect CCRectZero;

inline CCPoint CCPointMake(float x, float y) { return CCPoint(x, y); }
inline CCSize CCSizeMake(float width, float height) { return CCSize(width, height); }
inline CCRect CCRectMake(float x, float y, float width, float height) { return CCRect(x, y, width, height); }
inline CCPoint ccp(float x, float y) { return CCPoint(x, y); }

// Text forms found in property lists: "{x,y}", "{w,h}" and "{{x,y},{w,h}}". Malformed or null text gives the
// zero value.
CCPoint CCPointFromString(const char* pszContent);
CCSize CCSizeFromString(const char* pszContent);
CCRect CCRectFromString(const char* pszContent);

}  // namespace stage2d

#endif
