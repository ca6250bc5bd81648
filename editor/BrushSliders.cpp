/*
 * Ties four sliders and their labels to one table of settings, whose row order also matches the
 * four values of a brush record. The array position found from a setting's tag selects label,
 * slider and text prefix alike. A moved slider's value goes to its label, then to the delegate,
 * then to the brush's stored record; loading a record sets the sliders, which then report back
 * along that same path.
 */
#include "editor/BrushSliders.h"

#include "editor/BrushConfig.h"
#include "editor/BrushDelegate.h"
#include "editor/EditorWidgets.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/render/CCLabelTTF.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
struct Setting {
    int tag;
    float minimum, maximum;
    const char* prefix;
    const char* placeholder;
};
// In bar order: radius, opacity, pressure, hardness.
const Setting kSettings[4] = {
    {3, -2, 5, "Radius:", "Radius:xxxx"},
    {0, 0, 2, "Opaque:", "Opaque:xxxx"},
    {5, 0, 1, "Pressure:", "Pressure:xxxx"},
    {4, 0, 1, "Hardness:", "Hardness:xxxx"},
};
}  // namespace

int BrushSliders::index(int setting) {
    for (int i = 0; i < 4; ++i)
        if (kSettings[i].tag == setting) return i;
    return -1;
}

void BrushSliders::build(CCNode* parent, CCObject* target, SEL_CCControlHandler action, int priority) {
    for (int i = 0; i < 4; ++i) {
        // A repeated call adds nothing for a pair of which either part exists.
        if (labels_[i] || sliders_[i]) continue;
        if ((labels_[i] = editorwidgets::label(kSettings[i].placeholder, "Arial", 12, 0))) parent->addChild(labels_[i]);
        if ((sliders_[i] = editorwidgets::propertySlider())) {
            sliders_[i]->setMinimumValue(kSettings[i].minimum);
            sliders_[i]->setMaximumValue(kSettings[i].maximum);
            // Zero lies within all four ranges, and it is set before the action is attached, so
            // this first value is not sent to target.
            sliders_[i]->setValue(0);
            sliders_[i]->setTag(kSettings[i].tag);
            sliders_[i]->addTargetWithActionForControlEvents(target, action, CCControlEventValueChanged);
            sliders_[i]->setTouchPriority(priority);
            parent->addChild(sliders_[i], 1);
        }
    }
}

// From x = 100, a label 50 wide goes to 110 and ends at 160; a slider 80 wide then has its centre
// at 210 and ends at 250. A null label or slider takes no room.
void BrushSliders::layout(float x, float y) {
    for (int i = 0; i < 4; ++i) {
        if (labels_[i]) {
            labels_[i]->setPosition(CCPoint(x + 10, y));
            x += 10 + labels_[i]->getContentSize().width;
        }
        if (sliders_[i]) {
            const float w = sliders_[i]->getContentSize().width;
            sliders_[i]->setPosition(CCPoint(x + 10 + w / 2, y));
            x += 10 + w;
        }
    }
}

CCLabelTTF* BrushSliders::label(int setting) const {
    const int i = index(setting);
    return i < 0 ? nullptr : labels_[i];
}

CCControlSlider* BrushSliders::slider(int setting) const {
    const int i = index(setting);
    return i < 0 ? nullptr : sliders_[i];
}

void BrushSliders::valueChanged(CCObject* sender, BrushDelegate* delegate, const std::string* brush) {
    auto* s = dynamic_cast<CCControlSlider*>(sender);
    if (!s) return;
    const int setting = s->getTag(), i = index(setting);
    if (i < 0) return;
    const float value = s->getValue();
    if (labels_[i]) labels_[i]->setString((kSettings[i].prefix + editorwidgets::shortNumber(value)).c_str());
    if (delegate) delegate->setBrushProperty(setting, value);
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    // Moving a slider updates an existing record but does not create one.
    if (brush && config->doesHaveRecord(brush->c_str())) config->modifyBrushParam(brush->c_str(), setting, value);
}

void BrushSliders::setFromRecord(const std::string* brush) {
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    if (!brush || !config->doesHaveRecord(brush->c_str())) return;
    float values[4] = {0, 0, 0, 0};
    config->readBrushParam(brush->c_str(), &values[0], &values[1], &values[2], &values[3]);
    for (int i = 0; i < 4; ++i)
        if (sliders_[i]) sliders_[i]->setValue(values[i]);
}
