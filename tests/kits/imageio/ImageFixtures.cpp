/*
 * Builds small encoded images in memory, some by calling the real codec libraries and some by
 * writing the container bytes by hand. The encoders take a Picture of straight RGBA bytes and
 * return the finished bytes as a vector, and the libraries' failures become exceptions. The put
 * helpers append integers in a fixed byte order, and the TIFF writers work out their offsets
 * before writing, so layout sums and the order of appends have to change together. The header
 * claimers state a size freely and put only a little data behind it. TempDir turns such bytes into
 * files for code that needs a path.
 */
#include "ImageFixtures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace imageio_test {
namespace {

// Only the low 16 bits of v are written; higher ones drop out silently.
void put16le(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32le(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void put32be(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void append(Bytes& b, const char* s, size_t n) { b.insert(b.end(), s, s + n); }

// Writes length, type, data and checksum. The length counts the data alone, while the CRC covers
// type and data together, hence the joined body. type must have at least four characters.
void pngChunk(Bytes& b, const char* type, const Bytes& data) {
  put32be(b, uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  b.insert(b.end(), body.begin(), body.end());
  put32be(b, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

}  // namespace

Picture samplePicture(bool withAlpha) {
  Picture p;
  p.width = 3;
  p.height = 2;
  p.rgba = {255, 0,   0,   255, 0,   255, 0,   255, 0,   0,   255, 255,
            255, 255, 255, 255, 0,   0,   0,   255, 200, 100, 50,  withAlpha ? uint8_t(128) : uint8_t(255)};
  return p;
}

Picture halvesPicture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.rgba.data() + (size_t(y) * width + x) * 4;
      // Integer division gives an odd width its extra column on the blue side: width 3 has one red
      // and two blue columns, and width 1 is all blue.
      bool left = x < width / 2;
      px[0] = left ? 255 : 0;
      px[1] = 0;
      px[2] = left ? 0 : 255;
      px[3] = 255;
    }
  }
  return p;
}

Bytes encodeWithPixbuf(const char* type, const Picture& picture, bool withAlpha) {
  const int channels = withAlpha ? 4 : 3;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, picture.width, picture.height);
  guint8* dst = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // The source holds four bytes a pixel, so copying three drops the alpha. Rows are addressed
      // through the stride because a pixbuf may pad them.
      std::memcpy(dst + y * stride + x * channels, picture.at(x, y), size_t(channels));
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* err = nullptr;
  // JPEG gets top quality to keep the coding loss small. The other types are saved without
  // options, since a saver may reject a key it does not know.
  gboolean ok = std::strcmp(type, "jpeg") == 0
                    ? gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &err, "quality", "100", nullptr)
                    : gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &err, nullptr);
  // Released before the result is looked at, so that success and failure both give it back.
  g_object_unref(pixbuf);
  if (!ok) {
    // The message is copied first because freeing the error frees its text too.
    std::string why = err ? err->message : "unknown";
    if (err) g_error_free(err);
    throw std::runtime_error("cannot encode " + std::string(type) + ": " + why);
  }
  Bytes bytes(reinterpret_cast<uint8_t*>(buffer), reinterpret_cast<uint8_t*>(buffer) + size);
  g_free(buffer);
  return bytes;
}

