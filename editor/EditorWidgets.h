// Small pieces the editor's panels and bars share: image buttons on a whole-image nine-slice, labels,
// background tints, and the name-list files (brush and background names) read and written.
#ifndef QUELLANE_EDITOR_EDITORWIDGETS_H
#define QUELLANE_EDITOR_EDITORWIDGETS_H

#include <string>
#include <vector>

#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCObject.h"
#include "engine/render/ccTypes.h"

namespace stage2d {
class CCLabelTTF;
class CCDictionary;
class CCSprite;
namespace extension {
class CCControlButton;
class CCControlSlider;
}  // namespace extension
}  // namespace stage2d

namespace editorwidgets {

// A button on the whole image as nine-slice (rectangle and cap insets), its action on the given events, at
// the given touch priority. Null when the image is missing.
stage2d::extension::CCControlButton* imageButton(const char* image, stage2d::CCObject* target,
                                                 stage2d::SEL_CCControlHandler action, unsigned int events,
                                                 int priority);
// The same, with the image's own size as preferred size and the background not adjusted to a title.
stage2d::extension::CCControlButton* plainImageButton(const char* image, stage2d::CCObject* target,
                                                      stage2d::SEL_CCControlHandler action, unsigned int events,
                                                      int priority);
// A brush's button on its preview image (name + "_prev.png"); a brush without one gets a plain white button, so
// every listed brush keeps its place.
stage2d::extension::CCControlButton* brushButton(const std::string& name, stage2d::CCObject* target,
                                                 stage2d::SEL_CCControlHandler action, unsigned int events,
                                                 int priority);
// Sets the highlighted-state background to the whole image (nothing when it is missing).
void setHighlightedImage(stage2d::extension::CCControlButton* button, const char* image);
// A black label anchored at (anchorX, 0.5).
stage2d::CCLabelTTF* label(const char* text, const char* font, float size, float anchorX);
// Tints the button's background sprite (nothing for a null button).
void tint(stage2d::extension::CCControlButton* button, const stage2d::ccColor3B& colour);
stage2d::ccColor3B backgroundTint(stage2d::extension::CCControlButton* button);

// A slider of the property bars: track and progress "property_sliderTrack.png", thumb
// "property_sliderThumb.png".
stage2d::extension::CCControlSlider* propertySlider();
// The slider track stretched to half as long again (for the longer sliders of some bars).
stage2d::CCSprite* longTrack();

// The white-space-separated names of a name-list file in file order; empty when it cannot be read.
std::vector<std::string> readNameList(const char* path);
// Writes the names one a line through a temporary file beside path renamed over it, so a failed write keeps
// the old file; the failure is logged and reported as false.
bool writeNameList(const std::string& path, const std::vector<std::string>& names);

// Integer and float entries of a notification dictionary; false (out untouched) when the key is missing or
// holds something else.
bool dictInt(stage2d::CCDictionary* dict, const char* key, int* out);
bool dictFloat(stage2d::CCDictionary* dict, const char* key, float* out);

// Red in the lowest byte, then green, blue and alpha.
unsigned int packColour(int red, int green, int blue, int alpha);

// The first four characters of the value as the default stream prints a double (six significant digits).
std::string shortNumber(float value);

}  // namespace editorwidgets

#endif
