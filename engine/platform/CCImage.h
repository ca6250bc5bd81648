#pragma once
// A decoded bitmap: 8-bit RGBA from encoded image bytes, or a text string rasterised into one.

#include <cstdint>

#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCImage : public CCObject {
 public:
  enum EImageFormat {
    kFmtJpg = 0,
    kFmtPng,
    kFmtTiff,
    kFmtWebp,
    kFmtRawData,
    kFmtUnKnown,
  };

  // Low four bits horizontal (1 left, 2 right, 3 centre), next four vertical (1 top, 2 bottom, 3 centre).
  enum ETextAlign {
    kAlignCenter = 0x33,
    kAlignTop = 0x13,
    kAlignTopRight = 0x12,
    kAlignRight = 0x32,
    kAlignBottomRight = 0x22,
    kAlignBottom = 0x23,
    kAlignBottomLeft = 0x21,
    kAlignLeft = 0x31,
    kAlignTopLeft = 0x11,
  };

  // Largest side an image may have (the sizes are 16-bit).
  static constexpr int kMaxSide = 65535;

  CCImage();
  ~CCImage() override;

  // Reads a resource (with the "@2x" fallback when the file is missing) and decodes it.
  bool initWithImageFile(const char* strPath, EImageFormat imageType = kFmtPng);
  // Decodes the file at a full path; safe on a loader thread.
  bool initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType = kFmtPng);
  // Decodes encoded bytes. kFmtRawData takes nWidth × nHeight RGBA pixels as they are. On failure the image
  // keeps what it had.
  bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown, int nWidth = 0,
                         int nHeight = 0, int nBitsPerComponent = 8);
  // White text on transparent pixels, premultiplied; nWidth/nHeight request the box (0: the text's size).
  bool initWithString(const char* pText, int nWidth = 0, int nHeight = 0, ETextAlign eAlignMask = kAlignCenter,
                      const char* pFontName = nullptr, int nSize = 0);
  // Writing image files is not supported here: answers false.
  bool saveToFile(const char* pszFilePath, bool bIsToRGB = true);

  unsigned char* getData() { return m_pData; }
  int getDataLen() const { return m_nWidth * m_nHeight * 4; }
  bool hasAlpha() const { return m_bHasAlpha; }
  bool isPremultipliedAlpha() const { return m_bPreMulti; }
  virtual unsigned short getWidth() const { return m_nWidth; }
  virtual unsigned short getHeight() const { return m_nHeight; }
  virtual int getBitsPerComponent() const { return m_nBitsPerComponent; }

  // True when stat succeeds and the file-type bits are set.
  static bool isFileExists(const char* path);

 private:
  CCImage(const CCImage&) = delete;
  CCImage& operator=(const CCImage&) = delete;
  // Replaces size, flags and pixels at once (takes ownership of data, a new[] array).
  void commit(int width, int height, int bitsPerComponent, bool hasAlpha, bool premultiplied, unsigned char* data);
  // Reads the whole file through the file utilities and decodes it; false for a missing, empty or oversized file.
  bool initWithFileData(const char* fullPath, EImageFormat format);

  unsigned short m_nWidth = 0;
  unsigned short m_nHeight = 0;
  int m_nBitsPerComponent = 0;
  unsigned char* m_pData = nullptr;
  bool m_bHasAlpha = false;
  bool m_bPreMulti = false;
};

}  // namespace stage2d
