/*
 * Builds the filter catalogue once and answers lookups by name or identifier with a linear search,
 * the first match winning. Init composes the rows through Row, which puts opacity in front of a
 * filter's own parameters, so those start at index 1. The free functions at the end work on
 * parameter values: one holds a float to its range, the others compare single parameters and whole
 * filters.
 */
#include "document/ImageFilterInfo.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

VARIABLE_VALUE FloatValue(float v) {
  VARIABLE_VALUE value;
  // fValue fills only four of the union's 512 bytes; clearing the rest keeps indeterminate bytes
  // out of every copy.
  std::memset(&value, 0, sizeof value);
  value.fValue = v;
  return value;
}

VARIABLE_VALUE IntValue(int v) {
  VARIABLE_VALUE value;
  std::memset(&value, 0, sizeof value);
  value.nValue = v;
  return value;
}

// A catalogue parameter whose value starts at its default.
UNI_VARIABLE Param(const char* name, int type, int attrib, const VARIABLE_VALUE& value,
                   const VARIABLE_VALUE& maxValue, const VARIABLE_VALUE& minValue) {
  UNI_VARIABLE param;
  std::memset(&param, 0, sizeof param);
  // Copies at most 99 characters; the last byte stays zero from the memset, so a longer name is
  // cut but still terminated.
  std::strncpy(param.szName, name, sizeof param.szName - 1);
  param.nType = type;
  param.value = value;
  param.nAttrib = attrib;
  param.defaultValue = value;
  param.maxValue = maxValue;
  param.minValue = minValue;
  return param;
}

// The maximum comes before the minimum: Brightness passes (0, 1, -1), which is a default of 0 in
// the range -1 to 1.
UNI_VARIABLE FloatParam(const char* name, float value, float maxValue, float minValue) {
  return Param(name, QV_PARAM_FLOAT, 7, FloatValue(value), FloatValue(maxValue), FloatValue(minValue));
}

// Colour rows have a value and a default only; their range is the whole packed colour.
UNI_VARIABLE Color3Param(const char* name, int rgb) {
  return Param(name, QV_PARAM_COLOR3, 1, IntValue(rgb), IntValue(0xFFFFFF), IntValue(0));
}

_structAlgorithmItem Row(int algorithm, const char* name, std::vector<UNI_VARIABLE> params) {
  _structAlgorithmItem item;
  item.nAlgorithm = algorithm;
  item.strName = name;
  item.nFilterType = 0;
  // Opacity goes in first, whatever the filter: HighlightShadow ends up with opacity at 0, shadows
  // at 1 and highlights at 2.
  item.vectorParam.push_back(FloatParam("opacity", 1.0f, 1.0f, 0.0f));
  for (UNI_VARIABLE& p : params) item.vectorParam.push_back(p);
  return item;
}

}  // namespace

CImageFilterInfo* CImageFilterInfo::GetImageFilterInfoInstance() {
  // The static's initializer runs once, and threads that arrive meanwhile wait for it, so nobody
  // sees a half-filled catalogue. Init must stay inside it: a second call would append the rows
  // again.
  static CImageFilterInfo* instance = [] {
    static CImageFilterInfo info;
    info.Init();
    return &info;
  }();
  return instance;
}

