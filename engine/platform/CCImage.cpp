/*
 * Fills an image with RGBA pixels from encoded files, memory, raw pixels or rasterised text. The
 * file entry points read the bytes through the shared file utilities and pass them to
 * initWithImageData; text takes its own route through the rasteriser. The successful routes end in
 * commit, which replaces the old pixels, so a failure before it leaves the image as it was.
 */
#include "engine/platform/CCImage.h"

#include <sys/stat.h>

#include <cstring>
#include <new>
#include <string>

#include "engine/platform/CCFileUtils.h"
#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/TextRasterizer.h"

namespace stage2d {

namespace {
// The "@2x" fallback of image files is on for the whole run.
const bool m_bEnabledScale = true;
}  // namespace

CCImage::CCImage() = default;

CCImage::~CCImage() { delete[] m_pData; }

bool CCImage::isFileExists(const char* path) {
  struct stat st {};
  return path && stat(path, &st) == 0 && (st.st_mode & S_IFMT) != 0;
}

// Callers check both sides against kMaxSide first, because the casts to 16 bits would turn 65536
// into 0. The old pixels are freed at once, so data must be a different array from m_pData.
void CCImage::commit(int width, int height, int bitsPerComponent, bool hasAlpha, bool premultiplied,
                     unsigned char* data) {
  delete[] m_pData;
  m_pData = data;
  m_nWidth = static_cast<unsigned short>(width);
  m_nHeight = static_cast<unsigned short>(height);
  m_nBitsPerComponent = bitsPerComponent;
  m_bHasAlpha = hasAlpha;
  m_bPreMulti = premultiplied;
}

bool CCImage::initWithFileData(const char* fullPath, EImageFormat format) {
  unsigned long size = 0;
  unsigned char* buffer = CCFileUtils::sharedFileUtils()->getFileData(fullPath, "rb", &size);
  bool ok = false;
  // The decoder entry takes an int length, hence the upper bound. Zero width and height are passed
  // on, so kFmtRawData fails by this route.
  if (buffer && size > 0 && size <= 0x7FFFFFFF) {
    ok = initWithImageData(buffer, static_cast<int>(size), format, 0, 0, 8);
  }
  delete[] buffer;
  return ok;
}

bool CCImage::initWithImageFile(const char* strPath, EImageFormat eImgFmt) {
  if (!strPath) return false;
  std::string full = CCFileUtils::sharedFileUtils()->fullPathForFilename(strPath);
  if (m_bEnabledScale && !isFileExists(full.c_str()) && full.find("@2x") == std::string::npos) {
    size_t dot = full.rfind('.');
    if (dot != std::string::npos) full.insert(dot, "@2x");
  }
  return initWithFileData(full.c_str(), eImgFmt);
}

// Pass an absolute path: fullPathForFilename then returns before it touches the shared path cache,
// which a relative name would read and perhaps write.
bool CCImage::initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType) {
  if (!fullpath) return false;
  return initWithFileData(fullpath, imageType);
}

bool CCImage::initWithImageData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                                int nBitsPerComponent) {
  if (!pData || nDataLen <= 0) return false;

  if (eFmt == kFmtRawData) {
    // Pixels as they are, already RGBA: what the render texture hands over.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxSide || nHeight > kMaxSide) return false;
    // Widened before multiplying: 65535 × 65535 × 4 is 17,179,344,900, beyond 32 bits. Input
    // longer than needed is accepted and its tail ignored.
    const size_t bytes = static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4;
    if (static_cast<size_t>(nDataLen) < bytes) return false;
    auto* copy = new (std::nothrow) unsigned char[bytes];
    if (!copy) return false;
    memcpy(copy, pData, bytes);
    commit(nWidth, nHeight, nBitsPerComponent > 0 ? nBitsPerComponent : 8, true, true, copy);
    return true;
  }

  // Decode into a temporary; the image changes only when the whole decode succeeded.
  imageio::Bitmap bitmap;
  const imageio::AlphaMode mode = eFmt == kFmtWebp ? imageio::AlphaMode::Straight : imageio::AlphaMode::Premultiplied;
  if (!imageio::decodeMemory(static_cast<const uint8_t*>(pData), static_cast<size_t>(nDataLen), bitmap, mode)) {
    return false;
  }
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.width > kMaxSide || bitmap.height > kMaxSide) return false;
  const size_t bytes = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) * 4;
  // The copy below reads exactly this many bytes, so a decoder result shorter than its stated size
  // is refused.
  if (bitmap.rgba.size() < bytes) return false;
  auto* pixels = new (std::nothrow) unsigned char[bytes];
  if (!pixels) return false;
  memcpy(pixels, bitmap.rgba.data(), bytes);
  // Opaque images come with every alpha byte at 255, so "has alpha" is always safe to honour.
  if (eFmt == kFmtJpg) {
    commit(bitmap.width, bitmap.height, 8, true, false, pixels);
  } else if (eFmt == kFmtWebp) {
    commit(bitmap.width, bitmap.height, 8, true, m_bPreMulti, pixels);
  } else {
    commit(bitmap.width, bitmap.height, 8, true, true, pixels);
  }
  return true;
}

// Shares the commit step with the decoders, but the pixels are always marked as premultiplied with
// alpha.
bool CCImage::initWithString(const char* pText, int nWidth, int nHeight, ETextAlign eAlignMask,
                             const char* pFontName, int nSize) {
  if (!pText) return false;
  imageio::TextRequest request;
  request.text = pText;
  request.fontName = pFontName ? pFontName : "";
  request.fontSize = nSize;
  request.boxWidth = nWidth;
  request.boxHeight = nHeight;
  request.alignment = static_cast<int>(eAlignMask);
  imageio::Bitmap text;
  if (!imageio::rasterizeText(request, text)) return false;
  if (text.width < 0 || text.height < 0 || text.width > kMaxSide || text.height > kMaxSide) return false;
  const size_t bytes = static_cast<size_t>(text.width) * static_cast<size_t>(text.height) * 4;
  if (text.rgba.size() < bytes) return false;
  // A text bitmap with a zero side is a success: the image then holds a null pixel pointer and a
  // data length of 0.
  unsigned char* pixels = nullptr;
  if (bytes > 0) {
    pixels = new (std::nothrow) unsigned char[bytes];
    if (!pixels) return false;
    memcpy(pixels, text.rgba.data(), bytes);
  }
  commit(text.width, text.height, 8, true, true, pixels);
  return true;
}

bool CCImage::saveToFile(const char*, bool) { return false; }

}  // namespace stage2d
