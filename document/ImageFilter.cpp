/*
 * Passes each filter operation on to one CShaderImageFilter, which supplies the program, the
 * parameter values and the catalogue entry. Both constructors create it and the destructor deletes
 * it, so the other methods use the pointer without a null check.
 */
#include "document/ImageFilter.h"

#include "document/ShaderImageFilter.h"

CImageFilter::CImageFilter(int, ENUM_IMAGE_ALGORITHM algorithm)
    : m_pShaderFilter(new CShaderImageFilter(algorithm)) {}

CImageFilter::CImageFilter(int, const std::string& name) : m_pShaderFilter(new CShaderImageFilter(name)) {}

CImageFilter::~CImageFilter() { delete m_pShaderFilter; }

bool CImageFilter::IsValid() const { return m_pShaderFilter->GetProgram() != nullptr; }

VARIABLE_VALUE CImageFilter::GetValue(int index) const { return m_pShaderFilter->GetValue(index); }

void CImageFilter::SetValue(int index, VARIABLE_VALUE value) { m_pShaderFilter->SetValue(index, value); }

void CImageFilter::Use() { m_pShaderFilter->Use(); }

std::string CImageFilter::GetFilterName() const { return m_pShaderFilter->GetAlgorithmItem().strName; }

// Copies the whole entry, parameters included; changing the copy does not change the filter.
void CImageFilter::GetAlgorithm(_structAlgorithmItem& item) const { item = m_pShaderFilter->GetAlgorithmItem(); }

int CImageFilter::GetType() const { return m_pShaderFilter->GetAlgorithmItem().nFilterType; }

stage2d::CCGLProgram* CImageFilter::GetProgram() const { return m_pShaderFilter->GetProgram(); }
