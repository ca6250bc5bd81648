/*
 * Flat entry points through which callers keep named lists of numbers in a document. Each call
 * turns its handle into a CDatabase, returns -1 if there is none or the arguments are unusable,
 * and otherwise hands the work to that object, so no state lives here.
 */
#include "document/DocumentSettings.h"

#include <algorithm>
#include <vector>

#include "document/Database.h"
#include "document/DocumentIdentity.h"

using dwd::DatabaseOf;

int DWD_SetSetting(DWD_HANDLE h, const char* name, const double* values, int count) {
  CDatabase* db = DatabaseOf(h);
  // A null values pointer passes only with count 0, which yields an empty list, the form that
  // removes a setting.
  if (!db || !name || count < 0 || (count > 0 && !values)) return -1;
  return db->SetSetting(name, std::vector<double>(values, values + count));
}

int DWD_GetSetting(DWD_HANDLE h, const char* name, double* values, int capacity) {
  CDatabase* db = DatabaseOf(h);
  std::vector<double> stored;
  if (!db || !name || db->GetSetting(name, stored) != 0) return -1;
  // Capacity is tested as an int first, since a negative one would turn into a huge size_t inside
  // min. The result is the full stored count: with 5 stored and capacity 4, 4 are copied and 5
  // returned.
  if (values && capacity > 0) std::copy_n(stored.begin(), std::min<size_t>(stored.size(), capacity), values);
  return static_cast<int>(stored.size());
}

int DWD_QueueSetting(DWD_HANDLE h, const char* name, const double* values, int count) {
  CDatabase* db = DatabaseOf(h);
  if (!db || !name || count < 0 || (count > 0 && !values)) return -1;
  return db->QueueSetting(name, std::vector<double>(values, values + count));
}

int DWD_QueueShownSetting(DWD_HANDLE h, const char* name, const double* values, int count) {
  CDatabase* db = DatabaseOf(h);
  if (!db || !name || count < 0 || (count > 0 && !values)) return -1;
  return db->QueueShownSetting(name, std::vector<double>(values, values + count));
}

int DWD_BeginShownChange(DWD_HANDLE h) {
  CDatabase* db = DatabaseOf(h);
  if (!db) return -1;
  db->BeginShownChange();
  return 0;
}

int DWD_EndShownChange(DWD_HANDLE h) {
  CDatabase* db = DatabaseOf(h);
  if (!db) return -1;
  db->EndShownChange();
  return 0;
}

int DWD_GetNewestEventNotOf(DWD_HANDLE h, const int* classes, int count) {
  CDatabase* db = DatabaseOf(h);
  if (!db || count < 0 || (count > 0 && !classes)) return -1;
  return db->GetNewestEventNotOf(std::vector<int>(classes, classes + count));
}
