#pragma once
// An OpenGL view (the stand-in for NSOpenGLView with its context and CGL lock): a GtkGLArea inside a
// GtkOverlay, so overlay views added on top let the canvas show through. Frames are drawn from a timer, not
// from the toolkit's render signal: lockContext() makes the context current with the area's framebuffer
// bound, the caller draws, flushBuffer() presents, unlockContext() releases. The window's framebuffer is
// the area's own, never 0: save and restore the bound framebuffer, and reach the window through
// defaultFramebuffer().
//
// The frame timer draws only when the view's content may have changed: changeCount() tells it about GL work
// done outside its frames (anyone who locks the context may draw or change GL objects), a new context and a new
// size; flushedFrames() counts the frames it drew.
//
// Where the client has drawn nothing the view shows its background colour, not the memory the toolkit's new
// buffers happen to hold: the first framebuffer and the one after each size change start out in that colour,
// so a window never flashes another colour (white, black, garbage) while the client's first frame is on its way.
//
// The context's state belongs to the view's client, as an NSOpenGLContext's does: the toolkit paints the area
// with the same context between two frames and changes some of it (it turns the depth test on for the depth
// buffer, sets its own viewport...). The view therefore records the client's state when the outermost lock
// ends and gives it back when the next one begins, so each frame starts in the state the last one left.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kits/appkit/GLContextState.h"
#include "kits/appkit/View.h"

typedef struct _GtkGLArea GtkGLArea;
typedef struct _GdkGLContext GdkGLContext;

namespace appkit {

class Timer;

class OpenGLView : public View {
 public:
  // A view of the given size in pixels (its size request; the window may make it larger).
  OpenGLView(int width, int height);
  ~OpenGLView() override;

  GtkWidget* overlay() const { return widget(); }
  GtkGLArea* glArea() const { return area_; }
  // Adds a child view above the GL area (it receives its own events; the view's own events are those of the
  // area).
  void addOverlayChild(GtkWidget* child);

  // True once the area is realized with a working context.
  bool hasContext() const;
  // Makes the context current with the area's framebuffer bound; false when there is no context.
  bool makeCurrent();
  // The context lock (recursive): lockContext() also makes the context current; it returns false without a
  // context (nothing is locked then). unlockContext() returns false when nothing was locked.
  bool lockContext();
  bool unlockContext();
  // Presents what was drawn into the area's framebuffer (on the next paint of the window). A frame whose
  // pixels equal the last one presented is not presented again: the toolkit repaints the whole window, every
  // widget over the view included, for each present, which would make an idle program repaint everything
  // thirty times a second.
  void flushBuffer();
  // How many frames flushBuffer presented.
  long presentedFrames() const { return presented_; }
  // Runs done from the main loop once the window has painted a frame presented after this call and no new
  // frame came for settleSeconds after the last one painted (content that arrives over several frames, as a
  // document's cells do, is all on screen), or when timeoutSeconds have passed (a window that is not painted);
  // at once when the view is not on screen. Main thread. A view that goes first drops what waits.
  void whenFramesShown(std::function<void()> done, double settleSeconds, double timeoutSeconds);
  // How many frames were handed to flushBuffer (presented or found equal to the one shown).
  long flushedFrames() const { return flushed_; }
  // How many times what the view shows may have changed: each outermost lockContext() (a frame's own lock
  // included), each new context and each size change. Read it with the context locked to know exactly which
  // changes came before the lock.
  unsigned long changeCount() const { return changes_.load(std::memory_order_relaxed); }
  // The area's framebuffer object: the window's framebuffer for GL code. 0 before realisation.
  unsigned defaultFramebuffer() const { return framebuffer_; }
  // Device pixels per point (GDK's scale factor of the area: 2 on a HiDPI desktop).
  int scaleFactor() const;
  int pixelWidth() const;
  int pixelHeight() const;

  // The colour shown where the client has drawn nothing (components 0-1, opaque; black unless set): a new
  // framebuffer holds it until the client draws. Set it before the view is on screen; a framebuffer that exists
  // already keeps what it shows.
  void setBackgroundColor(float red, float green, float blue) { background_ = {red, green, blue}; }
  const std::array<float, 3>& backgroundColor() const { return background_; }

  // Called with the context current: once after realisation, and after every size change.
  virtual void prepareOpenGL() {}
  virtual void reshape() {}

 private:
  explicit OpenGLView(GtkWidget* area);
  static void onRealize(GtkWidget*, void* self);
  static void onUnrealize(GtkWidget*, void* self);
  static void onResize(GtkGLArea*, int, int, void* self);
  static int onRender(GtkGLArea*, GdkGLContext*, void* self);
  // The area is being painted: the work waiting for the frame it shows is due.
  static int onDrawn(GtkWidget*, void* cairo, void* self);
  struct FrameWaiter {
    long id;
    long presented;  // the count of presented frames that a paint must show
    long shown = -1;  // the count the last such paint showed
    double settleSeconds;
    std::function<void()> done;
    std::shared_ptr<Timer> timeout, settle;
  };
  // Hands a waiter's work to the main loop and forgets the waiter.
  void finishFrameWaiter(long id);
  // Reads the area's framebuffer back; true when it differs from the frame presented last (which it then
  // becomes). The context is current.
  bool frameChanged();
  // Fills the area's framebuffer with the background colour, leaving the client's GL state as it was. The
  // context is current.
  void clearToBackground();

  GtkGLArea* area_;
  std::recursive_mutex contextLock_;
  int lockDepth_ = 0;  // changed only by the thread holding contextLock_
  unsigned framebuffer_ = 0;
  bool prepared_ = false;
  std::array<float, 3> background_{0, 0, 0};
  // The client's GL state at the end of its last frame; none before the first frame of a context.
  std::optional<GLContextState> clientState_;
  // The pixels of the frame presented last and of the one being checked (empty: present the next one).
  std::vector<unsigned char> shownFrame_, newFrame_;
  long presented_ = 0;
  long flushed_ = 0;
  std::vector<FrameWaiter> frameWaiters_;
  long frameWaitersMade_ = 0;
  // Changed by the thread holding contextLock_ and by the main thread's realize and resize; read by the frame
  // timer.
  std::atomic<unsigned long> changes_{0};
};

}  // namespace appkit
