/*
 * Describes the sharpening filters in one constant table and drives them by row and parameter
 * index. Lookups go through floatParameter or rowParameter, which turn a bad parameter index into
 * null, so that readers answer 0 and setters do nothing. CreateFilterParameters makes both the
 * filter inside a handle and the one without an image, so the two start from the same defaults.
 * ModifyImageFilterParm changes only the filter; the handle keeps its earlier output until
 * GetOutImage takes a new one. The equality functions abort the program on input they cannot
 * compare.
 */
#include "plugin/ImageFilterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plugin {

namespace {

AUNI_VARIABLE floatParam(const char* name, const char* key, double def, double min, double max) {
  AUNI_VARIABLE v;
  v.name = name;
  v.key = key;
  v.type = 1;
  v.value = def;
  v.flags = 7;
  v.defaultValue = def;
  v.minimum = min;
  v.maximum = max;
  return v;
}

const std::vector<_AstructAlgorithmItem>& table() { return CAImageFilterInfo::GetImageFilterInfoInstance().items(); }

// flag is the bit the caller needs, for example 2 for the maximum; a parameter without it reads as
// missing. The row is used unchecked.
const AUNI_VARIABLE* floatParameter(int row, int p, int flag) {
  const auto& params = table()[static_cast<size_t>(row)].vectorParam;
  if (p < 0 || p >= static_cast<int>(params.size())) return nullptr;
  const AUNI_VARIABLE& v = params[static_cast<size_t>(p)];
  return v.type == 1 && (v.flags & flag) ? &v : nullptr;
}

// The parameter a filter of the row may take: p in range and a float parameter.
const AUNI_VARIABLE* rowParameter(int row, int p) {
  const auto& params = table()[static_cast<size_t>(row)].vectorParam;
  if (p < 0 || p >= static_cast<int>(params.size()) || params[static_cast<size_t>(p)].type != 1) return nullptr;
  return &params[static_cast<size_t>(p)];
}

// Gate for the functions that take a handle. One whose output is null counts as dead even if it
// still holds a filter, and GetOutImage does not revive it.
bool isLive(const ImageFilterHandle* h) { return h && h->output && h->filter; }

[[noreturn]] void stopProgram(const char* function, const char* expression) {
  fprintf(stderr, "Assertion failed: (%s), function %s, file plugin/ImageFilterInfo.cpp.\n", expression, function);
  abort();
}

}  // namespace

CAImageFilterInfo::CAImageFilterInfo() {
  // The position in this list is the row number the functions below take: 0 for Sharpen, 1 for
  // Unsharp Mask.
  items_.push_back({"Sharpen", "CISharpenLuminance", 0, {floatParam("Sharpness", "inputSharpness", 2.0, 0.0, 5.0)}});
  items_.push_back({"Unsharp Mask", "CIUnsharpMask", 0,
                    {floatParam("Radius", "inputRadius", 2.5, 0.0, 100.0),
                     floatParam("Intensity", "inputIntensity", 0.5, 0.0, 2.0)}});
}

const CAImageFilterInfo& CAImageFilterInfo::GetImageFilterInfoInstance() {
  static const CAImageFilterInfo instance;
  return instance;
}

int GetFiltersCount() { return static_cast<int>(table().size()); }
std::string GetFilterName(int row) { return table()[static_cast<size_t>(row)].displayName; }
int GetFilterParaCount(int row) { return static_cast<int>(table()[static_cast<size_t>(row)].vectorParam.size()); }

std::string GetFilterParamName(int row, int p) {
  const auto& params = table()[static_cast<size_t>(row)].vectorParam;
  return p >= 0 && p < static_cast<int>(params.size()) ? params[static_cast<size_t>(p)].name : std::string();
}

float GetFilterParamMax(int row, int p) {
  const AUNI_VARIABLE* v = floatParameter(row, p, 2);
  return v ? static_cast<float>(v->maximum) : 0.0f;
}
float GetFilterParamMin(int row, int p) {
  const AUNI_VARIABLE* v = floatParameter(row, p, 4);
  return v ? static_cast<float>(v->minimum) : 0.0f;
}
float GetFilterParamDefault(int row, int p) {
  const AUNI_VARIABLE* v = floatParameter(row, p, 1);
  return v ? static_cast<float>(v->defaultValue) : 0.0f;
}

