#pragma once
// Frames shown through the toolkit's GL area: the toolkit's context draws into the area's framebuffer, and the
// toolkit paints the window through GL, showing that framebuffer. Used where GL runs on a GPU.

#include "kits/appkit/GLPresenter.h"

typedef struct _GtkGLArea GtkGLArea;
typedef struct _GdkGLContext GdkGLContext;

namespace appkit {

class GLAreaPresenter : public GLPresenter {
 public:
  GLAreaPresenter(int width, int height);

  GLPresentation presentation() const override { return GLPresentation::Toolkit; }
  bool createContext(std::string* error) override;
  void destroyContext() override {}  // it goes with the area's window
  bool hasContext() const override;
  bool makeCurrent() override;
  void makeContextCurrent() override;
  bool isContextCurrent() const override;
  unsigned framebuffer() const override { return framebuffer_; }
  bool toolkitPaintsWithContext() const override { return true; }
  // The area is given its size at its first paint.
  bool takeCanvasSize() override { return false; }
  int frameWidth() const override { return pixelWidth(); }
  int frameHeight() const override { return pixelHeight(); }
  // The toolkit repaints the whole window for a GL area whatever part changed.
  void queuePaint() override;
  void queuePaintOfPart(int, int, int, int) override { queuePaint(); }
  // The toolkit shows the area's framebuffer itself.
  void paint(cairo_t*, std::recursive_mutex&, const std::vector<unsigned char>&,
             const std::array<float, 3>&) override {}

 private:
  static void onResize(GtkGLArea*, int, int, void* self);
  static int onRender(GtkGLArea*, GdkGLContext*, void* self);

  GtkGLArea* area_;
  unsigned framebuffer_ = 0;
};

}  // namespace appkit
