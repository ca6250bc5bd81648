#pragma once
// The flat interface of the brush engine. Handles are untyped: a canvas handle points to a PAINT_CANVAS (one per
// paint layer, drawing through the tile provider of brush/TileMemory.h with the context set by DW_SetContext),
// a brush handle to a Brush. Failure is a null handle or a negative result.

#include <cstdio>

// Opens the brush package at path for the whole process, in place of one opened before (a null path does
// nothing): 0, or -1 when it cannot be opened; the cause is logged. The package's key is read from the key file beside it.
int DW_Init(const char* path);
void DW_Exit();

void* DW_CreateCanvas();
void DW_DestroyCanvas(void* canvas);
void DW_SetContext(void* canvas, void* context);

// A brush from a brush file, or from an entry of the open package (found without regard to case); null when
// it cannot be loaded, with the cause logged. canvas may be null (then no record is kept).
void* DW_CreateBrush(void* canvas, const char* path);
void* DW_CreateBrushFromPackage(void* canvas, const char* entry);
void DW_SetBrushParam(void* canvas, void* brush, int id, float value);
float DW_GetBrushParam(void* canvas, void* brush, int id);
void DW_DestroyBursh(void* canvas, void* brush);

// One stroke point; color is 0x00BBGGRR and overrides the brush's colour; a negative interval ends the stroke.
void DW_StrokeTo(void* canvas, void* brush, unsigned int color, int x, int y, float pressure, float interval);

// Tiles written since DW_ClearDirty (tile x ascending, then y) and their 16,384-byte memory.
int DW_GetDirtyCellCount(void* canvas);
unsigned char* DW_GetDirtyCellInfo(void* canvas, int i, int* tx, int* ty);
void DW_ClearDirty(void* canvas);
void DW_BeginOneStroke(void* canvas);
void DW_EndOneStroke(void* canvas);
int DW_GetStrokeDirtyCellCount(void* canvas);
unsigned char* DW_GetStrokeDirtyCellInfo(void* canvas, int i, int* tx, int* ty);

void DW_RGBtoHSVf(float* r, float* g, float* b);
void DW_HSVtoRGBf(float* h, float* s, float* v);

// The text record of a canvas.
void DW_AddEventForSetBackGround(void* canvas, const char* file);
int DW_SaveEvents(void* canvas, const char* path);
int DW_GetEventCount(void* canvas);
// Copies record i with its NUL into buffer, which must hold 300 bytes: 0.
int DW_GetEvent(void* canvas, int i, char* buffer);

// The binary event file: the records of a canvas packed and gzip-compressed, at the file's position. Both
// return 0, or -1 when writing fails or the file is damaged (then no record is appended). One file holds at
// most DW_EVENT_FILE_MAX_RECORDS records and DW_EVENT_FILE_MAX_BYTES bytes of payload: one record is made per
// stroke point, so that is hours of continuous drawing on one layer. A canvas with more is not written and a
// file that claims more is refused, with the reason logged, before its records take memory.
constexpr unsigned DW_EVENT_FILE_MAX_RECORDS = 1u << 20;
constexpr unsigned DW_EVENT_FILE_MAX_BYTES = 64u << 20;
int SaveEvents(void* canvas, FILE* file);
int GetEventsFromFile(void* canvas, FILE* file);
