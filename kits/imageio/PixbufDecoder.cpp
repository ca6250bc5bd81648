/*
 * Turns encoded picture bytes into 8-bit straight-alpha RGBA by feeding a GdkPixbufLoader and
 * listening to its signals. The handlers run while the loader is being written or closed and leave
 * what they learn in a LoadWatch, which the calling function reads afterwards. A full decode goes
 * through write, close, the refusal check, the loader's own error, the row check, orientation,
 * scaling and the copy, in that order, so that the most telling cause is the one reported. The
 * size query shares the same loader and handlers but stops feeding once the size is known.
 */
#include "kits/imageio/PixbufDecoder.h"

#include "kits/imageio/DecodeSupport.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace imageio {
namespace {

// What the size-prepared handler learnt, and whether it stopped the loader.
struct LoadWatch {
  // Makes the size handler stop the loader for every picture; the acceptance test is then left to
  // pixbufStoredSize.
  bool sizeOnly = false;
  bool sized = false;
  int width = 0;
  int height = 0;
  size_t encodedBytes = 0;
  // Kept apart from the loader's error: stopping the loader makes it fail in its own words, and
  // decodeWithPixbuf must report this refusal instead.
  bool refused = false;
  std::string refusal;
  // When set, the stored size the loader scales to while decoding.
  int targetWidth = 0;
  // Both sides must be positive to take effect. They are in the stored orientation, because the
  // loader scales before any turning.
  int targetHeight = 0;
  // Rows the format module reported as decoded: a file cut short leaves some out, and several modules
  // then close without an error, handing back a partly blank picture.
  std::vector<uint8_t> rowsDone;
};

void onAreaPrepared(GdkPixbufLoader* loader, gpointer user) {
  auto* watch = static_cast<LoadWatch*>(user);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // All rows start as not done. If this signal never comes the vector stays empty, which
  // allRowsDone counts as incomplete.
  if (pixbuf != nullptr) watch->rowsDone.assign(size_t(gdk_pixbuf_get_height(pixbuf)), 0);
}

void onAreaUpdated(GdkPixbufLoader*, int, int y, int, int height, gpointer user) {
  auto* watch = static_cast<LoadWatch*>(user);
  const long long rows = static_cast<long long>(watch->rowsDone.size());
  const long long from = std::max(0LL, static_cast<long long>(y));
  // The sum is made in long long so it cannot overflow int, and is then clamped to the picture:
  // with 10 rows, y = 8 and height = 5, only rows 8 and 9 are marked.
  const long long to = std::min(rows, static_cast<long long>(y) + height);
  for (long long r = from; r < to; ++r) watch->rowsDone[size_t(r)] = 1;
}

bool allRowsDone(const LoadWatch& watch) {
  return !watch.rowsDone.empty() &&
         std::find(watch.rowsDone.begin(), watch.rowsDone.end(), 0) == watch.rowsDone.end();
}

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer user) {
  auto* watch = static_cast<LoadWatch*>(user);
  // The size is recorded before anything can stop the loader, so pixbufStoredSize has it even when
  // the write then fails.
  watch->sized = true;
  watch->width = width;
  watch->height = height;
  if (!watch->sizeOnly && !acceptImageSize(width, height, watch->encodedBytes, watch->refusal)) {
    watch->refused = true;
  }
  // A zero size tells the format module to stop before it allocates the picture.
  if (watch->sizeOnly || watch->refused) {
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  } else if (watch->targetWidth > 0 && watch->targetHeight > 0) {
    gdk_pixbuf_loader_set_size(loader, watch->targetWidth, watch->targetHeight);
  }
}

// Owns a loader and always closes it before dropping it, as gdk-pixbuf requires.
class Loader {
 public:
  // The handlers keep the address of watch, and closing can still emit signals, so watch must
  // outlive this object: callers declare it first. On failure loader_ stays null and error is
  // filled; test the object before using it.
  Loader(ImageFormat format, LoadWatch& watch, std::string& error) {
    GError* err = nullptr;
    loader_ = gdk_pixbuf_loader_new_with_type(pixbufLoaderName(format), &err);
    if (loader_ == nullptr) {
      error = std::string("no decoder for this format: ") + (err ? err->message : "unknown");
      if (err) g_error_free(err);
      return;
    }
    g_signal_connect(loader_, "size-prepared", G_CALLBACK(onSizePrepared), &watch);
    g_signal_connect(loader_, "area-prepared", G_CALLBACK(onAreaPrepared), &watch);
    g_signal_connect(loader_, "area-updated", G_CALLBACK(onAreaUpdated), &watch);
  }
  ~Loader() {
    if (loader_ == nullptr) return;
    // Reached when a caller returns early, for instance after a failed read; the error no longer
    // interests anyone.
    if (!closed_) close(nullptr);
    g_object_unref(loader_);
  }
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  explicit operator bool() const { return loader_ != nullptr; }
  GdkPixbufLoader* get() const { return loader_; }