std::unique_ptr<coreimage::CIFilter> CreateFilterParameters(int row) {
  // The row is checked here, unlike in the table readers above: -1 or 2 gives null.
  if (row < 0 || row >= GetFiltersCount()) return nullptr;
  auto filter = coreimage::CIFilter::filterWithName(table()[static_cast<size_t>(row)].filterName);
  if (filter) filter->setDefaults();
  return filter;
}

std::unique_ptr<ImageFilterHandle> CreateFilterForImage(std::shared_ptr<const coreimage::CIImage> image, int row,
                                                        float /*value*/) {
  if (!image) return nullptr;
  auto filter = CreateFilterParameters(row);
  if (!filter) return nullptr;
  filter->setInputImage(std::move(image));
  auto handle = std::make_unique<ImageFilterHandle>();
  // Taken before the filter moves into the handle, which leaves the local pointer null.
  handle->output = filter->outputImage();
  handle->filter = std::move(filter);
  handle->row = row;
  return handle;
}

void SetFilterParm(coreimage::CIFilter& filter, int row, int p, float value) {
  const AUNI_VARIABLE* v = rowParameter(row, p);
  // The table's range is what the filter can take in bounded time; a value that is no number is refused.
  if (!v || !std::isfinite(value)) return;
  // A Sharpness of 9 is stored as 5, and one of -1 as 0. The finite check has to come first:
  // ordering comparisons with NaN are false, so max and min would let it through.
  float held = value;
  if (v->flags & 4) held = std::max(held, static_cast<float>(v->minimum));
  if (v->flags & 2) held = std::min(held, static_cast<float>(v->maximum));
  filter.setValue(v->key, held);
}

float FilterParm(const coreimage::CIFilter& filter, int row, int p) {
  const AUNI_VARIABLE* v = rowParameter(row, p);
  return v ? filter.value(v->key) : 0.0f;
}

void ModifyImageFilterParm(ImageFilterHandle* handle, int p, float value) {
  if (isLive(handle)) SetFilterParm(*handle->filter, handle->row, p, value);
}

float GetImageFilterParm(const ImageFilterHandle* handle, int p) {
  return isLive(handle) ? FilterParm(*handle->filter, handle->row, p) : 0.0f;
}

std::shared_ptr<coreimage::CIImage> GetOutImage(ImageFilterHandle* handle) {
  if (!isLive(handle)) return nullptr;
  handle->output = handle->filter->outputImage();
  return handle->output;
}

bool RenderCIImage(uint8_t* pixels, int width, int height, size_t stride, const coreimage::CIImage& image,
                   const coreimage::CIRect& in, const coreimage::CIRect& from) {
  return coreimage::CIContext().render(image, pixels, width, height, stride, in, from);
}

bool IsUnivariableEqual(const AUNI_VARIABLE& a, const AUNI_VARIABLE& b) {
  // Key, flags, default and range take no part in the comparison.
  if (a.type != b.type || a.name != b.name) return false;
  switch (a.type) {
    case 0:
    case 3:
    case 4:
      // Fractions are cut off, so 2.9 and 2.1 are equal.
      return static_cast<long long>(a.value) == static_cast<long long>(b.value);
    case 1:
      // The tolerance matters only for small values. Just above 0.5 neighbouring floats lie about
      // 6e-8 apart and count as equal; from 1.0 up they are at least 1.19e-7 apart, so there only
      // identical floats do.
      return std::fabs(static_cast<float>(a.value) - static_cast<float>(b.value)) <= 1e-7f;
    default:
      stopProgram("IsUnivariableEqual", "false");
  }
}

// Goes through the parameters in order and stops at the first difference; the filter names are not
// compared. Both rows must have equally many parameters: Sharpen (one) against Unsharp Mask (two)
// ends the program.
bool IsAlgorithmEqual(const _AstructAlgorithmItem& a, const _AstructAlgorithmItem& b) {
  if (a.vectorParam.size() != b.vectorParam.size()) {
    stopProgram("IsAlgorithmEqual", "Alg1.vectorParam.size() == Alg2.vectorParam.size()");
  }
  for (size_t i = 0; i < a.vectorParam.size(); ++i) {
    if (!IsUnivariableEqual(a.vectorParam[i], b.vectorParam[i])) return false;
  }
  return true;
}

}  // namespace plugin
