#include "kits/appkit/ReadBackPresenter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

#include "kits/appkit/BandedPaint.h"
#include "kits/appkit/OffscreenFramebuffer.h"

namespace appkit {

std::unique_ptr<ReadBackPresenter> ReadBackPresenter::create(int width, int height) {
  // The context is made before the canvas: a view without one is drawn through the toolkit instead.
  auto offscreen = std::make_unique<OffscreenFramebuffer>();
  if (offscreen->create()) {
    return std::unique_ptr<ReadBackPresenter>(new ReadBackPresenter(width, height, std::move(offscreen)));
  }
  fprintf(stderr, "OpenGLView: no off-screen OpenGL context (%s); the view is drawn through the toolkit's GL area\n",
          offscreen->error().c_str());
  return nullptr;
}

ReadBackPresenter::ReadBackPresenter(int width, int height, std::unique_ptr<OffscreenFramebuffer> offscreen)
    : GLPresenter(gtk_drawing_area_new(), width, height), offscreen_(std::move(offscreen)) {
  g_signal_connect_after(canvas(), "size-allocate", G_CALLBACK(onAllocated), this);
}

ReadBackPresenter::~ReadBackPresenter() = default;

bool ReadBackPresenter::createContext(std::string* error) {
  if (offscreen_->create()) return true;
  *error = offscreen_->error();
  return false;
}

void ReadBackPresenter::destroyContext() {
  offscreen_->destroy();
  framebuffer_ = 0;
}

bool ReadBackPresenter::hasContext() const { return offscreen_->isCreated(); }

bool ReadBackPresenter::makeCurrent() {
  if (!offscreen_->makeCurrent()) return false;
  framebuffer_ = offscreen_->framebuffer();
  return true;
}

void ReadBackPresenter::makeContextCurrent() { offscreen_->makeContextCurrent(); }

bool ReadBackPresenter::isContextCurrent() const { return offscreen_->isContextCurrent(); }

// Never more than the framebuffer holds: a view larger than GL can draw shows what was made.
int ReadBackPresenter::frameWidth() const { return offscreen_->width(); }

int ReadBackPresenter::frameHeight() const { return offscreen_->height(); }

bool ReadBackPresenter::takeCanvasSize() {
  const int width = pixelWidth(), height = pixelHeight();
  if (offscreen_->resize(width, height)) {
    if (offscreen_->width() < width || offscreen_->height() < height)
      fprintf(stderr, "OpenGLView: a view of %dx%d pixels draws %dx%d, the most this OpenGL makes\n", width, height,
              offscreen_->width(), offscreen_->height());
  } else if (width > 0 && height > 0) {
    fprintf(stderr, "OpenGLView: OpenGL made no framebuffer of %dx%d pixels; the view shows its background\n",
            std::min(width, offscreen_->maxWidth()), std::min(height, offscreen_->maxHeight()));
  }
  return true;
}

void ReadBackPresenter::onAllocated(GtkWidget*, void*, void* data) {
  auto* self = static_cast<ReadBackPresenter*>(data);
  if (!gtk_widget_get_realized(self->canvas()) || !self->hasContext()) return;
  if (self->pixelWidth() == self->offscreen_->askedWidth() && self->pixelHeight() == self->offscreen_->askedHeight())
    return;
  self->resized();
}

void ReadBackPresenter::queuePaint() { gtk_widget_queue_draw(canvas()); }

void ReadBackPresenter::queuePaintOfPart(int x0, int y0, int x1, int y1) {
  // Only what the frame drew is painted, not a pixel more: a widget laid over the view beside the part would be
  // painted again with it. The widget's rows run top down, GL's bottom up; units hold scale device pixels.
  const int scale = scaleFactor();
  const int top = frameHeight() - y1, bottom = frameHeight() - y0;
  const int left = x0 / scale, up = top / scale;
  gtk_widget_queue_draw_area(canvas(), left, up, (x1 + scale - 1) / scale - left, (bottom + scale - 1) / scale - up);
}

void ReadBackPresenter::paint(cairo_t* cr, std::recursive_mutex& contextLock, const std::vector<unsigned char>& frame,
                              const std::array<float, 3>& background) {
  std::lock_guard<std::recursive_mutex> lock(contextLock);
  const int width = frameWidth(), height = frameHeight(), scale = scaleFactor();
  // Where the frame does not reach (none yet, or a view larger than GL can draw), the background shows.
  const bool hasFrame = width > 0 && height > 0 && frame.size() == static_cast<size_t>(width) * height * 4;
  if (!hasFrame || width < pixelWidth() || height < pixelHeight()) {
    cairo_set_source_rgb(cr, background[0], background[1], background[2]);
    cairo_paint(cr);
  }
  if (!hasFrame) return;
  // The frame as read back: BGRA words, which cairo's RGB24 is on this little-endian machine, rows bottom up.
  // Cairo only reads it.
  cairo_surface_t* picture = cairo_image_surface_create_for_data(const_cast<unsigned char*>(frame.data()),
                                                                  CAIRO_FORMAT_RGB24, width, height, width * 4);
  cairo_surface_set_device_scale(picture, scale, scale);
  cairo_save(cr);
  cairo_translate(cr, 0, static_cast<double>(height) / scale);
  cairo_scale(cr, 1, -1);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  fillInBands(cr, (width + scale - 1) / scale, (height + scale - 1) / scale, scale);
  cairo_restore(cr);
  cairo_surface_destroy(picture);
}

}  // namespace appkit
