#pragma once
// Document settings: named lists of numbers a document keeps for whoever works on it (the background-blur
// plug-in keeps its marker rectangle and blur choices there), saved and copied with the document. They are no
// actions: setting one records no event, undo and redo never touch it, and it reaches the file at once.

#include "document/DocumentInterface.h"

// Stores count values under name (count 0 removes the setting). Values equal to those stored leave the file
// untouched. 0, or -1 when there is no document or the file cannot take it (the stored values stay).
int DWD_SetSetting(DWD_HANDLE h, const char* name, const double* values, int count);
// The number of values stored under name, of which the first capacity are copied into values; -1 when the
// document holds no such setting.
int DWD_GetSetting(DWD_HANDLE h, const char* name, double* values, int capacity);
