#pragma once
// The engine-side GL view singleton over the one EAGLView: viewport and scissor with the view's zoom and the
// desktop's scale.

#include "engine/platform/CCEGLViewProtocol.h"

namespace stage2d {

class CCEGLView : public CCEGLViewProtocol {
 public:
  CCEGLView();
  ~CCEGLView() override;

  static CCEGLView* sharedOpenGLView();

  // Stops the frame timer, takes the view out of its window and deletes this object.
  void end() override;
  bool isOpenGLReady() override;
  void swapBuffers() override;
  void setIMEKeyboardState(bool bOpen) override;
  void setViewPortInPoints(float x, float y, float w, float h) override;
  void setScissorInPoints(float x, float y, float w, float h) override;
  CCRect getScissorRect() override;
  virtual bool setContentScaleFactor(float contentScaleFactor);
  virtual void setMultiTouchMask(bool mask);

 private:
  static CCEGLView* s_sharedView;
};

}  // namespace stage2d
