#include "kits/appkit/OpenGLView.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kits/appkit/Application.h"
#include "kits/appkit/GLAreaPresenter.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/PointerHold.h"
#include "kits/appkit/ReadBackPresenter.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Trace.h"

namespace appkit {

namespace {

GtkWidget* makeOverlay(GtkWidget* area) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), area);
  return overlay;
}

// Chosen once: a read-back view whose off-screen context cannot be made is drawn through the toolkit's GL area,
// which reaches GL through the toolkit's own context.
std::unique_ptr<GLPresenter> makePresenter(int width, int height, GLPresentation presentation) {
  if (presentation == GLPresentation::ReadBack) {
    if (auto readBack = ReadBackPresenter::create(width, height)) return readBack;
  }
  return std::make_unique<GLAreaPresenter>(width, height);
}

}  // namespace

GLPresentation OpenGLView::defaultPresentation() {
  return Application::shared().rendersGLInSoftware() ? GLPresentation::ReadBack : GLPresentation::Toolkit;
}

OpenGLView::OpenGLView(int width, int height, GLPresentation presentation)
    : OpenGLView(makePresenter(width, height, presentation)) {}

// The canvas itself takes the view's events: a broken grab is told only to the widget that held the pointer,
// never passed up to the overlay, and the press it ends must be cancelled.
OpenGLView::OpenGLView(std::unique_ptr<GLPresenter> presenter)
    : View(makeOverlay(presenter->canvas()), presenter->canvas()),
      presenter_(std::move(presenter)),
      canvas_(presenter_->canvas()) {
  presenter_->setResizeHandler([this] { resized(); });
  g_signal_connect_after(canvas_, "realize", G_CALLBACK(onRealize), this);
  g_signal_connect_after(canvas_, "size-allocate", G_CALLBACK(onAllocated), this);
  g_signal_connect(canvas_, "unrealize", G_CALLBACK(onUnrealize), this);
  // Before the GL area's own draw, which ends the signal: this paint shows what was presented.
  g_signal_connect(canvas_, "draw", G_CALLBACK(onDrawn), this);
}

OpenGLView::~OpenGLView() {
  g_signal_handlers_disconnect_by_data(canvas_, this);
  watchFrameClock(nullptr);
  for (FrameWaiter& w : frameWaiters_) {
    if (w.timeout) w.timeout->invalidate();
    if (w.settle) w.settle->invalidate();
  }
  if (paintDue_) paintDue_->invalidate();
}

void OpenGLView::whenFramesShown(std::function<void()> done, double settleSeconds, double timeoutSeconds) {
  if (!done) return;
  if (!canShowFrames()) {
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

bool OpenGLView::canShowFrames() const {
  if (!gtk_widget_is_drawable(canvas_)) return false;
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(canvas_));
  return window && !(gdk_window_get_state(window) & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED));
}

bool OpenGLView::readyForNextFrame() const {
  if (!canShowFrames()) return true;
  const long long now = g_get_monotonic_time();
  // A paint that never comes (a window the toolkit stopped painting) holds the frames up no longer than this.
  if (painted_ < presented_ && now - presentedAt_ <= kLongestWaitForPaintMicros) return false;
  // The toolkit paints below the main loop's default priority: other work of that priority that never pauses
  // would keep the input held back, and the frames with it, for as long as it goes on.
  return !toolkitHoldsInput_ || now - toolkitHeldInputAt_ > kLongestToolkitHoldMicros;
}

void OpenGLView::watchFrameClock(GdkFrameClock* clock) {
  if (frameClock_) g_signal_handlers_disconnect_by_data(frameClock_, this);
  frameClock_ = clock;
  toolkitHoldsInput_ = false;
  if (!clock) return;
  g_signal_connect(clock, "flush-events", G_CALLBACK(onToolkitHoldsInput), this);
  g_signal_connect_after(clock, "resume-events", G_CALLBACK(onToolkitTakesInput), this);
}

void OpenGLView::onToolkitHoldsInput(GdkFrameClock*, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  self->toolkitHoldsInput_ = true;
  self->toolkitHeldInputAt_ = g_get_monotonic_time();
}

void OpenGLView::onToolkitTakesInput(GdkFrameClock*, void* data) {
  static_cast<OpenGLView*>(data)->toolkitHoldsInput_ = false;
}