  bool write(const uint8_t* data, size_t size, std::string* error) {
    GError* err = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader_, data, size, &err);
    take(err, error);
    return ok;
  }
  bool close(std::string* error) {
    // Set before the call, so that a close that fails is not tried again by the destructor.
    closed_ = true;
    GError* err = nullptr;
    bool ok = gdk_pixbuf_loader_close(loader_, &err);
    take(err, error);
    return ok;
  }

 private:
  // Frees err in every case but keeps the first message: what a write reported is not overwritten
  // by what closing says later.
  static void take(GError* err, std::string* error) {
    if (err == nullptr) return;
    if (error != nullptr && error->empty()) *error = inOwnWords(err);
    g_error_free(err);
  }
  // The format modules word damage in their libraries' terms ("Fatal error reading PNG image file: bad
  // adaptive filter value"), which tell the user nothing they can act on.
  static std::string inOwnWords(const GError* err) {
    if (err->domain == GDK_PIXBUF_ERROR && err->code == GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY) {
      return "not enough memory for the image";
    }
    if (err->domain == GDK_PIXBUF_ERROR &&
        (err->code == GDK_PIXBUF_ERROR_CORRUPT_IMAGE || err->code == GDK_PIXBUF_ERROR_FAILED)) {
      return "damaged image data";
    }
    // Other errors pass through in the loader's own wording.
    return err->message;
  }

  GdkPixbufLoader* loader_ = nullptr;
  bool closed_ = false;
};

// libtiff's RGBA reader hands gdk-pixbuf colour multiplied by alpha even for straight-alpha files, while a
// pixbuf promises straight colour; undo it so TIFF agrees with every other format.
void unpremultiplyRow(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    uint8_t* px = row + x * 4;
    const unsigned a = px[3];
    if (a == 255) continue;
    // Rounded division by alpha: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap
    // catches a channel larger than its alpha, which would not fit a byte, and alpha 0 becomes
    // black rather than a division by zero.
    for (int c = 0; c < 3; ++c) px[c] = a == 0 ? 0 : uint8_t(std::min(255u, (px[c] * 255u + a / 2) / a));
  }
}

// Assigns out only at the very end, so a failure leaves the caller's bitmap as it was.
bool copyPixels(const GdkPixbuf* pixbuf, bool unpremultiply, Bitmap& out, std::string& error) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  // The encoded size is not known here, hence the 0.
  if (!acceptImageSize(width, height, 0, error)) return false;
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      channels != (alpha ? 4 : 3) || rowstride < width * channels) {
    error = "decoder produced an unexpected pixel layout";
    return false;
  }
  Bitmap bitmap;
  try {
    bitmap.rgba.resize(size_t(width) * size_t(height) * 4);
  } catch (const std::bad_alloc&) {
    error = "not enough memory for the image";
    return false;
  }
  bitmap.width = width;
  bitmap.height = height;
  const guint8* src = gdk_pixbuf_read_pixels(pixbuf);
  uint8_t* dst = bitmap.rgba.data();
  for (int y = 0; y < height; ++y) {
    // Source rows may be padded while output rows are tight: five RGB pixels take 15 bytes, often
    // stored in a 16-byte stride, and become 20 bytes of RGBA.
    const guint8* row = src + size_t(y) * size_t(rowstride);
    uint8_t* out_row = dst + size_t(y) * size_t(width) * 4;
    if (alpha) {
      std::memcpy(out_row, row, size_t(width) * 4);
      if (unpremultiply) unpremultiplyRow(out_row, width);
    } else {
      for (int x = 0; x < width; ++x) {
        out_row[x * 4] = row[x * 3];
        out_row[x * 4 + 1] = row[x * 3 + 1];
        out_row[x * 4 + 2] = row[x * 3 + 2];
        out_row[x * 4 + 3] = 255;
      }
    }
  }
  out = std::move(bitmap);
  return true;
}

}  // namespace

