/*
 * Decodes still WebP pictures to RGBA with libwebp, or reads just their size from the start of the
 * source. Both paths go through readFeatures, so they turn down animated and unacceptably large
 * pictures alike, before any pixel memory is allocated.
 */
#include "kits/imageio/WebpDecoder.h"

#include "kits/imageio/DecodeSupport.h"

#include <webp/decode.h>

#include <algorithm>
#include <new>
#include <vector>

namespace imageio {
namespace {

bool readFeatures(const uint8_t* data, size_t size, WebPBitstreamFeatures& features, std::string& error) {
  VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status != VP8_STATUS_OK) {
    error = status == VP8_STATUS_NOT_ENOUGH_DATA ? "truncated WebP data" : "damaged WebP data";
    return false;
  }
  if (features.has_animation) {
    error = "animated WebP images are not supported";
    return false;
  }
  // No ratio test: a flat WebP picture legitimately needs almost no bytes, and libwebp caps sides at 16383.
  return acceptImageSize(features.width, features.height, 0, error);
}

}  // namespace

bool decodeWebp(const uint8_t* data, size_t size, Bitmap& out, std::string& error) {
  WebPDecoderConfig config;
  // Fails when the libwebp in use does not match the version of the headers compiled against.
  if (!WebPInitDecoderConfig(&config)) {
    error = "WebP decoder unavailable";
    return false;
  }
  // Must precede the allocation: it fills config.input, which gives the buffer its sides.
  if (!readFeatures(data, size, config.input, error)) return false;
  Bitmap bitmap;
  bitmap.width = config.input.width;
  bitmap.height = config.input.height;
  try {
    bitmap.rgba.resize(size_t(bitmap.width) * size_t(bitmap.height) * 4);
  } catch (const std::bad_alloc&) {
    error = "not enough memory for the image";
    return false;
  }
  config.output.colorspace = MODE_RGBA;
  // libwebp writes straight into the bitmap's own vector, so that must not be resized until
  // WebPDecode returns. Rows are tight: 100 pixels give a stride of 400.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bitmap.rgba.data();
  config.output.u.RGBA.stride = bitmap.width * 4;
  config.output.u.RGBA.size = bitmap.rgba.size();
  VP8StatusCode status = WebPDecode(data, size, &config);
  WebPFreeDecBuffer(&config.output);  // releases nothing of ours with external memory, but is the protocol
  // A decode that stops midway may have filled some rows; they are dropped with the local bitmap
  // and out stays untouched.
  if (status != VP8_STATUS_OK) {
    error = status == VP8_STATUS_NOT_ENOUGH_DATA ? "truncated WebP data" : "damaged WebP data";
    return false;
  }
  out = std::move(bitmap);
  return true;
}

bool webpSize(const ByteSource& src, int& width, int& height, std::string& error) {
  // Every WebP header (simple, lossless or extended) fits well inside this prefix.
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(src.size(), 4096)));
  // The prefix is shortened to the source's size, so a small file is not read past its end.
  if (!src.read(0, head.data(), head.size())) {
    error = "cannot read the image file";
    return false;
  }
  WebPBitstreamFeatures features;
  if (!readFeatures(head.data(), head.size(), features, error)) return false;
  width = features.width;
  height = features.height;
  return true;
}

}  // namespace imageio
