// Typed reads from property-list trees, which are outside input: an entry of the wrong kind reads as missing.
#ifndef QUELLANE_ENGINE_RENDER_PLISTVALUES_H
#define QUELLANE_ENGINE_RENDER_PLISTVALUES_H

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCString.h"

namespace stage2d {
namespace plist {

inline CCDictionary* dictionaryFor(CCDictionary* dictionary, const char* key) {
    return dictionary != nullptr ? dynamic_cast<CCDictionary*>(dictionary->objectForKey(key)) : nullptr;
}

inline CCArray* arrayFor(CCDictionary* dictionary, const char* key) {
    return dictionary != nullptr ? dynamic_cast<CCArray*>(dictionary->objectForKey(key)) : nullptr;
}

inline CCString* stringFor(CCDictionary* dictionary, const char* key) {
    return dictionary != nullptr ? dynamic_cast<CCString*>(dictionary->objectForKey(key)) : nullptr;
}

// The text of a string entry; "" when missing or not a string, which reads as 0, false or the zero geometry.
inline const char* textFor(CCDictionary* dictionary, const char* key) {
    CCString* value = stringFor(dictionary, key);
    return value != nullptr ? value->getCString() : "";
}

inline int intFor(CCDictionary* dictionary, const char* key) { return CCString(textFor(dictionary, key)).intValue(); }
inline float floatFor(CCDictionary* dictionary, const char* key) {
    return CCString(textFor(dictionary, key)).floatValue();
}
inline bool boolFor(CCDictionary* dictionary, const char* key) {
    return CCString(textFor(dictionary, key)).boolValue();
}

}  // namespace plist
}  // namespace stage2d

#endif
