#include "plugin/StoredSession.h"

#include <cmath>

#include "document/DocumentSettings.h"

namespace plugin {

namespace {

constexpr const char* kMarkerKey = "backgroundBlur.markerRect";
constexpr const char* kBlurTypeKey = "backgroundBlur.blurType";
constexpr const char* kStrengthKey = "backgroundBlur.blurStrength";
constexpr const char* kMarksKey = "backgroundBlur.marks";
constexpr const char* kUndoneKey = "backgroundBlur.marksUndone";

std::vector<double> readList(DWD_HANDLE d, const char* key) {
  std::vector<double> values;
  const int count = DWD_GetSetting(d, key, nullptr, 0);
  if (count > 0) {
    values.resize(size_t(count));
    if (DWD_GetSetting(d, key, values.data(), count) != count) values.clear();
  }
  return values;
}

// Far beyond any photo the plug-in takes, yet kept clear of float overflow in the view's arithmetic.
constexpr double kMaxCoordinate = 1.0e5;

std::optional<int> readInt(DWD_HANDLE d, const char* key, int lo, int hi) {
  double v = 0;
  if (DWD_GetSetting(d, key, &v, 1) != 1 || !std::isfinite(v) || v != std::trunc(v) || v < lo || v > hi)
    return std::nullopt;
  return static_cast<int>(v);
}

bool storeInt(DWD_HANDLE d, const char* key, int value) {
  const double v = value;
  return DWD_SetSetting(d, key, &v, 1) == 0;
}

}  // namespace

StoredSession StoredSession::read(DWD_HANDLE document) {
  StoredSession s;
  if (!document) return s;
  double r[4] = {0, 0, 0, 0};
  if (DWD_GetSetting(document, kMarkerKey, r, 4) == 4) {
    bool sound = true;
    for (double v : r) sound = sound && std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
    // Judged as the view will hold it, in floats: a width too small for a float is no rectangle there.
    const ViewRect m{float(r[0]), float(r[1]), float(r[2]), float(r[3])};
    sound = sound && m.width > 0 && m.height > 0 && m.left + m.width > m.left && m.top + m.height > m.top;
    if (sound) s.marker = m;
  }
  s.blurType = readInt(document, kBlurTypeKey, 0, 4);
  s.blurStrength = readInt(document, kStrengthKey, kMinStrength, kMaxStrength);
  s.marks = readList(document, kMarksKey);
  s.undone = readList(document, kUndoneKey);
  return s;
}

bool StoredSession::storeMarker(DWD_HANDLE document, const ViewRect& marker) {
  const double r[4] = {marker.left, marker.top, marker.width, marker.height};
  return DWD_SetSetting(document, kMarkerKey, r, 4) == 0;
}

bool StoredSession::storeBlurType(DWD_HANDLE document, int type) {
  // The blur type in effect follows where undo stands: an undo and a redo back to a saved step leave the document
  // as saved, and it reaches the file with the place and what redo offers.
  const double v = type;
  return DWD_QueueShownSetting(document, kBlurTypeKey, &v, 1) == 0;
}

bool StoredSession::storeBlurStrength(DWD_HANDLE document, int strength) {
  return storeInt(document, kStrengthKey, strength);
}

bool StoredSession::storeMarks(DWD_HANDLE document, const std::vector<double>& marks) {
  // No marks are kept as an empty setting: one that is missing is the same. The list goes into the file with
  // the events it describes.
  return DWD_QueueSetting(document, kMarksKey, marks.data(), int(marks.size())) == 0;
}

bool StoredSession::storeUndone(DWD_HANDLE document, const std::vector<double>& undone) {
  return DWD_QueueShownSetting(document, kUndoneKey, undone.data(), int(undone.size())) == 0;
}

void StoredSession::forget(DWD_HANDLE document) {
  for (const char* key : {kMarkerKey, kStrengthKey}) DWD_SetSetting(document, key, nullptr, 0);
  DWD_QueueShownSetting(document, kBlurTypeKey, nullptr, 0);
  storeMarks(document, {});
}

}  // namespace plugin
