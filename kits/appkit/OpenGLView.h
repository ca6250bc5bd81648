#pragma once
// An OpenGL view (the stand-in for NSOpenGLView with its context and CGL lock), inside a GtkOverlay so overlay
// views added on top let the canvas show through. Frames are drawn from a timer, not from the toolkit's render
// signal: lockContext() makes the context current with the view's framebuffer bound, the caller draws,
// flushBuffer() presents, unlockContext() releases. The view's framebuffer is an object of its own, never 0:
// save and restore the bound framebuffer, and reach the view through defaultFramebuffer().
//
// Two ways to reach the screen (GLPresentation). With a GPU the canvas is a GtkGLArea: the toolkit paints the
// window through GL and shows the area's framebuffer. With software GL that would make every paint of the
// window upload and copy the whole window through the renderer, for a label's change as for a frame; the
// canvas is then a plain drawing area, the context is an off-screen one of the view's own, and each presented
// frame (read back anyway to tell whether it changed) is painted as a picture, only where the window changed.
//
// The frame timer draws only when the view's content may have changed: changeCount() tells it about GL work
// done outside its frames (anyone who locks the context may draw or change GL objects), a new context and a new
// size; flushedFrames() counts the frames it drew.
//
// Where the client has drawn nothing the view shows its background colour, not the memory the toolkit's new
// buffers happen to hold: the first framebuffer and the one after each size change start out in that colour,
// so a window never flashes another colour (white, black, garbage) while the client's first frame is on its way.
//
// The context's state belongs to the view's client, as an NSOpenGLContext's does: a GL area's toolkit paints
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
#include "kits/appkit/GLPresenter.h"
#include "kits/appkit/View.h"

typedef struct _GdkFrameClock GdkFrameClock;

namespace appkit {

class Timer;

class OpenGLView : public View {
 public:
  // A view of the given size in pixels (its size request; the window may make it larger). A read-back view
  // whose off-screen context cannot be made is a GL area instead (the error stream says so).
  OpenGLView(int width, int height, GLPresentation presentation = defaultPresentation());
  ~OpenGLView() override;

  // ReadBack when the program's GL renders in software (Application::rendersGLInSoftware), else Toolkit.
  static GLPresentation defaultPresentation();
  GLPresentation presentation() const { return presenter_->presentation(); }

  GtkWidget* overlay() const { return widget(); }
  // The widget the frames are shown in (the GL area or the drawing area); it takes the view's events.
  GtkWidget* canvas() const { return canvas_; }
  // Adds a child view above the canvas (it receives its own events; the view's own events are those of the
  // canvas).
  void addOverlayChild(GtkWidget* child);

  // True once the canvas is realized with a working context.
  bool hasContext() const;
  // True when the view's context is the calling thread's current one.
  bool isContextCurrent() const;
  // Makes the context current with the view's framebuffer bound; false when there is no context.
  bool makeCurrent();
  // The context lock (recursive): lockContext() also makes the context current; it returns false without a
  // context (nothing is locked then). unlockContext() returns false when nothing was locked.
  bool lockContext();
  bool unlockContext();
  // Presents what was drawn into the view's framebuffer (on the next paint of the window). A frame whose
  // pixels equal the last one presented is not presented again: a GL area's toolkit repaints the whole window,
  // every widget over the view included, for each present, which would make an idle program repaint everything
  // thirty times a second.
  void flushBuffer();
  // The same for a frame that drew only a part of the view (pixels, GL's bottom-left origin): only that part
  // is read back, compared and painted.
  void flushBuffer(int x, int y, int width, int height);
  // How many frames flushBuffer presented.
  long presentedFrames() const { return presented_; }
  // True when the window can show the view's frames: the view is drawable and its window neither withdrawn nor
  // iconified (a window manager unmaps a window on another workspace as it does an iconified one). Main thread.
  bool canShowFrames() const;
  // True when the next frame may be drawn: the window has painted the frame presented last and the toolkit is
  // not half-way through a paint (it holds input back from taking it until it has painted), or cannot show the
  // view's frames, or the paint has been waited for too long. The frame timer draws the next frame only then, so that each frame reaches the
  // screen and frames that take longer than their period never keep the window's paint from running.
  bool readyForNextFrame() const;
  // Runs done from the main loop once the window has painted a frame presented after this call and no new
  // frame came for settleSeconds after the last one painted (content that arrives over several frames, as a
  // document's cells do, is all on screen), or when timeoutSeconds have passed (a window that is not painted);
  // at once when the window cannot show the view's frames. Main thread. A view that goes first drops what waits.
  void whenFramesShown(std::function<void()> done, double settleSeconds, double timeoutSeconds);
  // How many frames were handed to flushBuffer (presented or found equal to the one shown).
  long flushedFrames() const { return flushed_; }
  // The bytes a read-back view keeps for the frames it reads back (the one shown and a band being compared).
  size_t readBackBytes() const { return shownFrame_.capacity() + newFrame_.capacity(); }
  // How many times what the view shows may have changed: each outermost lock when it ends, unless its work said
  // what it changed (describeLockedChange), each new context and each size change. Read it with the context
  // locked to know exactly which changes came before the lock.
  unsigned long changeCount() const { return changes_.load(std::memory_order_relaxed); }
  // Says, while the context is locked once (not inside another lock), that the work under this lock told the
  // frame loop itself what it changed: the lock is then not counted as a change. Nothing else is undone: a
  // lock that ended before stays counted.
  void describeLockedChange();
  // How deep the calling thread holds the context lock (0 when it holds none; meaningful to the holder).
  int lockDepth() const { return lockDepth_; }
  // The view's framebuffer object: the window's framebuffer for GL code. 0 before realisation.
  unsigned defaultFramebuffer() const { return presenter_->framebuffer(); }
  // Device pixels per point (GDK's scale factor of the canvas: 2 on a HiDPI desktop).
  int scaleFactor() const;
  int pixelWidth() const;
  int pixelHeight() const;

