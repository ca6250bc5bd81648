#pragma once
// The catalogue of the image filters the document knows: their identifiers, names and parameters with types,
// defaults and ranges. It is the vocabulary of the filter panel and of the filter lists stored in documents.

#include <string>
#include <vector>

typedef int ENUM_IMAGE_ALGORITHM;

// A parameter's value, read as int, float or NUL-terminated text by the parameter's type.
union VARIABLE_VALUE {
  int nValue;
  float fValue;
  char szValue[512];
};
static_assert(sizeof(VARIABLE_VALUE) == 512, "a parameter value is 512 bytes");

enum {
  QV_PARAM_INT = 0,
  QV_PARAM_FLOAT = 1,
  QV_PARAM_TEXT = 2,
  QV_PARAM_COLOR4 = 3,  // packed colour sent as a vec4
  QV_PARAM_COLOR3 = 4,  // packed colour sent as a vec3
  QV_PARAM_UNSTORABLE = 7,
  QV_PARAM_TEXT2 = 8,
};

// One filter parameter; the name is also the shader uniform that receives the value.
struct UNI_VARIABLE {
  char szName[100];
  int nType;
  VARIABLE_VALUE value;
  int nAttrib;
  VARIABLE_VALUE defaultValue;
  VARIABLE_VALUE maxValue;
  VARIABLE_VALUE minValue;
};

// One filter; parameter 0 is always "opacity".
struct _structAlgorithmItem {
  ENUM_IMAGE_ALGORITHM nAlgorithm = -1;
  std::string strName;
  int nFilterType = -1;
  std::vector<UNI_VARIABLE> vectorParam;
};

class CImageFilterInfo {
 public:
  CImageFilterInfo() = default;
  virtual ~CImageFilterInfo() = default;

  // The process's catalogue, filled on first use.
  static CImageFilterInfo* GetImageFilterInfoInstance();

  // Appends the nineteen rows.
  void Init();
  // The identifier of the first row named exactly `name`, its row index through `index`; -1 (index untouched)
  // when there is none.
  int GetAlgorithmFromName(const std::string& name, int& index) const;
  // Copies the first row with this identifier into item: 0, or -1 when there is none.
  int GetAlogorithmItem(ENUM_IMAGE_ALGORITHM algorithm, _structAlgorithmItem& item) const;
  // The number of a row's parameters after "opacity".
  int GetParamCount(int row) const;
  int GetRowCount() const { return static_cast<int>(m_vectorItems.size()); }
  const _structAlgorithmItem& GetRow(int row) const { return m_vectorItems[static_cast<size_t>(row)]; }

 private:
  std::vector<_structAlgorithmItem> m_vectorItems;
};

// A finite value v for float parameter `param`, held to the minimum and maximum its filter declares. Stored
// documents and callers of the flat interface are outside input; the shaders take only the declared range.
float HoldToDeclaredRange(const UNI_VARIABLE& param, double v);

// Equal type, name and value (floats within 1e-7). Only int, float and colour parameters are comparable.
bool IsUnivariableEqual(const UNI_VARIABLE& a, const UNI_VARIABLE& b);
// Equal identifier and equal parameters.
bool IsAlgorithmEqual(const _structAlgorithmItem& a, const _structAlgorithmItem& b);