bool decodeWithPixbuf(const uint8_t* data, size_t size, ImageFormat format, Bitmap& out, std::string& error,
                      const DecodeTarget& target) {
  LoadWatch watch;
  watch.encodedBytes = size;
  // The target is given upright but the loader works on the stored picture: for a turned picture
  // wanted at 600 x 800 the loader is asked for 800 x 600.
  watch.targetWidth = target.turned ? target.height : target.width;
  watch.targetHeight = target.turned ? target.width : target.height;
  Loader loader(format, watch, error);
  if (!loader) return false;
  std::string loadError;
  bool ok = loader.write(data, size, &loadError);
  // Closing flushes what the loader still holds, so it can fail even after a good write. If the
  // write failed, its message stands and the result stays false whatever close returns.
  ok = loader.close(ok ? &loadError : nullptr) && ok;
  // Must come before the test of ok, since a refused picture also shows up as a loader failure.
  if (watch.refused) {
    error = watch.refusal;
    return false;
  }
  if (!ok) {
    error = loadError.empty() ? "damaged image data" : loadError;
    return false;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // borrowed; the first frame of a GIF
  if (pixbuf == nullptr) {
    error = "damaged image data";
    return false;
  }
  if (!allRowsDone(watch)) {
    error = "image data is incomplete";
    return false;
  }
  // Returns a reference of our own, even when nothing had to be turned, so it is released here
  // while the loader keeps its pixbuf. Quarter turns swap the sides, which is why the target is
  // compared after this step.
  GdkPixbuf* upright = gdk_pixbuf_apply_embedded_orientation(pixbuf);
  if (upright != nullptr && target.width > 0 && target.height > 0 &&
      (gdk_pixbuf_get_width(upright) != target.width || gdk_pixbuf_get_height(upright) != target.height)) {
    // A loader that cannot scale while decoding hands back the stored size.
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(upright, target.width, target.height, GDK_INTERP_BILINEAR);
    g_object_unref(upright);
    upright = scaled;
  }
  // Covers both a failed turn and a failed scaling.
  if (upright == nullptr) {
    error = "not enough memory for the image";
    return false;
  }
  bool copied = copyPixels(upright, format == ImageFormat::Tiff, out, error);
  g_object_unref(upright);
  return copied;
}

bool scaleBitmap(Bitmap& bitmap, int width, int height, std::string& error) {
  if (bitmap.width == width && bitmap.height == height) return true;
  // Wraps the bitmap's own memory without copying or owning it, so the rows must be tight RGBA.
  // The wrapper is dropped before copyPixels replaces that memory; the scaled pixbuf has its own.
  GdkPixbuf* source = gdk_pixbuf_new_from_data(bitmap.rgba.data(), GDK_COLORSPACE_RGB, true, 8, bitmap.width,
                                               bitmap.height, bitmap.width * 4, nullptr, nullptr);
  GdkPixbuf* scaled =
      source != nullptr ? gdk_pixbuf_scale_simple(source, width, height, GDK_INTERP_BILINEAR) : nullptr;
  if (source != nullptr) g_object_unref(source);
  if (scaled == nullptr) {
    error = "not enough memory for the image";
    return false;
  }
  const bool copied = copyPixels(scaled, false, bitmap, error);
  g_object_unref(scaled);
  return copied;
}

bool pixbufStoredSize(const ByteSource& src, ImageFormat format, int& width, int& height, std::string& error) {
  LoadWatch watch;
  watch.sizeOnly = true;
  Loader loader(format, watch, error);
  if (!loader) return false;
  constexpr size_t kChunk = 64 * 1024;
  std::vector<uint8_t> chunk(kChunk);
  const uint64_t total = src.size();
  std::string loadError;
  for (uint64_t offset = 0; offset < total && !watch.sized;) {
    // The last chunk is shorter: 150000 bytes go as 65536, 65536 and 18928.
    size_t n = size_t(std::min<uint64_t>(kChunk, total - offset));
    if (!src.read(offset, chunk.data(), n)) {
      error = "cannot read the image file";
      return false;
    }
    // A write that fails because the size handler stopped the loader lands here with sized already
    // set, so its error is ignored below.
    if (!loader.write(chunk.data(), n, &loadError)) break;
    offset += n;
  }
  // Closing after a deliberate stop reports an error of its own; only the size matters here.
  if (!watch.sized) {
    // The whole input went by, or a write failed, without a size being announced. Some loaders may
    // only finish on close, so the finished picture's size is the last resort.
    bool closed = loader.close(&loadError);
    GdkPixbuf* pixbuf = closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf == nullptr) {
      error = loadError.empty() ? "damaged image data" : loadError;
      return false;
    }
    watch.width = gdk_pixbuf_get_width(pixbuf);
    watch.height = gdk_pixbuf_get_height(pixbuf);
  }
  // The handler skipped this test in size-only mode; here it gets the full encoded size, as a
  // decode would give it.
  if (!acceptImageSize(watch.width, watch.height, src.size(), error)) return false;
  width = watch.width;
  height = watch.height;
  return true;
}

}  // namespace imageio
