#pragma once
// Whole-file operations on documents for the program's Save and Open: a consistent copy of an open document
// to another place, and the check a file must pass before it replaces the working document.

#include "document/DocumentInterface.h"

// Copies the open document's file to target through SQLite's backup interface: into a temporary file beside
// target, synced, then renamed over it, so target is either the old file or the whole new one. The document's
// own file is refused as target (same device and inode). Work the document's own file has no room for yet
// (its writes failing) goes into the copy from memory. 0, or -1 with the reason in message (at most
// capacity - 1 bytes and a NUL); target is untouched then.
int DWD_SaveCopyTo(DWD_HANDLE h, const char* target, char* message, int capacity);

// Checks that the file at path is a regular file holding a sound SQLite database with a document's tables.
// Opens it for writing so that a journal left by a killed writer is rolled back first. 0, or -1 with the reason.
int DWD_CheckDocumentFile(const char* path, char* message, int capacity);

// What the opening had to tell the user though the document opened (unsaved work found at its recovery places
// that could not be added, and where it is kept): its length, copied into message; 0 when nothing.
int DWD_GetOpenNotice(DWD_HANDLE h, char* message, int capacity);
