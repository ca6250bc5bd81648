#pragma once
// How an OpenGL view's frames reach the screen: the widget they are shown in, the GL context and framebuffer
// they are drawn into, the size of the frame and the paint that shows it. A view chooses its presenter once,
// when it is made (GLAreaPresenter or ReadBackPresenter); everything else about the view is the same for both.
// Main thread, except what the view's context lock covers (the context, the framebuffer).

#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace appkit {

enum class GLPresentation {
  Toolkit,   // a GtkGLArea: the toolkit paints the window through GL
  ReadBack,  // an off-screen context; frames are painted as pictures with the rest of the window
};

class GLPresenter {
 public:
  virtual ~GLPresenter();
  GLPresenter(const GLPresenter&) = delete;
  GLPresenter& operator=(const GLPresenter&) = delete;

  virtual GLPresentation presentation() const = 0;
  // The widget the frames are shown in; the view's events are its events.
  GtkWidget* canvas() const { return canvas_; }
  // Called when the framebuffer has taken a new size (main thread).
  void setResizeHandler(std::function<void()> resized) { resized_ = std::move(resized); }

  // Makes the context once the canvas is realized; false, with the reason, when there is none.
  virtual bool createContext(std::string* error) = 0;
  // The canvas leaves the screen: a context of the presenter's own goes with it.
  virtual void destroyContext() = 0;
  // True when the context works (the canvas is realized).
  virtual bool hasContext() const = 0;
  // Makes the context current with the framebuffer bound; false when it cannot.
  virtual bool makeCurrent() = 0;
  // Makes the context current without touching what is bound.
  virtual void makeContextCurrent() = 0;
  virtual bool isContextCurrent() const = 0;
  // The framebuffer the frames are drawn into, as of the last makeCurrent (0 before, and without a context).
  virtual unsigned framebuffer() const = 0;
  // True when the toolkit paints with the context between frames (and may change its state).
  virtual bool toolkitPaintsWithContext() const = 0;
  // Gives the framebuffer the canvas's size, the context current; false when the toolkit gives it later.
  virtual bool takeCanvasSize() = 0;
  // The size of the frame the framebuffer holds: the canvas's, or what GL made of it.
  virtual int frameWidth() const = 0;
  virtual int frameHeight() const = 0;
  // Asks the window to paint the frame presented, whole or a part of it (pixels, GL's bottom-left origin).
  virtual void queuePaint() = 0;
  virtual void queuePaintOfPart(int x0, int y0, int x1, int y1) = 0;
  // The canvas is being painted: shows the frame presented last (BGRA rows, bottom up; empty before the first
  // one, when the background shows), read under the view's context lock.
  virtual void paint(cairo_t* cr, std::recursive_mutex& contextLock, const std::vector<unsigned char>& frame,
                     const std::array<float, 3>& background) = 0;

  // Device pixels per point, and the canvas's size in device pixels.
  int scaleFactor() const;
  int pixelWidth() const;
  int pixelHeight() const;

 protected:
  // A canvas of the given size in pixels (its size request), which grows with the window.
  GLPresenter(GtkWidget* canvas, int width, int height);
  void resized() {
    if (resized_) resized_();
  }

 private:
  GtkWidget* canvas_;
  std::function<void()> resized_;
};

}  // namespace appkit