Bytes encodeWebpLossless(const Picture& picture) {
  uint8_t* out = nullptr;
  // The stride is in bytes, hence width times 4. The result is 0 on failure. The library's default
  // settings may change the colour of fully transparent pixels.
  size_t size = WebPEncodeLosslessRGBA(picture.rgba.data(), picture.width, picture.height, picture.width * 4, &out);
  if (size == 0) throw std::runtime_error("cannot encode WebP");
  Bytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

// Indexes the pixels against a palette built on the way, then streams the rows through giflib.
// Only alpha 0 counts as transparent; any other alpha is stored as opaque. Indices are single
// bytes, so the palette, including the transparent entry, must stay within 256 colours.
Bytes encodeGif(const Picture& picture) {
  // Palette of the distinct opaque colours, plus a transparent entry when needed.
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> indices;
  int transparent = -1;
  for (int i = 0; i < picture.width * picture.height; ++i) {
    const uint8_t* px = picture.rgba.data() + size_t(i) * 4;
    if (px[3] == 0) {
      if (transparent < 0) {
        transparent = int(colours.size());
        colours.push_back({0, 0, 0});
      }
      indices.push_back(GifPixelType(transparent));
      continue;
    }
    int found = -1;
    for (size_t c = 0; c < colours.size(); ++c) {
      // The transparent entry is stored as black, so it is skipped here; otherwise an opaque black
      // pixel could match it and vanish.
      if (int(c) != transparent && colours[c].Red == px[0] && colours[c].Green == px[1] && colours[c].Blue == px[2]) {
        found = int(c);
      }
    }
    if (found < 0) {
      found = int(colours.size());
      colours.push_back({px[0], px[1], px[2]});
    }
    indices.push_back(GifPixelType(found));
  }
  // A GIF colour table has a power of two entries, so the palette is padded with black. The six
  // colours of samplePicture need 3 bits and grow to 8 entries; a single colour still takes 1 bit
  // and 2 entries.
  int bits = 1;
  while ((1 << bits) < int(colours.size())) ++bits;
  colours.resize(size_t(1) << bits, GifColorType{0, 0, 0});

  struct Sink {
    Bytes bytes;
  } sink;
  auto writer = [](GifFileType* gif, const GifByteType* data, int n) -> int {
    auto* s = static_cast<Sink*>(gif->UserData);
    s->bytes.insert(s->bytes.end(), data, data + n);
    // Returning the full count tells giflib that the write succeeded; a smaller one would count as
    // an error.
    return n;
  };
  int err = 0;
  GifFileType* gif = EGifOpen(&sink, writer, &err);
  if (gif == nullptr) throw std::runtime_error("cannot open GIF writer");
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  // Has to come before the screen descriptor, because the signature is written with it.
  // Transparency needs the 89a form.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, bits, 0, map) == GIF_OK;
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // The control extension applies to the image that follows it, so it goes out before the image
    // descriptor.
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < picture.height; ++y) {
    ok = EGifPutLine(gif, indices.data() + size_t(y) * picture.width, picture.width) == GIF_OK;
  }
  // The screen descriptor call made its own copy of the map, so this one can go before the file is
  // closed.
  GifFreeMapObject(map);
  // The close stands first in the condition so that it runs even after an earlier failure and
  // frees the writer. It also writes the trailer, so the bytes are complete only after it.
  if (EGifCloseFile(gif, &err) != GIF_OK || !ok) throw std::runtime_error("cannot encode GIF");
  return sink.bytes;
}

Bytes encodePnm(const Picture& picture) {
  std::string head = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  Bytes b(head.begin(), head.end());
  for (size_t i = 0; i < picture.rgba.size(); i += 4) b.insert(b.end(), &picture.rgba[i], &picture.rgba[i] + 3);
  return b;
}

namespace {
// One 12-byte directory entry. The last field holds the value itself when it fits in four bytes,
// otherwise its offset from the start of the file. Types used here are 2 for text, 3 for short and
// 4 for long.
struct TiffEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

// One image file directory: its entry count, the entries (a single short stands in the value's first half) and
// the zero that says no directory follows.
void putTiffDirectory(Bytes& b, const std::vector<TiffEntry>& entries) {
  put16le(b, unsigned(entries.size()));
  for (const auto& e : entries) {
    put16le(b, e.tag);
    put16le(b, e.type);
    put32le(b, e.count);
    if (e.type == 3 && e.count == 1) {
      put16le(b, e.value);
      put16le(b, 0);
    } else {
      put32le(b, e.value);
    }
  }
  put32le(b, 0);
}

Bytes rgbOf(const Picture& picture) {
  Bytes rgb;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) rgb.insert(rgb.end(), &picture.rgba[i], &picture.rgba[i] + 3);
  return rgb;
}

