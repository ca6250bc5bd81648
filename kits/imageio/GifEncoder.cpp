/*
 * Writes one RGBA picture as a single-frame GIF held in memory. The pixels are first reduced to
 * palette indices, then giflib is driven in the order the format needs: screen, optional
 * transparency extension, image description, rows, close. Its output gathers in a local vector
 * that reaches the caller only when every step, closing included, has succeeded.
 */
#include "kits/imageio/GifEncoder.h"

#include <gif_lib.h>

#include "kits/imageio/ColourQuantizer.h"

#include <new>

namespace imageio {
namespace {

// giflib's write callback: UserData is the vector given to EGifOpen, and returning the full size
// reports that all bytes were taken.
int appendToVector(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// Closes the encoder however the encode ends.
struct GifWriter {
  GifFileType* gif = nullptr;
  ~GifWriter() {
    if (gif != nullptr) EGifCloseFile(gif, nullptr);
  }
  bool close(int& code) {
    GifFileType* g = gif;
    // Cleared before closing so the destructor cannot close the same handle a second time.
    gif = nullptr;
    return EGifCloseFile(g, &code) == GIF_OK;
  }
};

std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF encoder: ") + (text != nullptr ? text : "failed");
}

}  // namespace

bool encodeGif(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out, std::string& error) {
  // GIF stores each side in 16 bits, hence the limit of 65535.
  if (rgba == nullptr || width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    error = "GIF encoder: the picture must be 1 to 65535 pixels a side";
    return false;
  }
  const size_t count = size_t(width) * size_t(height);
  bool transparent = false;
  for (size_t i = 0; i < count && !transparent; ++i) transparent = rgba[i * 4 + 3] < 128;
  // One palette entry is kept back for transparency when the picture needs it.
  std::vector<PaletteColour> colours;
  std::vector<GifByteType> indices;
  try {
    quantizeColours(rgba, count, transparent ? 255 : 256, colours, indices);
  } catch (const std::bad_alloc&) {
    error = "GIF encoder: not enough memory";
    return false;
  }
  GifColorType palette[256] = {};
  for (size_t i = 0; i < colours.size(); ++i) palette[i] = {colours[i][0], colours[i][1], colours[i][2]};
  int transparentIndex = NO_TRANSPARENT_COLOR;
  if (transparent) {
    // With at most 255 colours asked for, the quantizer's indices end at 254, so 255 is free. It
    // left see-through pixels at index 0, a real colour, so they are moved here.
    transparentIndex = 255;
    for (size_t i = 0; i < count; ++i) {
      if (rgba[i * 4 + 3] < 128) indices[i] = GifByteType(transparentIndex);
    }
  }
  // The colour table of a GIF always has a power-of-two size.
  ColorMapObject* map = GifMakeMapObject(256, palette);
  if (map == nullptr) {
    error = "GIF encoder: not enough memory";
    return false;
  }

  std::vector<uint8_t> bytes;
  int code = 0;
  GifWriter writer;
  writer.gif = EGifOpen(&bytes, appendToVector, &code);
  if (writer.gif == nullptr) {
    GifFreeMapObject(map);
    error = gifError(code);
    return false;
  }
  // Graphics control extensions belong to GIF89a; the version is set before the screen description
  // because that call writes the file's signature.
  EGifSetGifVersion(writer.gif, true);
  bool ok = EGifPutScreenDesc(writer.gif, width, height, 8, 0, map) == GIF_OK;
  if (ok && transparent) {
    GraphicsControlBlock gcb = {};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparentIndex;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    // The extension applies to the image that follows it, so it goes before the image description.
    ok = EGifPutExtension(writer.gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(writer.gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y) {
    ok = EGifPutLine(writer.gif, indices.data() + size_t(y) * size_t(width), width) == GIF_OK;
  }
  if (!ok) code = writer.gif->Error;
  GifFreeMapObject(map);
  // Closing writes the trailer byte, so the GIF is complete only after this succeeds.
  const bool closed = writer.close(code);
  if (!ok || !closed) {
    error = gifError(code);
    return false;
  }
  out = std::move(bytes);
  return true;
}

}  // namespace imageio
