#pragma once
// Frames drawn into an off-screen context of the view's own and painted as pictures with the rest of the
// window, only where the window changed: used where GL renders in software, where a GL area would make every
// paint of the window upload and copy the whole window through the renderer.

#include <memory>

#include "kits/appkit/GLPresenter.h"

namespace appkit {

class OffscreenFramebuffer;

class ReadBackPresenter : public GLPresenter {
 public:
  // Null, said on the error stream, when the driver makes no off-screen context (no EGL vendor, no surfaceless
  // platform).
  static std::unique_ptr<ReadBackPresenter> create(int width, int height);
  ~ReadBackPresenter() override;

  GLPresentation presentation() const override { return GLPresentation::ReadBack; }
  bool createContext(std::string* error) override;
  void destroyContext() override;
  bool hasContext() const override;
  bool makeCurrent() override;
  void makeContextCurrent() override;
  bool isContextCurrent() const override;
  unsigned framebuffer() const override { return framebuffer_; }
  // Nothing else ever uses the context.
  bool toolkitPaintsWithContext() const override { return false; }
  bool takeCanvasSize() override;
  int frameWidth() const override;
  int frameHeight() const override;
  void queuePaint() override;
  void queuePaintOfPart(int x0, int y0, int x1, int y1) override;
  void paint(cairo_t* cr, std::recursive_mutex& contextLock, const std::vector<unsigned char>& frame,
             const std::array<float, 3>& background) override;

 private:
  ReadBackPresenter(int width, int height, std::unique_ptr<OffscreenFramebuffer> offscreen);
  static void onAllocated(GtkWidget*, void* allocation, void* self);

  std::unique_ptr<OffscreenFramebuffer> offscreen_;
  unsigned framebuffer_ = 0;
};

}  // namespace appkit
