#pragma once
// The subject filters: a table of the two sharpening filters with their parameters (default, minimum,
// maximum), and flat functions that make a filter for an image, change its parameters and render its output.
// A new filter starts from the filter's own defaults, which are the table's, so a new filter and the slider
// that shows the default agree.

#include <memory>
#include <string>
#include <vector>

#include "kits/coreimage/CIContext.h"
#include "kits/coreimage/CIFilter.h"
#include "kits/coreimage/CIImage.h"

namespace plugin {

// One parameter. type 1 is a float parameter (the only kind in the table); 0, 3 and 4 are integer-valued.
// flags: bit 0 a default is present, bit 1 a maximum, bit 2 a minimum.
struct AUNI_VARIABLE {
  std::string name;  // shown in the parameter pop-up
  std::string key;   // the filter's input key
  int type = 1;
  double value = 0;
  int flags = 0;
  double defaultValue = 0;
  double maximum = 0;
  double minimum = 0;
};

struct _AstructAlgorithmItem {
  std::string displayName;
  std::string filterName;
  int reserved = 0;
  std::vector<AUNI_VARIABLE> vectorParam;
};

class CAImageFilterInfo {
 public:
  static const CAImageFilterInfo& GetImageFilterInfoInstance();
  const std::vector<_AstructAlgorithmItem>& items() const { return items_; }

 private:
  CAImageFilterInfo();
  std::vector<_AstructAlgorithmItem> items_;
};

// Table functions. Rows are not range-checked (callers pass valid rows); parameter indices are.
int GetFiltersCount();
std::string GetFilterName(int row);
int GetFilterParaCount(int row);
// "" when p is not below the row's parameter count.
std::string GetFilterParamName(int row, int p);
// The value when p is below the count, the parameter is a float one and its flag is set; otherwise 0.
float GetFilterParamMax(int row, int p);
float GetFilterParamMin(int row, int p);
float GetFilterParamDefault(int row, int p);

// A live filter: its current output, the filter and the table row.
struct ImageFilterHandle {
  std::shared_ptr<coreimage::CIImage> output;
  std::unique_ptr<coreimage::CIFilter> filter;
  int row = 0;
};

// The row's filter on image, with the filter's own defaults (value is not applied); null when the filter is
// unknown or there is no image.
std::unique_ptr<ImageFilterHandle> CreateFilterForImage(std::shared_ptr<const coreimage::CIImage> image, int row,
                                                        float value);
// Sets parameter p, held to the table's minimum and maximum; nothing for a null handle, a missing output or
// filter, p out of range or not a float, or a value that is not finite.
void ModifyImageFilterParm(ImageFilterHandle* handle, int p, float value);
// Parameter p's current value under the same conditions; otherwise 0.
float GetImageFilterParm(const ImageFilterHandle* handle, int p);
// Takes the filter's output again (after a parameter change) and returns it; null for a null handle or one
// without output.
std::shared_ptr<coreimage::CIImage> GetOutImage(ImageFilterHandle* handle);
// The live filter's parameters apart from its image: a filter of the row at its own defaults, without input. The
// controls read and set it on the main thread while the filter with the image works on a thread of its own;
// both take the same values, so they agree. Null for an unknown row's filter.
std::unique_ptr<coreimage::CIFilter> CreateFilterParameters(int row);
// Parameter p of a filter of the row, under ModifyImageFilterParm's and GetImageFilterParm's rules (p in range and
// a float parameter, held to the table's range, finite values only).
void SetFilterParm(coreimage::CIFilter& filter, int row, int p, float value);
float FilterParm(const coreimage::CIFilter& filter, int row, int p);
// Draws the image's from-rectangle into the in-rectangle of the bitmap (premultiplied RGBA, rows top first).
bool RenderCIImage(uint8_t* pixels, int width, int height, size_t stride, const coreimage::CIImage& image,
                   const coreimage::CIRect& in, const coreimage::CIRect& from);

// Equality of parameter descriptions and of filter rows. Parameters of an unknown type stop the program.
bool IsUnivariableEqual(const AUNI_VARIABLE& a, const AUNI_VARIABLE& b);
bool IsAlgorithmEqual(const _AstructAlgorithmItem& a, const _AstructAlgorithmItem& b);

}  // namespace plugin