int OpenGLView::onDrawn(GtkWidget*, cairo_t* cr, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  self->painted_ = self->presented_;
  traceMark("view-paint");
  self->presenter_->paint(cr, self->contextLock_, self->shownFrame_, self->background_);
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

bool OpenGLView::hasContext() const { return gtk_widget_get_realized(canvas_) && presenter_->hasContext(); }

bool OpenGLView::makeCurrent() { return hasContext() && presenter_->makeCurrent(); }

bool OpenGLView::isContextCurrent() const { return hasContext() && presenter_->isContextCurrent(); }

void OpenGLView::makeContextCurrent() { presenter_->makeContextCurrent(); }

bool OpenGLView::lockContext() {
  if (!hasContext()) return false;
  contextLock_.lock();
  if (++lockDepth_ == 1) lockDescribed_ = false;
  makeCurrent();
  // A GL area's toolkit may have painted with this context since the last frame: the client's state comes
  // back. Nothing else ever uses a read-back view's context.
  if (lockDepth_ == 1 && clientState_) clientState_->apply();
  return true;
}

void OpenGLView::describeLockedChange() {
  if (lockDepth_ == 1) lockDescribed_ = true;
}

bool OpenGLView::unlockContext() {
  // Unlocks whatever was locked, even when the context went away in between (the view left its window).
  if (lockDepth_ == 0) return false;
  if (hasContext()) {
    if (lockDepth_ == 1) {
      makeContextCurrent();  // the client may have made another context current meanwhile
      if (presenter_->toolkitPaintsWithContext()) clientState_ = GLContextState::capture();
    }
    glFlush();
  }
  // Counted once it ended, unless the work under it said what it changed: then it is no change of unknown extent.
  if (lockDepth_ == 1 && !lockDescribed_) changes_.fetch_add(1, std::memory_order_relaxed);
  --lockDepth_;
  contextLock_.unlock();
  return true;
}

void OpenGLView::setShownPart(const Rect& part) {
  const Rect before = shownPart_;
  shownPart_ = part.size.width > 0 && part.size.height > 0 ? part : Rect(0, 0, 0, 0);
  if (shownPart_.origin.x == before.origin.x && shownPart_.origin.y == before.origin.y &&
      shownPart_.size.width == before.size.width && shownPart_.size.height == before.size.height)
    return;
  // What the part newly takes in shows the frames of before it: the next frame draws all of it.
  changes_.fetch_add(1, std::memory_order_relaxed);
}

bool OpenGLView::shownPartInPixels(int box[4]) const {
  if (!(shownPart_.size.width > 0) || !(shownPart_.size.height > 0)) return false;
  const int fw = presenter_->frameWidth(), fh = presenter_->frameHeight();
  if (fw <= 0 || fh <= 0) return false;
  // The part's rows counted from the view's top, as the frame is painted (from the top down), then GL's.
  const double scale = scaleFactor(), viewHeight = static_cast<double>(pixelHeight()) / scale;
  const double top = viewHeight - (shownPart_.origin.y + shownPart_.size.height);
  const int x0 = std::max(0, static_cast<int>(std::floor(shownPart_.origin.x * scale)));
  const int x1 = std::min(fw, static_cast<int>(std::ceil((shownPart_.origin.x + shownPart_.size.width) * scale)));
  const int y0 = std::max(0, fh - static_cast<int>(std::ceil((top + shownPart_.size.height) * scale)));
  const int y1 = std::min(fh, fh - static_cast<int>(std::floor(top * scale)));
  if (x1 <= x0 || y1 <= y0) return false;
  if (x0 == 0 && y0 == 0 && x1 == fw && y1 == fh) return false;
  box[0] = x0, box[1] = y0, box[2] = x1 - x0, box[3] = y1 - y0;
  return true;
}

void OpenGLView::flushBuffer() { flushBuffer(0, 0, presenter_->frameWidth(), presenter_->frameHeight()); }

void OpenGLView::flushBuffer(int x, int y, int width, int height) {
  ++flushed_;
  // A frame drawn before the framebuffer took the canvas's new size shows the old layout.
  if (!newSizeOnItsWay()) releasePointerInput();
  // Cut to the frame and to the part shown; a part that is not a part (the whole frame, or no frame shown yet
  // to keep the rest of) is read whole.
  const int fw = presenter_->frameWidth(), fh = presenter_->frameHeight();
  int shown[4] = {0, 0, fw, fh};
  shownPartInPixels(shown);
  const int ax0 = std::max(0, x), ay0 = std::max(0, y), ax1 = std::min(fw, x + width), ay1 = std::min(fh, y + height);
  const int x0 = std::max(ax0, shown[0]), y0 = std::max(ay0, shown[1]);
  const int x1 = std::min(ax1, shown[0] + shown[2]), y1 = std::min(ay1, shown[1] + shown[3]);
  const bool kept = shownFrame_.size() == static_cast<size_t>(fw) * fh * 4;
  // A frame that drew only under the views laid over the view changed nothing the user sees.
  if (kept && ax1 > ax0 && ay1 > ay0 && (x1 <= x0 || y1 <= y0)) return;
  const bool part = x1 > x0 && y1 > y0 && (x0 > 0 || y0 > 0 || x1 < fw || y1 < fh) && kept;
  if (hasContext()) {
    if (!(part ? partChanged(x0, y0, x1 - x0, y1 - y0) : frameChanged())) return;
    glFlush();
  }
  ++presented_;
  presentedAt_ = g_get_monotonic_time();
  if (part) presenter_->queuePaintOfPart(x0, y0, x1, y1);
  else presenter_->queuePaint();
  // Input at the default priority comes before the toolkit's paint: a timer of that priority sees the paint done.
  if (!paintDue_) {
    paintDue_ = Timer::schedule(kPaintDueSeconds, false, [this](Timer&) {
      paintDue_.reset();
      paintOwedFrame();
    });
  }
}

void OpenGLView::paintOwedFrame() {
  if (painted_ >= presented_ || !canShowFrames()) return;
  traceMark("view-paint-owed");
  // What the frame clock would paint next, the whole window's invalid area, so that nothing over the view shows
  // an older state than the frame under it. A window held frozen (waiting for the window manager) paints nothing
  // here; the frame timer then waits for its paint no longer than kLongestWaitForPaintMicros.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(gtk_widget_get_window(gtk_widget_get_toplevel(canvas_)), TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

namespace {

// Reads a rectangle of a framebuffer as BGRA rows, bottom up, rowLength pixels apart (0: width), leaving the
// client's pixel-pack state and bindings as they were.
void readPixels(unsigned framebuffer, int x, int y, int width, int height, int rowLength, unsigned char* out) {
  GLint readFramebuffer = 0, packBuffer = 0, alignment = 4, oldRowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &oldRowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, oldRowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
}

}  // namespace

bool OpenGLView::frameChanged() {
  // Never more than the framebuffer holds: a view larger than GL can draw shows what was made.
  const int w = presenter_->frameWidth(), h = presenter_->frameHeight();
  const unsigned framebuffer = presenter_->framebuffer();
  if (w <= 0 || h <= 0 || framebuffer == 0) {
    std::vector<unsigned char>().swap(shownFrame_);
    return true;
  }
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  if (shownFrame_.size() == bytes) return partChanged(0, 0, w, h);
  // A new size: the frame is read straight into a buffer of its own size, and a larger one goes back.
  std::vector<unsigned char>(bytes).swap(shownFrame_);
  readPixels(framebuffer, 0, 0, w, h, 0, shownFrame_.data());
  return true;
}

bool OpenGLView::partChanged(int x, int y, int width, int height) {
  const unsigned framebuffer = presenter_->framebuffer();
  if (framebuffer == 0) return true;
  // Read and compared a band of rows at a time: the view keeps one copy of its frame, not two.
  constexpr size_t kBandBytes = 4 << 20;
  const size_t row = static_cast<size_t>(width) * 4, stride = static_cast<size_t>(presenter_->frameWidth()) * 4;
  const size_t band = std::max(kBandBytes, row);
  if (newFrame_.size() != band) std::vector<unsigned char>(band).swap(newFrame_);
  const int bandRows = static_cast<int>(std::min(band / row, static_cast<size_t>(height)));
  bool changed = false;
  for (int first = 0; first < height; first += bandRows) {
    const int rows = std::min(bandRows, height - first);
    readPixels(framebuffer, x, y + first, width, rows, width, newFrame_.data());
    for (int r = 0; r < rows; ++r) {
      unsigned char* shown = shownFrame_.data() + (y + first + r) * stride + static_cast<size_t>(x) * 4;
      const unsigned char* fresh = newFrame_.data() + r * row;
      if (std::memcmp(shown, fresh, row) == 0) continue;
      std::memcpy(shown, fresh, row);
      changed = true;
    }
  }
  return changed;
}

int OpenGLView::scaleFactor() const { return presenter_->scaleFactor(); }

int OpenGLView::pixelWidth() const { return presenter_->pixelWidth(); }

int OpenGLView::pixelHeight() const { return presenter_->pixelHeight(); }

void OpenGLView::onRealize(GtkWidget*, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  self->watchFrameClock(gtk_widget_get_frame_clock(self->canvas_));
  // A press sent once the window had a new size is mapped with the layout of that size.
  layOutNewSizesAtOnce();
  std::string error;
  if (!self->presenter_->createContext(&error)) {
    fprintf(stderr, "OpenGLView: no OpenGL context: %s\n", error.c_str());
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(self->contextLock_);
  self->clientState_.reset();  // a new context starts from GL's defaults
  self->shownFrame_.clear();
  self->changes_.fetch_add(1, std::memory_order_relaxed);  // a new framebuffer holds nothing yet
  if (!self->makeCurrent()) return;
  // A GL area is given its size at its first paint; an off-screen framebuffer takes the one allocated now.
  const bool sized = self->presenter_->takeCanvasSize();
  if (sized) self->takenWidth_ = self->pixelWidth(), self->takenHeight_ = self->pixelHeight();
  self->clearToBackground();
  self->prepared_ = true;
  self->prepareOpenGL();
  if (sized) self->reshape();
}

void OpenGLView::onUnrealize(GtkWidget*, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  self->watchFrameClock(nullptr);
  std::lock_guard<std::recursive_mutex> lock(self->contextLock_);
  self->clientState_.reset();
  self->shownFrame_.clear();
  self->prepared_ = false;
  self->takenWidth_ = self->takenHeight_ = 0;
  // A GL area's context goes with the area's window; an off-screen one goes here, as it would.
  self->presenter_->destroyContext();
}

void OpenGLView::onAllocated(GtkWidget*, void*, void* data) {
  auto* self = static_cast<OpenGLView*>(data);
  // The layout has the new size before the framebuffer does (a GL area takes it at its next paint): the pointer
  // waits from now on, not from when the framebuffer follows.
  if (self->newSizeOnItsWay()) holdPointerInput(kLongestPointerHoldSeconds);
}

bool OpenGLView::newSizeOnItsWay() const {
  if (!hasContext() || takenWidth_ <= 0 || takenHeight_ <= 0) return false;
  return takenWidth_ != pixelWidth() || takenHeight_ != pixelHeight();
}

void OpenGLView::resized() {
  // Until the next frame shows the view at its new size, the pointer would meet a picture laid out for the old.
  if (gtk_widget_get_realized(canvas_)) holdPointerInput(kLongestPointerHoldSeconds);
  takenWidth_ = pixelWidth(), takenHeight_ = pixelHeight();
  shownFrame_.clear();  // a new framebuffer is shown: the next frame is presented whatever it holds
  changes_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard<std::recursive_mutex> lock(contextLock_);
  if (!makeCurrent()) return;
  presenter_->takeCanvasSize();
  // The buffers were made anew for this size and are shown as soon as this returns: what the client does not
  // draw now shows the background, not what the memory held.
  clearToBackground();
  if (prepared_) reshape();
}

void OpenGLView::clearToBackground() {
  const unsigned framebuffer = presenter_->framebuffer();
  if (framebuffer == 0) return;
  GLfloat clear[4] = {};
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint drawFramebuffer = 0;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(background_[0], background_[1], background_[2], 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // A frame that draws a part of the view clears that part under the scissor. A software GL builds the code for
  // such a clear the first time it is asked, which took 30-40 ms: asked here, where a new size costs a whole
  // frame anyway, rather than on the first frame of the user's first stroke.
  GLint box[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glScissor(box[0], box[1], box[2], box[3]);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glColorMask(mask[0], mask[1], mask[2], mask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
}

}  // namespace appkit
