#pragma once
// Whole-file operations on documents for the program's Save and Open: a consistent copy of an open document
// to another place, and the check a file must pass before it replaces the working document.

#include "document/DocumentInterface.h"

// Copies the open document's file to target through SQLite's backup interface: into a temporary file beside
// target, synced, then renamed over it, so target is either the old file or the whole new one. The document's
// own file is refused as target (same device and inode). 0, or -1 with the reason in message (at most
// capacity - 1 bytes and a NUL); target is untouched then.
int DWD_SaveCopyTo(DWD_HANDLE h, const char* target, char* message, int capacity);

// Checks that the file at path is a regular file holding a sound SQLite database with a document's tables.
// Opens it for writing so that a journal left by a killed writer is rolled back first. 0, or -1 with the reason.
int DWD_CheckDocumentFile(const char* path, char* message, int capacity);

// The open document's identity (32 hex digits, made with the document and copied with it) into identity; 0, or
// -1 when it has none (an older document opened for reading).
int DWD_GetDocumentIdentity(DWD_HANDLE h, char* identity, int capacity);
// SQLite's file change counter of the open document: it moves with every write, so equal numbers mean the
// same content. -1 when it cannot be read.
long long DWD_GetChangeCounter(DWD_HANDLE h);
// The same for a document file this process does not hold open (reading it beside an open connection would
// drop that connection's locks). 0 for an empty file, -1 when it cannot be read.
long long DWD_ReadChangeCounter(const char* path);
// What the opening had to tell the user though the document opened (unsaved work of another document kept
// aside, and where): its length, copied into message; 0 when nothing.
int DWD_GetOpenNotice(DWD_HANDLE h, char* message, int capacity);
