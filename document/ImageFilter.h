#pragma once
// One image filter instance, as a layer holds it (or as a canvas shares it: the opacity filter): the filter's
// shader program and its current parameter values. GL context current for every operation.

#include <string>

#include "document/ImageFilterInfo.h"

class CShaderImageFilter;
namespace stage2d {
class CCGLProgram;
}

class CImageFilter {
 public:
  // The first argument is kept for callers and not used.
  CImageFilter(int, ENUM_IMAGE_ALGORITHM algorithm);
  // A name the catalogue lacks gives a filter without a program.
  CImageFilter(int, const std::string& name);
  virtual ~CImageFilter();
  CImageFilter(const CImageFilter&) = delete;
  CImageFilter& operator=(const CImageFilter&) = delete;

  // True when the filter has a program to draw with.
  bool IsValid() const;
  // Parameter `index` (0 is opacity); SetValue also re-sends all uniforms. A bad index reads zero and ignores
  // the write.
  VARIABLE_VALUE GetValue(int index) const;
  void SetValue(int index, VARIABLE_VALUE value);
  void Use();
  std::string GetFilterName() const;
  // Identifier, name, type and parameters with their current values.
  void GetAlgorithm(_structAlgorithmItem& item) const;
  int GetType() const;

  stage2d::CCGLProgram* GetProgram() const;
  CShaderImageFilter* GetShaderFilter() const { return m_pShaderFilter; }

 private:
  CShaderImageFilter* m_pShaderFilter;
};