// Lays out a one-strip TIFF. A negative extraSamples means three samples a pixel; otherwise there
// are four and the number says what the fourth is. The pixels are not compared with width and
// height, which lets tiffHeaderClaiming pass a mismatch.
Bytes tiffWith(uint32_t width, uint32_t height, int orientation, const Bytes& pixels, int extraSamples = -1) {
  // Header, then the directory, then bits-per-sample values, then the strip.
  const uint32_t samples = extraSamples >= 0 ? 4 : 3;
  std::vector<TiffEntry> entries = {{256, 4, 1, width},  {257, 4, 1, height}, {258, 3, samples, 0},
                                    {259, 3, 1, 1},      {262, 3, 1, 2},      {273, 4, 1, 0},
                                    {277, 3, 1, samples}, {278, 4, 1, height}, {279, 4, 1, uint32_t(pixels.size())}};
  // Tags must ascend within a directory. Position 6 lies between 273 and 277, where 274 belongs;
  // 338 is the highest tag and goes last.
  if (orientation > 0) entries.insert(entries.begin() + 6, {274, 3, 1, uint32_t(orientation)});
  if (extraSamples >= 0) entries.push_back({338, 3, 1, uint32_t(extraSamples)});
  const uint32_t directory = 8;
  // The offsets depend on the number of entries, so they are filled in only once the list is
  // complete. With an orientation and no alpha there are 10 entries: the bits stand at 8 + 2 + 120
  // + 4 = 134 and the strip at 140.
  const uint32_t bitsAt = directory + 2 + uint32_t(entries.size()) * 12 + 4;
  const uint32_t stripAt = bitsAt + 2 * samples;
  for (auto& e : entries) {
    if (e.tag == 258) e.value = bitsAt;
    if (e.tag == 273) e.value = stripAt;
  }
  Bytes b;
  append(b, "II*\0", 4);
  put32le(b, directory);
  putTiffDirectory(b, entries);
  for (uint32_t i = 0; i < samples; ++i) put16le(b, 8);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}
}  // namespace

Bytes encodeTiff(const Picture& picture, int orientation) {
  return tiffWith(uint32_t(picture.width), uint32_t(picture.height), orientation, rgbOf(picture));
}

