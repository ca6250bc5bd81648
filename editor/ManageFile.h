#pragma once
// Where the editor's files live: the user's folders, the bundle's resources and the clock used for
// time-named files, as plain UTF-8 strings and numbers. None of these keeps state.

#include <string>

namespace ManageFile {

// The favourite-brush list "favouritebrushconfig.txt" in the Documents folder. When it is missing there the
// bundle's copy is put in its place first (a failed copy is ignored: readers take a missing file as empty).
std::string configFavouriteBrushFile();
// The Documents folder, without a trailing "/".
std::string getDocumentPath();
// The Caches folder (where the working copy of the document lives), without a trailing "/".
std::string getCachesPath();
// The user's temporary folder, with a trailing "/".
std::string getTempPath();
// Seconds since 1 January 1970, with the fraction.
double getTimeSince1970();
// The bundle resource name.type (type may be empty or null), or "" when there is none.
std::string getPathForResource(const char* name, const char* type);

}  // namespace ManageFile
