#pragma once
// Small file, resource, timing and text helpers of the document library, called directly by the shell, the
// plug-in and the document's own parts.

#include <string>

// Full path of a resource given as "name.ext"; "" when there is no extension or no such resource.
std::string getFullPathForResource(const char* nameWithExtension);
// Full path of the resource name of the given type (extension); "" when there is none.
std::string getFullPathForResource(const char* name, const char* type);
// The whole file as text; "" when it cannot be read.
std::string getContentOfFile(const std::string& path);
// Copies from onto to: the copy goes to a temporary file beside the target, is flushed, and then replaces the
// target in one rename, so a failed copy leaves the old target as it was. 0, or -1 on failure.
int CopyFile(const char* from, const char* to);
// Removes the file or folder; failure is ignored.
void RemoveFile(const char* path);
// Sleeps the calling thread.
void MySleep(double seconds);
// The UTF-8 text as 32-bit code units; a malformed sequence becomes U+FFFD.
std::wstring UTF8toWchar(const char* utf8);
