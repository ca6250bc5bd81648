#include "kits/appkit/OpenGLView.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>

#include "kits/appkit/MainThread.h"
#include "kits/appkit/Timer.h"

namespace appkit {

namespace {

GtkWidget* makeOverlay(GtkWidget* area) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), area);
  return overlay;
}

GtkWidget* makeArea(int width, int height) {
  GtkWidget* area = gtk_gl_area_new();
  // The depth buffer stays (a client may turn the depth test on, as a 3-D projection does); what the toolkit
  // does with the depth test while it paints is undone before the next frame (see lockContext).
  gtk_gl_area_set_has_depth_buffer(GTK_GL_AREA(area), TRUE);
  gtk_gl_area_set_auto_render(GTK_GL_AREA(area), FALSE);
  gtk_widget_set_size_request(area, width, height);
  gtk_widget_set_hexpand(area, TRUE);
  gtk_widget_set_vexpand(area, TRUE);
  return area;
}

}  // namespace

OpenGLView::OpenGLView(int width, int height) : OpenGLView(makeArea(width, height)) {}

// The area itself takes the view's events: a broken grab is told only to the widget that held the pointer,
// never passed up to the overlay, and the press it ends must be cancelled.
OpenGLView::OpenGLView(GtkWidget* area) : View(makeOverlay(area), area), area_(GTK_GL_AREA(area)) {
  g_signal_connect_after(area_, "realize", G_CALLBACK(onRealize), this);
  g_signal_connect(area_, "unrealize", G_CALLBACK(onUnrealize), this);
  g_signal_connect(area_, "resize", G_CALLBACK(onResize), this);
  g_signal_connect(area_, "render", G_CALLBACK(onRender), this);
  // Before the area's own draw, which ends the signal: this paint shows what was presented.
  g_signal_connect(area_, "draw", G_CALLBACK(onDrawn), this);
}

OpenGLView::~OpenGLView() {
  g_signal_handlers_disconnect_by_data(area_, this);
  for (FrameWaiter& w : frameWaiters_) {
    if (w.timeout) w.timeout->invalidate();
    if (w.settle) w.settle->invalidate();
  }
}

void OpenGLView::whenFramesShown(std::function<void()> done, double settleSeconds, double timeoutSeconds) {
  if (!done) return;
  if (!gtk_widget_is_drawable(GTK_WIDGET(area_))) {
    done();
    return;
  }
  const long id = ++frameWaitersMade_;
  FrameWaiter waiter{id, presented_ + 1, -1, settleSeconds, std::move(done), nullptr, nullptr};
  waiter.timeout = Timer::schedule(timeoutSeconds, false, [this, id](Timer&) { finishFrameWaiter(id); });
  frameWaiters_.push_back(std::move(waiter));
}

void OpenGLView::finishFrameWaiter(long id) {
  const auto it = std::find_if(frameWaiters_.begin(), frameWaiters_.end(), [id](const FrameWaiter& w) { return w.id == id; });
  if (it == frameWaiters_.end()) return;
  it->timeout->invalidate();
  if (it->settle) it->settle->invalidate();
  // From the main loop, after the paint under way: what waited may be slow.
  runOnMainThread(std::move(it->done), false);
  frameWaiters_.erase(it);
}

int OpenGLView::onDrawn(GtkWidget*, void*, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  for (FrameWaiter& w : self->frameWaiters_) {
    // A paint showing a newer frame than the last one seen starts the wait for the frames to settle again.
    if (self->presented_ < w.presented || self->presented_ == w.shown) continue;
    w.shown = self->presented_;
    if (w.settle) w.settle->invalidate();
    const long id = w.id;
    w.settle = Timer::schedule(w.settleSeconds, false, [self, id](Timer&) {
      const auto it = std::find_if(self->frameWaiters_.begin(), self->frameWaiters_.end(),
                                   [id](const FrameWaiter& f) { return f.id == id; });
      if (it != self->frameWaiters_.end() && it->shown == self->presented_) self->finishFrameWaiter(id);
    });
  }
  return FALSE;
}

void OpenGLView::addOverlayChild(GtkWidget* child) { gtk_overlay_add_overlay(GTK_OVERLAY(widget()), child); }

