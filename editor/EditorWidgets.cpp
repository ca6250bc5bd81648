/*
 * Stateless helpers for building widgets, reading and writing name lists, and converting values.
 * The button makers all go through imageButton, which loads the image, connects the action and
 * sets the touch priority; the others adjust its result or replace it. Functions that create a
 * widget return null when it cannot be made, so callers check before adding it.
 */
#include "editor/EditorWidgets.h"

#include <fstream>
#include <sstream>

#include "engine/foundation/CCBool.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/gui/CCControlButton.h"
#include "engine/gui/CCControlSlider.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/render/CCSprite.h"
#include "kits/fileio/AtomicWrite.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace editorwidgets {

CCControlButton* imageButton(const char* image, CCObject* target, SEL_CCControlHandler action, unsigned int events,
                             int priority) {
    CCScale9Sprite* sprite = CCScale9Sprite::create(image);
    if (!sprite) return nullptr;
    CCControlButton* button = CCControlButton::create(sprite);
    if (!button) return nullptr;
    // Without both a target and an action the button is still made, but with nothing connected.
    if (target && action) button->addTargetWithActionForControlEvents(target, action, events);
    button->setTouchPriority(priority);
    return button;
}

CCControlButton* plainImageButton(const char* image, CCObject* target, SEL_CCControlHandler action,
                                  unsigned int events, int priority) {
    CCControlButton* button = imageButton(image, target, action, events, priority);
    if (!button) return nullptr;
    // Adjustment is turned off so that the background keeps the preferred size set from the image
    // below.
    button->setAdjustBackgroundImage(false);
    if (CCScale9Sprite* bg = button->getBackgroundSprite()) button->setPreferredSize(bg->getOriginalSize());
    return button;
}

CCControlButton* brushButton(const std::string& name, CCObject* target, SEL_CCControlHandler action,
                             unsigned int events, int priority) {
    CCControlButton* button = imageButton((name + "_prev.png").c_str(), target, action, events, priority);
    // The fallback gets the same target, action and priority, so it behaves like any other brush
    // button.
    return button ? button : imageButton("cipanel_content.png", target, action, events, priority);
}

void setHighlightedImage(CCControlButton* button, const char* image) {
    if (!button) return;
    if (CCScale9Sprite* sprite = CCScale9Sprite::create(image))
        button->setBackgroundSpriteForState(sprite, CCControlStateHighlighted);
}

CCLabelTTF* label(const char* text, const char* font, float size, float anchorX) {
    CCLabelTTF* l = CCLabelTTF::create(text, font, size);
    if (!l) return nullptr;
    l->setColor(ccBLACK);
    l->setAnchorPoint(CCPoint(anchorX, 0.5f));
    return l;
}

void tint(CCControlButton* button, const ccColor3B& colour) {
    if (button && button->getBackgroundSprite()) button->getBackgroundSprite()->setColor(colour);
}

ccColor3B backgroundTint(CCControlButton* button) {
    // White is the untinted colour, so a missing button or background reads as not tinted.
    if (!button || !button->getBackgroundSprite()) return ccWHITE;
    return button->getBackgroundSprite()->getColor();
}

CCControlSlider* propertySlider() {
    return CCControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png", "property_sliderThumb.png");
}

CCSprite* longTrack() {
    CCSprite* s = CCSprite::create("property_sliderTrack.png");
    if (!s) return nullptr;
    const CCSize size = s->getContentSize();
    s->setScaleX(1.5f);
    // For a 100-point image the content size becomes 150, so code that reads it for layout sees
    // the longer length.
    s->setContentSize(CCSize(size.width * 1.5f, size.height));
    return s;
}

// Reading splits at any white space, so a name with a space in it comes back as two. Names passed
// to writeNameList must be free of white space to survive the round trip.
std::vector<std::string> readNameList(const char* path) {
    std::vector<std::string> names;
    // A null or empty path gives an empty list without opening a file.
    if (!path || !*path) return names;
    std::ifstream in(path);
    std::string name;
    while (in >> name) names.push_back(name);
    return names;
}

bool writeNameList(const std::string& path, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += n + "\n";
    std::string error;
    if (fileio::writeFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &error))
        return true;
    CCLog("cannot write %s: %s", path.c_str(), error.c_str());
    return false;
}

bool dictInt(CCDictionary* dict, const char* key, int* out) {
    if (!dict) return false;
    CCObject* o = dict->objectForKey(std::string(key));
    // A missing key gives null, which fails each cast in turn and ends at the false below.
    if (auto* i = dynamic_cast<CCInteger*>(o)) {
        *out = i->getValue();
        return true;
    }
    if (auto* b = dynamic_cast<CCBool*>(o)) {
        *out = b->getValue() ? 1 : 0;
        return true;
    }
    // The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto* f = dynamic_cast<CCFloat*>(o)) {
        *out = static_cast<int>(f->getValue());
        return true;
    }
    return false;
}

bool dictFloat(CCDictionary* dict, const char* key, float* out) {
    if (!dict) return false;
    CCObject* o = dict->objectForKey(std::string(key));
    if (auto* f = dynamic_cast<CCFloat*>(o)) {
        *out = f->getValue();
        return true;
    }
    // Integers are widened, but unlike dictInt this does not accept a boolean entry.
    if (auto* i = dynamic_cast<CCInteger*>(o)) {
        *out = static_cast<float>(i->getValue());
        return true;
    }
    return false;
}

// Each component is masked to its low byte, so 300 becomes 44 instead of spilling into its
// neighbour. Red 1, green 2, blue 3, alpha 255 give 0xff030201. The casts to unsigned come before
// the shifts, as an alpha above 127 shifted by 24 would not fit a signed int.
unsigned int packColour(int red, int green, int blue, int alpha) {
    return (static_cast<unsigned int>(red) & 0xff) | (static_cast<unsigned int>(green) & 0xff) << 8 |
           (static_cast<unsigned int>(blue) & 0xff) << 16 | (static_cast<unsigned int>(alpha) & 0xff) << 24;
}

std::string shortNumber(float value) {
    std::ostringstream out;
    out << static_cast<double>(value);
    // Cuts characters and does not round: 12.375 gives "12.3" and 100.5 gives "100.". A minus sign
    // takes one of the four places.
    return out.str().substr(0, 4);
}

}  // namespace editorwidgets
