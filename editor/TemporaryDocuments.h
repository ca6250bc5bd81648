// Names for the scratch documents of the replay and the brush preview: the time in seconds since 1970 in the
// user's temporary folder, as "<folder>/<seconds>.qvdb".
#ifndef QUELLANE_EDITOR_TEMPORARYDOCUMENTS_H
#define QUELLANE_EDITOR_TEMPORARYDOCUMENTS_H

#include <string>

// A name no other file has and this run never handed out: two calls within one tick of the clock (the name
// keeps six decimals) get names a microsecond apart. Main thread.
std::string newTemporaryDocumentPath();

// Removes a scratch document its owner is done with, with a journal a crash may have left beside it; an
// empty path or a missing file is no error.
void removeTemporaryDocument(const std::string& path);

#endif
