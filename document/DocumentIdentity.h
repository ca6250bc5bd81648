#pragma once
// Who a document is and which of its states is on disk: the identity made with it and copied with it, and
// SQLite's file change counter. A recovery file and the working copy's record name a document by both.

#include "document/DocumentInterface.h"

class CDatabase;

// The open document's identity (32 hex digits, made with the document and copied with it) into identity; 0, or
// -1 when it has none (an older document opened for reading, or one whose identity could not be written yet).
int DWD_GetDocumentIdentity(DWD_HANDLE h, char* identity, int capacity);
// SQLite's file change counter of the open document: it moves with every write, so equal numbers mean the
// same content. -1 when it cannot be read.
long long DWD_GetChangeCounter(DWD_HANDLE h);
// How much of the open document's content its writes have changed so far in this opening (not the state shown:
// where undo stands): equal numbers, with the same event shown, mean the same document. -1 when not open.
long long DWD_GetContentChanges(DWD_HANDLE h);
// The same for a document file this process does not hold open (reading it beside an open connection would
// drop that connection's locks). 0 for an empty file, -1 when it cannot be read.
long long DWD_ReadChangeCounter(const char* path);

namespace dwd {
// The database behind a document handle; null for none.
CDatabase* DatabaseOf(DWD_HANDLE h);
// The change counter from the four bytes of the file header that hold it (offset 24, big-endian).
long long ChangeCounterFromHeader(const unsigned char bytes[4]);
}  // namespace dwd
