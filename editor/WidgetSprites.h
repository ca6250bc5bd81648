// Sprites of the widgets' images laid out as the widgets need them.
#ifndef QUELLANE_EDITOR_WIDGETSPRITES_H
#define QUELLANE_EDITOR_WIDGETSPRITES_H

#include "engine/foundation/CCGeometry.h"

namespace stage2d {
class CCNode;
class CCSprite;
namespace extension {
class CCScale9Sprite;
}
}  // namespace stage2d

// A nine-slice sprite of the whole image with the caps given as distances from the image's edges (the caps
// depend on the image's size, so it is read first), anchored at its centre at `centre` with the preferred
// size; null when the image cannot be read.
stage2d::extension::CCScale9Sprite* nineSliceSprite(const char* file, float left, float bottom, float right,
                                                    float top, stage2d::CCSize preferred, stage2d::CCPoint centre);

// A sprite of the image scaled to the size and centred in it; null when the image cannot be read.
stage2d::CCSprite* stretchedSprite(const char* file, stage2d::CCSize size);
// Replaces the parent's sprite `current` (a child, or null) by a stretched sprite of the image over the
// parent's content size.
void replaceStretchedSprite(stage2d::CCNode* parent, stage2d::CCSprite*& current, const char* file);

#endif
