/*
 * Holds one picture twice, as heap pixels and as a GL texture, both owned by the object. Init
 * builds the pair or leaves the image empty, and the constructors go through it, so a failed
 * construction shows only as null data and zero size. Code that changes the pixels through GetData
 * must call UpdateDataToTexture before the texture shows the change.
 */
#include "document/DWImage.h"

#include <cstring>
#include <new>

#include "document/DisplayTexture.h"
#include "document/GLDrawing.h"
#include "document/Texture2D.h"
#include "engine/platform/CCCommon.h"

CDWImage::CDWImage(int width, int height, const uint32_t* pixels) {
  Init(width, height, reinterpret_cast<const unsigned char*>(pixels));
}

CDWImage::CDWImage(const CDWImage& other) {
  if (other.m_pData) Init(other.m_nWidth, other.m_nHeight, other.m_pData);
}

CDWImage::~CDWImage() { Free(); }

int CDWImage::Init(int width, int height, const unsigned char* pixels) {
  // The old buffer goes before the new pixels are read, so `pixels` must not point into this
  // image's own data.
  Free();
  // Sides within GL's largest texture also keep width x height x 4 far inside size_t.
  if (!IsUsableTextureSize(width, height)) {
    stage2d::CCLog("image: no image of %d x %d (size or GL context)", width, height);
    return -1;
  }
  // Widening before multiplying matters: 32768 x 32768 x 4 is 4,294,967,296, more than a 32-bit
  // int holds.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  m_pData = new (std::nothrow) unsigned char[bytes];
  if (!m_pData) {
    stage2d::CCLog("image: no memory for %d x %d", width, height);
    return -1;
  }
  if (pixels) {
    std::memcpy(m_pData, pixels, bytes);
  } else {
    std::memset(m_pData, 0, bytes);
  }
  m_nWidth = width;
  m_nHeight = height;
  m_pTexture = new CTexture2D(m_pData, width, height);
  if (!m_pTexture->IsValid()) {
    Free();
    return -1;
  }
  return 0;
}

int CDWImage::Free() {
  delete[] m_pData;
  delete m_pTexture;
  m_pData = nullptr;
  m_pTexture = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
  return 0;
}

int CDWImage::TransferTo(CDWImage& target) {
  // Without this, a self-transfer would free the pixels it is meant to keep.
  if (&target == this) return 0;
  target.Free();
  target.m_pData = m_pData;
  target.m_nWidth = m_nWidth;
  target.m_nHeight = m_nHeight;
  target.m_pTexture = m_pTexture;
  // Ownership has passed to target, so the pointers are dropped, not freed; keeping them would
  // make both destructors delete the same memory.
  m_pData = nullptr;
  m_pTexture = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
  return 0;
}

int CDWImage::UpdateDataToTexture() {
  if (!m_pTexture) return -1;
  return m_pTexture->UpdateData(m_pData, m_nWidth, m_nHeight);
}

void CDWImage::ResizeAndCrop(DW_RECT, int, int) { CDisplayTexture::GetTempFBOTexture()->ClearFBO(0, 0, 0, 0); }
