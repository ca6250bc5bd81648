#include "kits/imageio/CameraRawDecoder.h"

#include <dlfcn.h>
#include <libraw/libraw.h>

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
  decltype(&::libraw_open_file) openFile = nullptr;
  decltype(&::libraw_set_dataerror_handler) setDataErrorHandler = nullptr;
  decltype(&::libraw_adjust_sizes_info_only) adjustSizesInfoOnly = nullptr;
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
                        find(library, "libraw_open_file", l.openFile) &&
                        find(library, "libraw_set_dataerror_handler", l.setDataErrorHandler) &&
                        find(library, "libraw_adjust_sizes_info_only", l.adjustSizesInfoOnly) &&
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
  // Opens the photo with open(raw()); false with the cause.
  template <typename Open>
  bool open(Open open, std::string& error) {
    if (raw_ == nullptr) {
      error = "not enough memory";
      return false;
    }
    const int code = open(raw_);
    if (code == LIBRAW_SUCCESS) return true;
    error = why(code);
    return false;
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

// The upright output size of an opened file.
bool openedSize(const LibRaw& l, Decoder& d, uint64_t fileBytes, int& width, int& height, std::string& error) {
  const libraw_image_sizes_t& s = d.raw()->sizes;
  // The sensor's whole area is allocated before anything else: it is held to the same limit as a picture.
  if (!acceptImageSize(s.raw_width, s.raw_height, fileBytes, error)) return false;
  const int code = l.adjustSizesInfoOnly(d.raw());
  if (code != LIBRAW_SUCCESS) {
    error = d.why(code);
    return false;
  }
  if (!acceptImageSize(s.iwidth, s.iheight, fileBytes, error)) return false;
  width = s.iwidth;
  height = s.iheight;
  return true;
}

}  // namespace

bool cameraRawSize(const std::string& path, uint64_t fileBytes, int& width, int& height, std::string& error) {
  const LibRaw* l = loaded(error);
  if (l == nullptr) return false;
  Decoder d(*l);
  if (!d.open([&](libraw_data_t* raw) { return l->openFile(raw, path.c_str()); }, error)) return false;
  return openedSize(*l, d, fileBytes, width, height, error);
}

bool decodeCameraRaw(const uint8_t* data, size_t size, Bitmap& out, std::string& error) {
  const LibRaw* l = loaded(error);
  if (l == nullptr) return false;
  Decoder d(*l);
  // LibRaw only reads the buffer; its interface takes it as writable.
  if (!d.open([&](libraw_data_t* raw) { return l->openBuffer(raw, const_cast<uint8_t*>(data), size); }, error)) {
    return false;
  }
  // The limit is checked on the header's size before the sensor's data is allocated.
  const libraw_image_sizes_t& s = d.raw()->sizes;
  if (!acceptImageSize(s.raw_width, s.raw_height, size, error) || !acceptImageSize(s.width, s.height, size, error)) {
    return false;
  }
  int code = l->unpack(d.raw());
  if (code == LIBRAW_SUCCESS && !d.dataEndedEarly()) code = l->process(d.raw());
  if (d.dataEndedEarly()) {
    error = "image data is incomplete";
    return false;
  }
  if (code != LIBRAW_SUCCESS) {
    error = d.why(code);
    return false;
  }
  std::unique_ptr<libraw_processed_image_t, decltype(l->clearMem)> image(l->makeMemImage(d.raw(), &code),
                                                                         l->clearMem);
  if (!image) {
    error = d.why(code);
    return false;
  }
  if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8) {
    error = "camera raw photo: unexpected output";
    return false;
  }
  const int width = image->width, height = image->height;
  if (!acceptImageSize(width, height, 0, error)) return false;
  Bitmap decoded;
  try {
    decoded.rgba.resize(size_t(width) * size_t(height) * 4);
  } catch (const std::bad_alloc&) {
    error = "not enough memory";
    return false;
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
  return true;
}

}  // namespace imageio
