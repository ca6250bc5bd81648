#include "plugin/PreviewComposer.h"

#include <malloc.h>
#include <pthread.h>

#include <utility>

#include "kits/threads/ThreadName.h"

namespace plugin {

namespace {

size_t bytesOf(cairo_surface_t* s) {
  return s ? static_cast<size_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s) : 0;
}

}  // namespace

PreviewComposer::PreviewComposer(Composed composed, std::chrono::milliseconds rest)
    : composed_(std::move(composed)), rest_(rest) {
  thread_ = std::thread([this] { run(); });
  threads::nameThread(thread_.native_handle(), kThreadName);
}

PreviewComposer::~PreviewComposer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hasNext_ = false;
    next_ = Request();
    exit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PreviewComposer::compose(Request request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = std::move(request);
    hasNext_ = true;
  }
  wake_.notify_one();
}

size_t PreviewComposer::layerBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return layerBytes_;
}

int PreviewComposer::trims() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trims_;
}

void PreviewComposer::run() {
  bool composedSinceTrim = false;
  for (;;) {
    Request request;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto asked = [this] { return hasNext_ || exit_; };
      if (composedSinceTrim && !wake_.wait_for(lock, rest_, asked)) {
        // At rest: the pictures and the scaler's buffers are large and made here only now and then, and the heap
        // of this thread would keep their pages once they are freed. Handed back once, not after every picture:
        // a trim holds every heap of the process, the main thread's too.
        ++trims_;
        lock.unlock();
        malloc_trim(0);
        composedSinceTrim = false;
        continue;
      }
      wake_.wait(lock, asked);
      if (exit_) return;
      request = std::move(next_);
      next_ = Request();
      hasNext_ = false;
    }
    DeviceRect at;
    cairo_surface_t* picture = pictureOf(request, &at);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      layerBytes_ = bytesOf(background_.surface()) + bytesOf(subject_.surface());
    }
    composed_(request.serial, picture, at);
    composedSinceTrim = true;
  }
}

cairo_surface_t* PreviewComposer::pictureOf(const Request& request, DeviceRect* at) {
  *at = intersection(request.place, request.view);
  if (at->empty() || !request.background || !request.subject) {
    // Nothing of the photo shows: its pictures go too.
    background_.get(nullptr, request.place, request.view);
    subject_.get(nullptr, request.place, request.view);
    *at = DeviceRect();
    return nullptr;
  }
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, at->width, at->height);
  // Drawn in device pixels; the device scale is set once drawn, for the window's paint.
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, kPreviewPanelGrey / 255.0, kPreviewPanelGrey / 255.0, kPreviewPanelGrey / 255.0);
  cairo_paint(cr);
  const std::pair<LayerPicture*, const std::shared_ptr<const cv::Mat>*> layers[] = {
      {&background_, &request.background}, {&subject_, &request.subject}};
  for (const auto& layer : layers) {
    cairo_surface_t* s = layer.first->get(*layer.second, request.place, request.view);
    if (!s) continue;
    const DeviceRect& shown = layer.first->shown();
    cairo_set_source_surface(cr, s, shown.x - at->x, shown.y - at->y);
    cairo_rectangle(cr, shown.x - at->x, shown.y - at->y, shown.width, shown.height);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_set_device_scale(target, request.scale, request.scale);
  return target;
}

}  // namespace plugin
