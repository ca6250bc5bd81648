#pragma once
// The flat interface of the paint document (DWD_ functions). The functions without a document handle live
// here: the brush engine's tile callback and the queries of the image filter catalogue.

#include "document/CellBufferCache.h"
#include "document/DocumentTypes.h"
#include "document/ImageFilterInfo.h"

// Filter catalogue. Rows and parameters out of range give -1, an empty name or a zeroed parameter.
int DWD_GetSupportedCount();
int DWD_GetAlgorithmSupportedCount();
// Copies the row's name (at most 99 bytes and a NUL) into the buffer when it is not null; 0.
int DWD_GetAlgorithmName(int row, char* buffer);
// The row's parameters, not counting its leading "opacity".
int DWD_GetParamCount(int row);
int DWD_GetAlgorithmParamCount(int row);
// Parameter p of the row, counted after "opacity".
UNI_VARIABLE DWD_GetParamInfo(int row, int p);
UNI_VARIABLE DWD_GetAlgorithmParamInfo(int row, int p);
// The filter identifier of the name, its row through row; -1 (row untouched) when the catalogue lacks it.
int DWD_GetAlgorithmFromName(const char* name, int& row);
