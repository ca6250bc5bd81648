// The four brush property sliders with their labels that the brushes and eraser bars share: radius,
// opacity, pressure and hardness, tagged with the setting each sends.
#ifndef QUELLANE_EDITOR_BRUSHSLIDERS_H
#define QUELLANE_EDITOR_BRUSHSLIDERS_H

#include <string>

#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCObject.h"

class BrushDelegate;
namespace stage2d {
class CCLabelTTF;
class CCNode;
namespace extension {
class CCControlSlider;
}
}  // namespace stage2d

class BrushSliders {
public:
    // Makes the labels and sliders once, as children of parent, each slider sending value-changed to action.
    void build(stage2d::CCNode* parent, stage2d::CCObject* target, stage2d::SEL_CCControlHandler action,
               int priority);
    // Places them left to right from x, each edge 10 after the previous one, centred on y.
    void layout(float x, float y);

    // By setting: 3 radius, 0 opacity, 5 pressure, 4 hardness; null for any other.
    stage2d::CCLabelTTF* label(int setting) const;
    stage2d::extension::CCControlSlider* slider(int setting) const;

    // Shows the slider's new value in its label, passes it to the delegate and to the brush's record.
    void valueChanged(stage2d::CCObject* sender, BrushDelegate* delegate, const std::string* brush);
    // Sets the sliders to the brush's record, in the order radius, opacity, pressure, hardness (each slider
    // then reports its value as if moved); nothing when the brush has no record.
    void setFromRecord(const std::string* brush);

private:
    static int index(int setting);
    stage2d::CCLabelTTF* labels_[4] = {};  // children of the bar, radius first
    stage2d::extension::CCControlSlider* sliders_[4] = {};
};

#endif
