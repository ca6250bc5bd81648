#pragma once
// An image buffer (RGBA, premultiplied, rows bottom first) together with a GL texture holding the same pixels:
// the picture of an image layer. GL context current when it is filled, uploaded or freed.

#include <cstdint>

#include "document/DocumentTypes.h"

class CTexture2D;

class CDWImage {
 public:
  CDWImage() = default;
  CDWImage(int width, int height, const uint32_t* pixels);
  // A deep copy of the pixels with a texture of its own.
  CDWImage(const CDWImage& other);
  CDWImage& operator=(const CDWImage&) = delete;
  virtual ~CDWImage();

  // Replaces the content by width x height pixels (zeroed when pixels is null) and a texture of them: 0, or -1
  // with an empty image when the size is 0, negative, above GL's largest texture or the memory is not there.
  int Init(int width, int height, const unsigned char* pixels);
  // Frees pixels and texture; all fields 0.
  int Free();
  // Moves pixels, size and texture into target (whose content is freed first); this image is left empty.
  int TransferTo(CDWImage& target);
  // Uploads the pixels to the texture: 0, or -1 without a texture.
  int UpdateDataToTexture();
  // Clears the shared temporary frame buffer; produces no image.
  void ResizeAndCrop(DW_RECT, int, int);

  unsigned char* GetData() const { return m_pData; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  CTexture2D* GetTexture() const { return m_pTexture; }

 private:
  unsigned char* m_pData = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  CTexture2D* m_pTexture = nullptr;
};