void CImageFilterInfo::Init() {
  const float halfPi = 1.5707964f;
  const float twoPi = 6.2831855f;
  // Identifiers are not row positions: 2 and 16 are absent, and 21 stands before 19 and 20.
  // BulgeDistortion, for example, has identifier 21 but row index 16, so neither number can be
  // worked out from the other.
  m_vectorItems.push_back(Row(1, "Negative", {}));
  m_vectorItems.push_back(Row(3, "Grayscale", {}));
  m_vectorItems.push_back(Row(4, "Brightness", {FloatParam("brightness", 0.0f, 1.0f, -1.0f)}));
  m_vectorItems.push_back(Row(5, "Contrast", {FloatParam("contrast", 1.0f, 2.0f, 0.0f)}));
  m_vectorItems.push_back(Row(6, "Exposure", {FloatParam("exposure", 0.0f, 1.5f, -1.0f)}));
  m_vectorItems.push_back(Row(7, "Gamma", {FloatParam("gamma", 1.0f, 1.5f, 0.5f)}));
  m_vectorItems.push_back(Row(8, "HighlightShadow", {FloatParam("shadows", 0.0f, 1.0f, -1.0f),
                                                     FloatParam("highlights", 1.0f, 2.0f, 0.0f)}));
  m_vectorItems.push_back(Row(9, "Hue", {FloatParam("hueAdjust", halfPi, twoPi, 0.0f)}));
  m_vectorItems.push_back(
      Row(10, "Haze", {FloatParam("distance", 0.2f, 1.0f, 0.0f), FloatParam("slope", 0.0f, 1.0f, -1.0f)}));
  // The third Levels parameter carries the name "mid" like the second: stored filter lists use it so.
  m_vectorItems.push_back(Row(11, "Levels",
                              {Color3Param("min", 0x000000), Color3Param("mid", 0x808080),
                               Color3Param("mid", 0xFFFFFF), Color3Param("minOutput", 0x000000),
                               Color3Param("maxOutput", 0xFFFFFF)}));
  m_vectorItems.push_back(
      Row(12, "MonoChrome", {FloatParam("intensity", 1.0f, 2.0f, 0.0f), Color3Param("filterColor", 0x5080A0)}));
  // The stored spelling of the opacity filter's name.
  m_vectorItems.push_back(Row(13, "Opactiy", {}));
  m_vectorItems.push_back(Row(14, "RGBFilter",
                              {FloatParam("red", 1.0f, 2.0f, 0.0f), FloatParam("green", 1.0f, 2.0f, 0.0f),
                               FloatParam("blue", 1.0f, 2.0f, 0.0f)}));
  m_vectorItems.push_back(Row(15, "PixellatePosition", {}));
  m_vectorItems.push_back(Row(17, "Saturation", {FloatParam("saturation", 0.5f, 1.0f, 0.0f)}));
  m_vectorItems.push_back(Row(18, "WhiteBallance", {FloatParam("temperature", 5000.0f, 8000.0f, 1000.0f),
                                                    FloatParam("tint", 0.0f, 1.0f, -1.0f)}));
  m_vectorItems.push_back(Row(21, "BulgeDistortion",
                              {FloatParam("aspectRatio", 1.0f, 2.0f, 0.0f), FloatParam("radius", 0.5f, 1.0f, 0.0f),
                               FloatParam("scale", 1.0f, 2.0f, 0.0f)}));
  m_vectorItems.push_back(Row(19, "CrossHatch", {FloatParam("crossHatchSpacing", 0.03f, 0.1f, 0.005f),
                                                 FloatParam("lineWidth", 0.003f, 0.01f, 0.00005f)}));
  m_vectorItems.push_back(Row(20, "HalfTone",
                              {FloatParam("fractionalWidthOfPixel", 1.0f, 2.0f, 0.0f),
                               FloatParam("aspectRatio", 1.0f, 2.0f, 0.0f), FloatParam("dotScaling", 1.0f, 2.0f, 0.0f)}));
}

// Gives two different numbers: "Hue" returns identifier 9 and sets index to 7. The comparison is
// exact, including case and the stored spellings.
int CImageFilterInfo::GetAlgorithmFromName(const std::string& name, int& index) const {
  for (size_t i = 0; i < m_vectorItems.size(); ++i) {
    if (m_vectorItems[i].strName == name) {
      index = static_cast<int>(i);
      return m_vectorItems[i].nAlgorithm;
    }
  }
  return -1;
}

int CImageFilterInfo::GetAlogorithmItem(ENUM_IMAGE_ALGORITHM algorithm, _structAlgorithmItem& item) const {
  for (const _structAlgorithmItem& row : m_vectorItems) {
    if (row.nAlgorithm == algorithm) {
      item = row;
      return 0;
    }
  }
  return -1;
}

int CImageFilterInfo::GetParamCount(int row) const {
  // Leaves out opacity: Levels holds six parameters and gives 5. The row must lie between 0 and
  // GetRowCount() - 1, as the index is not checked.
  return static_cast<int>(m_vectorItems[static_cast<size_t>(row)].vectorParam.size()) - 1;
}

// For float parameters only, since the bounds are read through fValue; a colour's upper bound
// 0xFFFFFF would read as about 2.35e-38. Holding the value while it is still a double keeps a huge
// input out of the narrowing cast: for brightness, 1e300 becomes 1 and -7 becomes -1.
float HoldToDeclaredRange(const UNI_VARIABLE& param, double v) {
  const double low = param.minValue.fValue, high = param.maxValue.fValue;
  if (v > high) v = high;
  if (v < low) v = low;
  return static_cast<float>(v);
}

bool IsUnivariableEqual(const UNI_VARIABLE& a, const UNI_VARIABLE& b) {
  if (a.nType != b.nType) return false;
  if (std::strncmp(a.szName, b.szName, sizeof a.szName) != 0) return false;
  switch (a.nType) {
    case 0:
    case 3:
    case 4:
      return a.value.nValue == b.value.nValue;
    case 1:
      // The tolerance is absolute. Near 5000, as for temperature, neighbouring floats lie about
      // 0.0005 apart, so there it amounts to exact equality.
      return std::fabs(a.value.fValue - b.value.fValue) <= 1e-7f;
    case 2:
    case 8:
      return std::strncmp(a.value.szValue, b.value.szValue, sizeof a.value.szValue) == 0;
    default:
      // With NDEBUG the assert vanishes and such parameters count as different, even from
      // themselves.
      assert(false && "parameter type without a comparison");
      return false;
  }
}

// Parameters are compared pairwise by position, so the same ones in another order make the filters
// unequal. Defaults, ranges, the filter's own name and its type take no part.
bool IsAlgorithmEqual(const _structAlgorithmItem& a, const _structAlgorithmItem& b) {
  if (a.nAlgorithm != b.nAlgorithm) return false;
  if (a.vectorParam.size() != b.vectorParam.size()) return false;
  for (size_t i = 0; i < a.vectorParam.size(); ++i) {
    if (!IsUnivariableEqual(a.vectorParam[i], b.vectorParam[i])) return false;
  }
  return true;
}