Bytes encodeTiffWithMakeAndReducedCopy(const Picture& picture, uint16_t subDirectoriesTag, const std::string& make,
                                       int bits, bool grey) {
  Picture half;
  half.width = std::max(1, picture.width / 2);
  half.height = std::max(1, picture.height / 2);
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      // Takes the top left pixel of each 2 x 2 block without averaging, so the copy holds only
      // colours found in the picture. A 3 x 2 picture shrinks to its first pixel.
      const uint8_t* px = picture.at(x * 2, y * 2);
      half.rgba.insert(half.rgba.end(), px, px + 4);
    }
  }
  const uint32_t samples = grey ? 1 : 3;
  // Grey takes the red channel; 16-bit samples are the 8-bit ones times 257, so both depths show one picture.
  auto stored = [&](const Picture& p) {
    Bytes out;
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
      for (uint32_t c = 0; c < samples; ++c) {
        if (bits == 16) put16le(out, p.rgba[i + c] * 257u);
        else out.push_back(p.rgba[i + c]);
      }
    }
    return out;
  };
  const Bytes full = stored(picture), reduced = stored(half);
  // The count includes the closing null and the room is rounded up to even, since TIFF offsets
  // should fall on even bytes. A name of 8 letters counts 9 bytes and takes 10.
  const uint32_t makeBytes = uint32_t(make.size() + 1), makeRoom = makeBytes + (makeBytes % 2);
  // Bits per sample stand in the entry for one sample, after the directory for three.
  const uint32_t bitsRoom = samples == 3 ? 6 : 0;
  const uint16_t photometric = grey ? 1 : 2;
  // Header; first directory (11 entries); its values (bits, make, strip); the reduced copy's directory (10
  // entries); its values (bits, strip).
  const uint32_t dir0 = 8, values0 = dir0 + 2 + 11 * 12 + 4;
  const uint32_t bits0 = values0, make0 = bits0 + bitsRoom, strip0 = make0 + makeRoom;
  const uint32_t dir1 = strip0 + uint32_t(full.size()) + (full.size() % 2);
  const uint32_t bits1 = dir1 + 2 + 10 * 12 + 4, strip1 = bits1 + bitsRoom;
  const uint32_t bitsValue0 = samples == 3 ? bits0 : uint32_t(bits), bitsValue1 = samples == 3 ? bits1 : uint32_t(bits);
  Bytes b;
  append(b, "II*\0", 4);
  put32le(b, dir0);
  // The caller's tag comes last, so it must be above 279 to keep the tags ascending. Its value is
  // the offset of the second directory, which is not chained to the first.
  putTiffDirectory(b, {{256, 4, 1, uint32_t(picture.width)}, {257, 4, 1, uint32_t(picture.height)},
                       {258, 3, samples, bitsValue0}, {259, 3, 1, 1}, {262, 3, 1, photometric},
                       {271, 2, makeBytes, make0}, {273, 4, 1, strip0}, {277, 3, 1, samples},
                       {278, 4, 1, uint32_t(picture.height)}, {279, 4, 1, uint32_t(full.size())},
                       {subDirectoriesTag, 4, 1, dir1}});
  if (samples == 3) for (int i = 0; i < 3; ++i) put16le(b, unsigned(bits));
  append(b, make.c_str(), makeBytes);
  if (makeBytes % 2) b.push_back(0);
  b.insert(b.end(), full.begin(), full.end());
  // Matches the odd byte counted in dir1; without it the second directory would start one byte
  // early.
  if (full.size() % 2) b.push_back(0);
  // Tag 254 with value 1 marks this image as a reduced copy of another.
  putTiffDirectory(b, {{254, 4, 1, 1}, {256, 4, 1, uint32_t(half.width)}, {257, 4, 1, uint32_t(half.height)},
                       {258, 3, samples, bitsValue1}, {259, 3, 1, 1}, {262, 3, 1, photometric}, {273, 4, 1, strip1},
                       {277, 3, 1, samples}, {278, 4, 1, uint32_t(half.height)},
                       {279, 4, 1, uint32_t(reduced.size())}});
  if (samples == 3) for (int i = 0; i < 3; ++i) put16le(b, unsigned(bits));
  b.insert(b.end(), reduced.begin(), reduced.end());
  return b;
}

Bytes encodeTiffWithAlpha(const Picture& picture, bool associated) {
  Bytes rgba = picture.rgba;
  if (associated) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
      // Adding 127 before dividing by 255 rounds to the nearest value. Colour 200, 100, 50 at
      // alpha 128 is stored as 100, 50, 25.
      for (int c = 0; c < 3; ++c) rgba[i + c] = uint8_t((rgba[i + c] * rgba[i + 3] + 127) / 255);
    }
  }
  // Extra sample 1 means associated alpha and 2 unassociated. Orientation 0 leaves that tag out.
  return tiffWith(uint32_t(picture.width), uint32_t(picture.height), 0, rgba, associated ? 1 : 2);
}

