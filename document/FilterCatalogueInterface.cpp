/*
 * Read-only access by row number to the shared image filter catalogue: names, parameter counts and
 * parameter descriptions. Rows and parameters count from 0, and the Algorithm variants of the
 * count and parameter calls simply forward to their shorter-named twins.
 */
#include <algorithm>
#include <cstring>

#include "document/DocumentInterface.h"

namespace {

const CImageFilterInfo& Catalogue() { return *CImageFilterInfo::GetImageFilterInfoInstance(); }

bool ValidRow(int row) { return row >= 0 && row < Catalogue().GetRowCount(); }

}  // namespace

int DWD_GetSupportedCount() { return Catalogue().GetRowCount(); }

int DWD_GetAlgorithmSupportedCount() { return DWD_GetSupportedCount(); }

// Returns 0 in every case; a bad row shows only as an empty string in the buffer.
int DWD_GetAlgorithmName(int row, char* buffer) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  if (!ValidRow(row)) return 0;
  // The callers' buffers hold 100 bytes, the size of a parameter name.
  const std::string& name = Catalogue().GetRow(row).strName;
  const size_t n = std::min(name.size(), sizeof(UNI_VARIABLE::szName) - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return 0;
}

int DWD_GetParamCount(int row) { return ValidRow(row) ? Catalogue().GetParamCount(row) : -1; }

int DWD_GetAlgorithmParamCount(int row) { return DWD_GetParamCount(row); }

UNI_VARIABLE DWD_GetParamInfo(int row, int p) {
  UNI_VARIABLE param;
  std::memset(&param, 0, sizeof param);
  if (!ValidRow(row) || p < 0 || p >= Catalogue().GetParamCount(row)) return param;
  // Parameter p sits at index p + 1, so p = 0 reads vectorParam[1]; a bad row or p gets the zeroed
  // struct instead.
  return Catalogue().GetRow(row).vectorParam[static_cast<size_t>(p) + 1];
}

UNI_VARIABLE DWD_GetAlgorithmParamInfo(int row, int p) { return DWD_GetParamInfo(row, p); }

int DWD_GetAlgorithmFromName(const char* name, int& row) {
  if (!name) return -1;
  return Catalogue().GetAlgorithmFromName(name, row);
}
