#pragma once
// The brush package: a ZIP archive of brush files, opened once per process. Its entries may be encrypted with
// the package key, which is not built into the program: it is read from the key file beside the package (the
// package's path with the extension ".key", e.g. brush.dat -> brush.key), written there by the build.

#include <cstddef>

#include <unzip.h>

class Brush;

// Opens the package at path in place of one opened before, and reads its key file when there is one: 0, or -1
// when the archive cannot be opened (the cause is logged; a package opened before stays open).
int BrushPackageOpen(const char* path);
void BrushPackageClose();
unzFile BrushPackageHandle();
// The key read beside the open package, or null when there is none.
const char* BrushPackageKey();

// The key file that belongs to a package path.
void BrushPackageKeyPath(const char* packagePath, char* keyPath, size_t capacity);

// Loads the brush from a package entry found without regard to case; the archive's own spelling of the name is
// written back into entry (capacity bytes). The key is used only for encrypted entries. 0, or -1
// when the entry is missing, cannot be read (damaged, or the key does not match) or holds an over-long line;
// the cause is logged.
int LoadBrushSettingFromPackage(unzFile package, char* entry, size_t capacity, const char* key, Brush* brush);