Bytes withExifOrientation(const Bytes& jpeg, int orientation) {
  Bytes exif;
  append(exif, "Exif\0\0", 6);
  append(exif, "MM\0*", 4);  // big-endian, unlike the TIFF fixtures, to cover both byte orders
  // The offset counts from the byte order mark, not from the Exif prefix before it.
  put32be(exif, 8);
  exif.push_back(0);
  exif.push_back(1);  // one entry
  // Tag 0x0112, a short, count 1. In big-endian order a short fills the first two bytes of the
  // value field, and the last two are padding.
  exif.insert(exif.end(), {0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0, uint8_t(orientation), 0, 0});
  put32be(exif, 0);
  // The length counts its own two bytes but not the marker: 32 bytes of EXIF give 34.
  Bytes segment = {0xFF, 0xE1, uint8_t((exif.size() + 2) >> 8), uint8_t(exif.size() + 2)};
  segment.insert(segment.end(), exif.begin(), exif.end());
  // Splits after the two-byte start marker, so the input must hold at least that. The segments it
  // already had follow the new one unchanged.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

Bytes pngHeaderClaiming(uint32_t width, uint32_t height) {
  Bytes b;
  append(b, "\x89PNG\r\n\x1a\n", 8);
  Bytes ihdr;
  put32be(ihdr, width);
  put32be(ihdr, height);
  // 8 bits a sample, colour type 6 (RGBA), then the standard compression and filter methods and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  pngChunk(b, "IHDR", ihdr);
  // One compressed row of zeros; the rest is missing.
  Bytes raw(size_t(std::min<uint32_t>(width, 4096)) * 4 + 1, 0);
  // Sized for the worst case, then cut to what compress reports.
  Bytes packed(compressBound(uLong(raw.size())));
  uLongf packedSize = uLongf(packed.size());
  compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
  packed.resize(packedSize);
  pngChunk(b, "IDAT", packed);
  pngChunk(b, "IEND", {});
  return b;
}

Bytes bmpHeaderClaiming(int32_t width, int32_t height) {
  Bytes b;
  append(b, "BM", 2);
  // The whole file: 14 bytes of file header, 40 of info header and 64 of filler. The pixel offset
  // below is the first two added, 54.
  put32le(b, 54 + 64);
  put32le(b, 0);
  put32le(b, 54);
  put32le(b, 40);
  put32le(b, uint32_t(width));
  // The cast keeps the bits of a negative height, which in a BMP means rows stored top first.
  put32le(b, uint32_t(height));
  put16le(b, 1);
  put16le(b, 24);
  for (int i = 0; i < 6; ++i) put32le(b, 0);
  b.resize(b.size() + 64, 0x7f);
  return b;
}

Bytes pnmHeaderClaiming(uint32_t width, uint32_t height) {
  std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes b(head.begin(), head.end());
  b.resize(b.size() + 64, 0x7f);
  return b;
}

Bytes gifHeaderClaiming(uint16_t width, uint16_t height) {
  Bytes b;
  append(b, "GIF89a", 6);
  put16le(b, width);
  put16le(b, height);
  // 0x80 announces a global table of two colours; background index and aspect ratio follow, then
  // black and white.
  b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // 2-colour table
  b.push_back(0x2C);
  put16le(b, 0);
  put16le(b, 0);
  put16le(b, width);
  put16le(b, height);
  b.push_back(0);
  b.insert(b.end(), {2, 2, 0x4C, 0x01, 0, 0x3B});  // minimal LZW data, then the trailer
  return b;
}

// The strip's byte count states the 64 bytes really present, so only width and height are out of
// proportion.
Bytes tiffHeaderClaiming(uint32_t width, uint32_t height) { return tiffWith(width, height, 1, Bytes(64, 0x7f)); }

Bytes webpHeaderClaiming(uint32_t width, uint32_t height) {
  Bytes vp8x;
  put32le(vp8x, 0);  // no flags
  // The extended header stores each side minus one in 24 bits: 1 is written as 0, and 16777216 is
  // the largest side it can state.
  for (int i = 0; i < 3; ++i) vp8x.push_back(uint8_t((width - 1) >> (8 * i)));
  for (int i = 0; i < 3; ++i) vp8x.push_back(uint8_t((height - 1) >> (8 * i)));
  // A tiny real lossless bitstream follows the extended header.
  Picture one = samplePicture(false);
  Bytes small = encodeWebpLossless(one);
  // Skips the 12 bytes of the small file's own RIFF header and keeps its chunks, whose bitstream
  // still says 3 x 2.
  Bytes chunks(small.begin() + 12, small.end());
  Bytes b;
  append(b, "RIFF", 4);
  // The RIFF size counts everything after itself: the WEBP mark, the 8-byte chunk header, its
  // 10-byte payload and the copied chunks.
  put32le(b, uint32_t(4 + 8 + vp8x.size() + chunks.size()));
  append(b, "WEBP", 4);
  append(b, "VP8X", 4);
  put32le(b, uint32_t(vp8x.size()));
  b.insert(b.end(), vp8x.begin(), vp8x.end());
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

namespace {
void putLittle32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Writes the closing null too, which is how EXR ends its names.
void putText(Bytes& b, const std::string& text) { b.insert(b.end(), text.c_str(), text.c_str() + text.size() + 1); }
}  // namespace

Bytes exrFile(uint32_t version, const std::vector<ExrAttribute>& attributes, size_t padding) {
  Bytes b{0x76, 0x2f, 0x31, 0x01};
  putLittle32(b, version);
  for (const ExrAttribute& a : attributes) {
    putText(b, a.name);
    putText(b, a.type);
    putLittle32(b, uint32_t(a.value.size()));
    b.insert(b.end(), a.value.begin(), a.value.end());
  }
  // An empty name, a lone null, ends the attribute list.
  b.push_back(0);
  b.resize(b.size() + padding, 0);
  return b;
}

ExrAttribute exrBox(const char* name, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  ExrAttribute a{name, "box2i", {}};
  for (int32_t v : {x0, y0, x1, y1}) putLittle32(a.value, uint32_t(v));
  return a;
}

std::vector<ExrAttribute> exrAttributes(int32_t width, int32_t height, const std::string& channels) {
  ExrAttribute list{"channels", "chlist", {}};
  // Each channel takes 18 bytes: a letter, its null and four 32-bit fields. The default four
  // channels and the closing null make 73. Letters are written in the order given, and the default
  // is alphabetical.
  for (char c : channels) {
    putText(list.value, std::string(1, c));
    for (uint32_t v : {2u, 0u, 1u, 1u}) putLittle32(list.value, v);  // float, not linear, sampling 1 x 1
  }
  list.value.push_back(0);
  auto floatBytes = [](std::initializer_list<float> values) {
    Bytes b;
    for (float f : values) {
      uint32_t v;
      // Copies the bit pattern, so 1.0 is stored as 0x3F800000 and not converted to the integer 1.
      std::memcpy(&v, &f, 4);
      putLittle32(b, v);
    }
    return b;
  };
  return {list,
          {"compression", "compression", {0}},
          exrBox("dataWindow", 0, 0, width - 1, height - 1),
          exrBox("displayWindow", 0, 0, width - 1, height - 1),
          {"lineOrder", "lineOrder", {0}},
          {"pixelAspectRatio", "float", floatBytes({1.0f})},
          {"screenWindowCenter", "v2f", floatBytes({0.0f, 0.0f})},
          {"screenWindowWidth", "float", floatBytes({1.0f})}};
}

Bytes jpegClaiming(uint16_t width, uint16_t height) {
  Bytes jpeg = encodeWithPixbuf("jpeg", halvesPicture(16, 8), false);
  // Looks byte by byte for a baseline or progressive frame header and changes the first one found.
  // The bound keeps i + 8 inside the buffer.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      // Marker, length and precision take the first five bytes; then come height and width, high
      // byte first. A width of 40000 is written as 0x9C, 0x40.
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  throw std::runtime_error("no frame header in the JPEG");
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "imageio-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and pattern
  // holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code is used so that a failed removal does not throw from the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const Bytes& bytes) const {
  std::string file = path_ + "/" + name;
  // An existing file of the same name is replaced. The stream closes on return, so the data is
  // handed over before the caller opens the path.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return file;
}

}  // namespace imageio_test
