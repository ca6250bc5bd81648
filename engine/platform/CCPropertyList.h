#pragma once
// XML property lists read into engine containers. Every leaf arrives as a CCString: numbers as their text,
// booleans as "1" or "0"; dates and data are skipped.

#include <string>

namespace stage2d {

class CCDictionary;
class CCArray;

// A new dictionary (reference count 1, owned by the caller) when the file's top-level object is a
// dictionary; null when the file cannot be read or parsed, or holds something else.
CCDictionary* readPropertyListDictionary(const std::string& path);
// The same for a top-level array.
CCArray* readPropertyListArray(const std::string& path);

}  // namespace stage2d