bool OpenGLView::hasContext() const {
  return gtk_widget_get_realized(GTK_WIDGET(area_)) && gtk_gl_area_get_context(area_) != nullptr &&
         gtk_gl_area_get_error(area_) == nullptr;
}

bool OpenGLView::makeCurrent() {
  if (!hasContext()) return false;
  gtk_gl_area_make_current(area_);
  gtk_gl_area_attach_buffers(area_);
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  framebuffer_ = static_cast<unsigned>(fb);
  return true;
}

bool OpenGLView::lockContext() {
  if (!hasContext()) return false;
  contextLock_.lock();
  if (++lockDepth_ == 1) changes_.fetch_add(1, std::memory_order_relaxed);
  makeCurrent();
  // The toolkit may have painted with this context since the last frame: the client's state comes back.
  if (lockDepth_ == 1 && clientState_) clientState_->apply();
  return true;
}

bool OpenGLView::unlockContext() {
  // Unlocks whatever was locked, even when the context went away in between (the view left its window).
  if (lockDepth_ == 0) return false;
  if (hasContext()) {
    if (lockDepth_ == 1) {
      gtk_gl_area_make_current(area_);  // the client may have made another context current meanwhile
      clientState_ = GLContextState::capture();
    }
    glFlush();
  }
  --lockDepth_;
  contextLock_.unlock();
  return true;
}

void OpenGLView::flushBuffer() {
  ++flushed_;
  if (hasContext()) {
    if (!frameChanged()) return;
    glFlush();
  }
  ++presented_;
  gtk_widget_queue_draw(GTK_WIDGET(area_));
}

bool OpenGLView::frameChanged() {
  const int w = pixelWidth(), h = pixelHeight();
  if (w <= 0 || h <= 0 || framebuffer_ == 0) {
    shownFrame_.clear();
    return true;
  }
  // The read leaves the client's pixel-pack state and bindings as they were.
  GLint readFramebuffer = 0, packBuffer = 0, alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  newFrame_.resize(static_cast<size_t>(w) * h * 4);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, newFrame_.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  if (newFrame_ == shownFrame_) return false;
  shownFrame_.swap(newFrame_);
  return true;
}

int OpenGLView::scaleFactor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(area_)); }

int OpenGLView::pixelWidth() const {
  return gtk_widget_get_allocated_width(GTK_WIDGET(area_)) * gtk_widget_get_scale_factor(GTK_WIDGET(area_));
}

int OpenGLView::pixelHeight() const {
  return gtk_widget_get_allocated_height(GTK_WIDGET(area_)) * gtk_widget_get_scale_factor(GTK_WIDGET(area_));
}

void OpenGLView::onRealize(GtkWidget*, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  if (GError* err = gtk_gl_area_get_error(self->area_)) {
    fprintf(stderr, "OpenGLView: no OpenGL context: %s\n", err->message);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(self->contextLock_);
  self->clientState_.reset();  // a new context starts from GL's defaults
  self->shownFrame_.clear();
  self->changes_.fetch_add(1, std::memory_order_relaxed);  // a new framebuffer holds nothing yet
  if (!self->makeCurrent()) return;
  self->clearToBackground();
  self->prepared_ = true;
  self->prepareOpenGL();
}

void OpenGLView::onUnrealize(GtkWidget*, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  std::lock_guard<std::recursive_mutex> lock(self->contextLock_);
  self->clientState_.reset();
  self->shownFrame_.clear();
  self->prepared_ = false;
}

void OpenGLView::onResize(GtkGLArea*, int, int, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  self->shownFrame_.clear();  // the toolkit shows a new framebuffer: the next frame is presented whatever it holds
  self->changes_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::recursive_mutex> lock(self->contextLock_);
  if (!self->makeCurrent()) return;
  // The toolkit made the buffers anew for this size and shows them as soon as this returns: what the client
  // does not draw now shows the background, not what the memory held.
  self->clearToBackground();
  if (self->prepared_) self->reshape();
}

void OpenGLView::clearToBackground() {
  if (framebuffer_ == 0) return;
  GLfloat clear[4] = {};
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint drawFramebuffer = 0;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(background_[0], background_[1], background_[2], 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
}

int OpenGLView::onRender(GtkGLArea*, GdkGLContext*, void*) {
  // Frames come from the frame timer; the toolkit only shows the framebuffer as it stands.
  return TRUE;
}

}  // namespace appkit
