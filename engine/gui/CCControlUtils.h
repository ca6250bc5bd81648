// Helpers shared by the controls and the widget set: RGB/HSV conversion, the union of two rectangles, and a
// sprite from the frame cache placed on a node.
#ifndef QUELLANE_ENGINE_GUI_CCCONTROLUTILS_H
#define QUELLANE_ENGINE_GUI_CCCONTROLUTILS_H

#include "engine/foundation/CCGeometry.h"

namespace stage2d {
class CCNode;
class CCSprite;
}  // namespace stage2d

namespace stage2d {
namespace extension {

// Channels 0 to 1.
struct RGBA {
    double r, g, b, a;
};

// Hue in degrees (0 up to 360, -1 when undefined), saturation and value 0 to 1.
struct HSV {
    double h, s, v;
};

class CCControlUtils {
public:
    // A grey above black has no hue: its h is not a number.
    static HSV HSVfromRGB(RGBA value);
    // Alpha is always 1. Without saturation the colour is the grey of v, whatever the hue.
    static RGBA RGBfromHSV(HSV value);
    static CCRect CCRectUnion(const CCRect& src1, const CCRect& src2);
    // Null when the shared frame cache has no frame of that name.
    static CCSprite* addSpriteToTargetWithPosAndAnchor(const char* spriteFrameName, CCNode* target, CCPoint pos,
                                                       CCPoint anchor);
};

}  // namespace extension
}  // namespace stage2d

#endif
