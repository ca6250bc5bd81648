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
// As DWD_SetSetting, for a setting that describes the history: the values join the action under way and reach
// the file in the transaction of its events (a process killed at any moment leaves both or neither). A setting
// is written either this way or with DWD_SetSetting, not both.
int DWD_QueueSetting(DWD_HANDLE h, const char* name, const double* values, int count);
// As DWD_SetSetting, for a setting that describes where undo left the state shown (the undone steps' own
// record): it reaches the file with the next batch the document writes, beside where the document keeps its own
// place, ahead of the action under way. A setting is written this way only.
int DWD_QueueShownSetting(DWD_HANDLE h, const char* name, const double* values, int count);
// Brackets a change of the state shown that takes several calls (an undo of several steps, with the settings
// its user keeps beside it): where undo and redo leave the document and the settings queued with
// DWD_QueueShownSetting in between reach the file together, in one transaction, at the outermost end, so that
// a process killed at any moment comes back to the state before the change or the state after it. Calls nest;
// every begin needs its end. 0, or -1 without a document.
int DWD_BeginShownChange(DWD_HANDLE h);
int DWD_EndShownChange(DWD_HANDLE h);
// The newest event of the history whose class is none of the count classes given (0 when there is none), or -1
// when there is no document or its history cannot be read: where a document's own history ends and the steps
// of a kind a setting describes begin.
int DWD_GetNewestEventNotOf(DWD_HANDLE h, const int* classes, int count);
