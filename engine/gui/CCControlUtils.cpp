#include "engine/gui/CCControlUtils.h"

#include <algorithm>
#include <cmath>

#include "engine/render/CCSprite.h"

namespace stage2d {
namespace extension {

HSV CCControlUtils::HSVfromRGB(RGBA value) {
    HSV out;
    const double min = std::min({value.r, value.g, value.b});
    const double max = std::max({value.r, value.g, value.b});
    out.v = max;
    if (!(max > 0.0)) {
        out.s = 0.0;
        out.h = -1.0;
        return out;
    }
    const double delta = max - min;
    out.s = delta / max;
    if (value.r >= max) {
        out.h = (value.g - value.b) / delta;
    } else if (value.g >= max) {
        out.h = 2.0 + (value.b - value.r) / delta;
    } else {
        out.h = 4.0 + (value.r - value.g) / delta;
    }
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RGBA CCControlUtils::RGBfromHSV(HSV value) {
    RGBA out{0.0, 0.0, 0.0, 1.0};
    // Without saturation every hue (a real one, -1 or not a number) is the same grey.
    if (!(value.s > 0.0)) {
        out.r = out.g = out.b = value.v;
        return out;
    }
    // A hue that is not a number reads as 0 instead of reaching the integer conversion.
    double hh = value.h >= 360.0 || std::isnan(value.h) ? 0.0 : value.h / 60.0;
    // Truncated as the sectors are counted; a hue far below 0 is bounded first so the conversion stays defined
    // (any negative sector takes the last case anyway).
    const long i = static_cast<long>(std::max(hh, -7.0));
    const double ff = hh - static_cast<double>(i);
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - value.s * ff);
    const double t = value.v * (1.0 - value.s * (1.0 - ff));
    switch (i) {
        case 0: out.r = value.v; out.g = t; out.b = p; break;
        case 1: out.r = q; out.g = value.v; out.b = p; break;
        case 2: out.r = p; out.g = value.v; out.b = t; break;
        case 3: out.r = p; out.g = q; out.b = value.v; break;
        case 4: out.r = t; out.g = p; out.b = value.v; break;
        default: out.r = value.v; out.g = p; out.b = q; break;
    }
    return out;
}

CCRect CCControlUtils::CCRectUnion(const CCRect& src1, const CCRect& src2) {
    const float x1 = std::min(src1.getMinX(), src2.getMinX());
    const float y1 = std::min(src1.getMinY(), src2.getMinY());
    const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return CCRect(x1, y1, x2 - x1, y2 - y1);
}

CCSprite* CCControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteFrameName, CCNode* target, CCPoint pos,
                                                             CCPoint anchor) {
    CCSprite* sprite = CCSprite::createWithSpriteFrameName(spriteFrameName);
    if (!sprite) return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    if (target) target->addChild(sprite);
    return sprite;
}

}  // namespace extension
}  // namespace stage2d