  // The colour shown where the client has drawn nothing (components 0-1, opaque; black unless set): a new
  // framebuffer holds it until the client draws. Set it before the view is on screen; a framebuffer that exists
  // already keeps what it shows.
  void setBackgroundColor(float red, float green, float blue) { background_ = {red, green, blue}; }
  const std::array<float, 3>& backgroundColor() const { return background_; }

  // The part of the view the user can see (points, bottom-left origin): opaque views laid over the rest (a
  // tool bar, a pane beside it) hide it. Frames are cut to it, and a frame presented whole is read back and
  // painted there alone, so that the views over the rest are not painted again with every frame. An empty
  // rectangle (the default) is the whole view. A new part is drawn whole by the next frame.
  void setShownPart(const Rect& part);
  // The shown part in GL's pixels (bottom-left origin, cut to the frame), as x, y, width, height; false when
  // the whole view is shown (or nothing of the part lies on the frame).
  bool shownPartInPixels(int box[4]) const;

  // Called with the context current: once after realisation, and after every size change.
  virtual void prepareOpenGL() {}
  virtual void reshape() {}

 private:
  explicit OpenGLView(std::unique_ptr<GLPresenter> presenter);
  static void onRealize(GtkWidget*, void* self);
  static void onUnrealize(GtkWidget*, void* self);
  // The toolkit's frame clock took the input it held and holds the rest until its paint is done (flush-events),
  // or has painted and lets input come again (resume-events).
  static void onToolkitHoldsInput(GdkFrameClock*, void* self);
  static void onToolkitTakesInput(GdkFrameClock*, void* self);
  void watchFrameClock(GdkFrameClock* clock);
  // The canvas is being painted: the work waiting for the frame it shows is due.
  static int onDrawn(GtkWidget*, cairo_t* cr, void* self);
  // The framebuffer has a new size (or is new): it shows the background until the client draws again.
  void resized();
  // The canvas was laid out; it may have a size the framebuffer has not taken yet.
  static void onAllocated(GtkWidget*, void* allocation, void* self);
  // True when the canvas has a size other than the one the framebuffer took last.
  bool newSizeOnItsWay() const;
  // Makes the context current without touching what is bound.
  void makeContextCurrent();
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
  // Paints the window now when the frame presented last is not on it yet. The toolkit paints below input in the
  // main loop: input whose handling takes longer than it comes apart (a stroke's moves on a large view) would
  // keep every frame off the window for as long as it goes on, and the frames after it waiting for that paint.
  void paintOwedFrame();
  // Reads the framebuffer back; true when it differs from the frame presented last (which it then
  // becomes). The context is current.
  bool frameChanged();
  // The same for a part of the frame, which is copied into the frame presented last when it differs.
  bool partChanged(int x, int y, int width, int height);
  // Fills the framebuffer with the background colour, leaving the client's GL state as it was. The
  // context is current.
  void clearToBackground();

  // How the frames reach the screen: the canvas, the context and framebuffer, the frame's size and its paint.
  std::unique_ptr<GLPresenter> presenter_;
  GtkWidget* canvas_;
  std::recursive_mutex contextLock_;
  int lockDepth_ = 0;  // changed only by the thread holding contextLock_
  bool lockDescribed_ = false;  // the outermost lock's work told the frame loop what it changed
  bool prepared_ = false;
  std::array<float, 3> background_{0, 0, 0};
  Rect shownPart_{0, 0, 0, 0};  // empty: the whole view
  // The client's GL state at the end of its last frame; none before the first frame of a context.
  std::optional<GLContextState> clientState_;
  // The pixels of the frame presented last and of the one being checked (empty: present the next one).
  std::vector<unsigned char> shownFrame_, newFrame_;
  long presented_ = 0;
  long painted_ = 0;            // the count of presented frames when the canvas was last painted
  long long presentedAt_ = 0;   // when the last frame was presented (monotonic microseconds)
  static constexpr long long kLongestWaitForPaintMicros = 250'000;
  // A presented frame the toolkit has not painted this long after is painted by the view itself (see
  // paintOwedFrame); armed by the first present the window has not painted yet.
  static constexpr double kPaintDueSeconds = 0.02;
  std::shared_ptr<Timer> paintDue_;
  GdkFrameClock* frameClock_ = nullptr;  // the canvas's, while realized
  bool toolkitHoldsInput_ = false;
  static constexpr long long kLongestToolkitHoldMicros = 40'000;
  long long toolkitHeldInputAt_ = 0;  // monotonic microseconds
  // The canvas's size in pixels when the framebuffer last took it (0 before it did).
  int takenWidth_ = 0, takenHeight_ = 0;
  // How long a new size holds the pointer back at most when no frame comes (see PointerHold.h).
  static constexpr double kLongestPointerHoldSeconds = 1.0;
  long flushed_ = 0;
  std::vector<FrameWaiter> frameWaiters_;
  long frameWaitersMade_ = 0;
  // Changed by the thread holding contextLock_ and by the main thread's realize and resize; read by the frame
  // timer.
  std::atomic<unsigned long> changes_{0};
};

}  // namespace appkit
