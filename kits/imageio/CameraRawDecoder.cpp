#include "kits/imageio/CameraRawDecoder.h"

#include <dlfcn.h>
#include <libraw/libraw.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <new>

#include "kits/imageio/DecodeSupport.h"

namespace imageio {
namespace {

#define QUELLANE_TEXT(x) #x
#define QUELLANE_SONAME(n) "libraw_r.so." QUELLANE_TEXT(n)
// The thread-safe build, of the version whose header this file is compiled against.
constexpr const char* kLibRaw = QUELLANE_SONAME(LIBRAW_SHLIB_CURRENT);

// The C functions of LibRaw that are used, looked up by name once it is loaded.
struct LibRaw {
  decltype(&::libraw_init) init = nullptr;
  decltype(&::libraw_open_buffer) openBuffer = nullptr;
  decltype(&::libraw_set_dataerror_handler) setDataErrorHandler = nullptr;
  decltype(&::libraw_get_decoder_info) decoderInfo = nullptr;
  decltype(&::libraw_unpack) unpack = nullptr;
  decltype(&::libraw_dcraw_process) process = nullptr;
  decltype(&::libraw_dcraw_make_mem_image) makeMemImage = nullptr;
  decltype(&::libraw_dcraw_clear_mem) clearMem = nullptr;
  decltype(&::libraw_close) close = nullptr;
  decltype(&::libraw_strerror) strerror = nullptr;
  std::string error;
};

template <typename F>
bool find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

LibRaw load() {
  LibRaw l;
  // Kept to the end of the process: LibRaw's decoders keep tables of their own.
  void* library = dlopen(kLibRaw, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    const char* why = dlerror();
    l.error = std::string("camera raw photos cannot be read: ") + (why != nullptr ? why : kLibRaw);
    return l;
  }
  const bool complete = find(library, "libraw_init", l.init) && find(library, "libraw_open_buffer", l.openBuffer) &&
                        find(library, "libraw_set_dataerror_handler", l.setDataErrorHandler) &&
                        find(library, "libraw_get_decoder_info", l.decoderInfo) &&
                        find(library, "libraw_unpack", l.unpack) && find(library, "libraw_dcraw_process", l.process) &&
                        find(library, "libraw_dcraw_make_mem_image", l.makeMemImage) &&
                        find(library, "libraw_dcraw_clear_mem", l.clearMem) && find(library, "libraw_close", l.close) &&
                        find(library, "libraw_strerror", l.strerror);
  if (!complete) {
    l.init = nullptr;
    l.error = std::string("camera raw photos cannot be read: ") + kLibRaw + " is incomplete";
  }
  return l;
}

const LibRaw& theLibrary() {
  static std::once_flag once;
  static LibRaw library;
  std::call_once(once, [] { library = load(); });
  return library;
}

// One LibRaw object set for the program's decoding; closed however the decode ends. The damage LibRaw meets
// in the data is counted rather than printed: some of its decoders go on past it and fill the rest with
// whatever they read, which is no photo either.
class Decoder {
 public:
  explicit Decoder(const LibRaw& l) : l_(l) {
    raw_ = l_.init(0);
    if (raw_ == nullptr) return;
    l_.setDataErrorHandler(raw_, &Decoder::dataError, this);
    libraw_output_params_t& p = raw_->params;
    p.use_camera_wb = 1;  // the white balance the photo was taken with
    // The exposure it was taken with: LibRaw would otherwise brighten every photo until about 1 % of it is
    // white, so a dim or grey scene opens brighter than it was shot.
    p.no_auto_bright = 1;
    // Nor is the brightest value of a bright photo taken for white: with LibRaw's default it is whenever it
    // is above three quarters of the white level, and a sunlit wall or a grey card opens brighter than shot.
    p.adjust_maximum_thr = 0;
    p.output_color = 1;   // sRGB primaries
    p.output_bps = 8;
    p.gamm[0] = 1 / 2.4;  // and sRGB's tone curve
    p.gamm[1] = 12.92;
  }
  ~Decoder() {
    if (raw_ != nullptr) l_.close(raw_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  libraw_data_t* raw() const { return raw_; }
  // Opens the photo with open(raw()); NotRaw or Failed with the cause.
  template <typename Open>
  CameraRawAnswer open(Open open, std::string& error) {
    if (raw_ == nullptr) {
      error = "not enough memory";
      return CameraRawAnswer::Failed;
    }
    const int code = open(raw_);
    if (code == LIBRAW_SUCCESS) return CameraRawAnswer::Done;
    error = why(code);
    return code == LIBRAW_FILE_UNSUPPORTED ? CameraRawAnswer::NotRaw : CameraRawAnswer::Failed;
  }
  bool dataEndedEarly() const { return dataErrors_ > 0; }
  std::string why(int code) const { return std::string("camera raw photo: ") + l_.strerror(code); }

 private:
  static void dataError(void* self, const char*, int) { ++static_cast<Decoder*>(self)->dataErrors_; }

  const LibRaw& l_;
  libraw_data_t* raw_ = nullptr;
  int dataErrors_ = 0;
};

const LibRaw* loaded(std::string& error) {
  const LibRaw& l = theLibrary();
  if (l.init != nullptr) return &l;
  error = l.error;
  return nullptr;
}

// What decoding an opened file takes: its upright output size and the memory the decode needs in all.
struct RawPlan {
  int width = 0, height = 0;
  unsigned long long bytes = 0;
};

// LibRaw's working buffers beside the pictures (the demosaicing's tiles on each thread, the histogram).
constexpr unsigned long long kRawWorkingBytes = 64ULL << 20;

// Plans the decode of an opened file, as LibRaw will run it: the sensor's data as it unpacks it (a colour-filter
// mosaic at two bytes a pixel, whichever decoder reads it, the DNG's and Sony's among them; four samples of two
// bytes a pixel otherwise, and for the old decoders that write into the working picture with its margins),
// the four-sample working picture, its copy stretched to square pixels where the camera's are not (a DNG's
// DefaultScale), the 8-bit output and the RGBA result; and the file's bytes, which the decode holds.
bool planRaw(const LibRaw& l, const Decoder& d, uint64_t fileBytes, RawPlan& plan, std::string& error) {
  const libraw_image_sizes_t& s = d.raw()->sizes;
  if (!acceptImageSize(s.raw_width, s.raw_height, fileBytes, error)) return false;
  if (!acceptImageSize(s.width, s.height, fileBytes, error)) return false;
  // The stretch as LibRaw makes it: the short side of the pixels is lengthened, rounded to the nearest.
  const double aspect = s.pixel_aspect;
  if (!(aspect > 0) || !std::isfinite(aspect)) {
    error = "camera raw photo: damaged pixel shape";
    return false;
  }
  double w = s.width, h = s.height;
  if (aspect < 1) h = std::floor(h / aspect + 0.5);
  if (aspect > 1) w = std::floor(w * aspect + 0.5);
  if (!acceptImageSize(w < 1e9 ? (long long)w : 1000000000LL, h < 1e9 ? (long long)h : 1000000000LL, 0, error)) {
    return false;
  }
  libraw_decoder_info_t info{};
  l.decoderInfo(d.raw(), &info);
  const bool mosaic =
      d.raw()->idata.filters != 0 && (info.decoder_flags & LIBRAW_DECODER_LEGACY_WITH_MARGINS) == 0;
  const unsigned long long sample = mosaic ? 2 : 8;
  const unsigned long long sensor = (unsigned long long)s.raw_width * (s.raw_height + 8) * sample;
  const unsigned long long stored = (unsigned long long)s.width * s.height;
  const unsigned long long shown = (unsigned long long)w * (unsigned long long)h;
  const unsigned long long bytes =
      fileBytes + sensor + 8 * stored + (shown != stored ? 8 * shown : 0) + (3 + 4) * shown + kRawWorkingBytes;
  if (bytes > kMaxDecodeBytes) {
    error = std::string(kNeedsTooMuchMemory) + " (" + std::to_string((long long)w) + "x" +
            std::to_string((long long)h) + " pixels)";
    return false;
  }
  const bool turned = (s.flip & 4) != 0;
  plan.width = int(turned ? h : w);
  plan.height = int(turned ? w : h);
  plan.bytes = bytes;
  return true;
}

}  // namespace

CameraRawAnswer cameraRawSize(const uint8_t* data, size_t size, int& width, int& height, std::string& error) {
  const LibRaw* l = loaded(error);
  if (l == nullptr) return CameraRawAnswer::Failed;
  Decoder d(*l);
  // Opened from the same bytes in the same way as the decode, so the two read one header alike.
  const CameraRawAnswer opened = d.open(
      [&](libraw_data_t* raw) { return l->openBuffer(raw, const_cast<uint8_t*>(data), size); }, error);
  if (opened != CameraRawAnswer::Done) return opened;
  RawPlan plan;
  if (!planRaw(*l, d, size, plan, error)) return CameraRawAnswer::Failed;
  width = plan.width;
  height = plan.height;
  return CameraRawAnswer::Done;
}

CameraRawAnswer decodeCameraRaw(const uint8_t* data, size_t size, Bitmap& out, std::string& error) {
  const LibRaw* l = loaded(error);
  if (l == nullptr) return CameraRawAnswer::Failed;
  Decoder d(*l);
  // LibRaw only reads the buffer; its interface takes it as writable.
  const CameraRawAnswer opened = d.open(
      [&](libraw_data_t* raw) { return l->openBuffer(raw, const_cast<uint8_t*>(data), size); }, error);
  if (opened != CameraRawAnswer::Done) return opened;
  // Planned from the header before the sensor's data is allocated.
  RawPlan plan;
  if (!planRaw(*l, d, size, plan, error)) return CameraRawAnswer::Failed;
  int code = l->unpack(d.raw());
  if (code == LIBRAW_SUCCESS && !d.dataEndedEarly()) code = l->process(d.raw());
  if (d.dataEndedEarly()) {
    error = "image data is incomplete";
    return CameraRawAnswer::Failed;
  }
  if (code != LIBRAW_SUCCESS) {
    error = d.why(code);
    return CameraRawAnswer::Failed;
  }
  std::unique_ptr<libraw_processed_image_t, decltype(l->clearMem)> image(l->makeMemImage(d.raw(), &code),
                                                                         l->clearMem);
  if (!image) {
    error = d.why(code);
    return CameraRawAnswer::Failed;
  }
  if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8) {
    error = "camera raw photo: unexpected output";
    return CameraRawAnswer::Failed;
  }
  const int width = image->width, height = image->height;
  // The size told from the header is the size given: everything after is sized from it.
  if (width != plan.width || height != plan.height) {
    error = "camera raw photo: the picture does not have the size its header gives";
    return CameraRawAnswer::Failed;
  }
  Bitmap decoded;
  try {
    decoded.rgba.resize(size_t(width) * size_t(height) * 4);
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
    return CameraRawAnswer::Failed;
  }
  const uint8_t* rgb = image->data;
  uint8_t* rgba = decoded.rgba.data();
  for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i, rgb += 3, rgba += 4) {
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
    rgba[3] = 255;
  }
  decoded.width = width;
  decoded.height = height;
  out = std::move(decoded);
  return CameraRawAnswer::Done;
}

}  // namespace imageio
