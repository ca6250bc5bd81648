/*
 * Ties the design-resolution arithmetic to the current EAGLView, which is looked up afresh when
 * needed. Without one, swaps and keyboard requests do nothing and the zoom counts as 1. Rectangles
 * are multiplied by the zoom on their way to GL and divided by it when read back.
 */
#include "engine/platform/CCEGLView.h"

#include <epoxy/gl.h>

#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/EAGLView.h"

namespace stage2d {

CCEGLView* CCEGLView::s_sharedView = nullptr;

CCEGLView::CCEGLView() = default;

CCEGLView::~CCEGLView() {
  // A further instance dying must not clear the pointer to the shared one.
  if (s_sharedView == this) s_sharedView = nullptr;
}

CCEGLView* CCEGLView::sharedOpenGLView() {
  if (!s_sharedView) s_sharedView = new CCEGLView();
  return s_sharedView;
}

void CCEGLView::end() {
  // Asking first avoids creating a caller just to end it. The timer stops before the view leaves
  // its window, and the deletion comes last because it clears the shared pointer.
  if (CCDirectorCaller::hasSharedDirectorCaller()) CCDirectorCaller::sharedDirectorCaller()->end();
  if (EAGLView* view = EAGLView::sharedEGLView()) view->removeFromSuperview();
  delete this;
}

bool CCEGLView::isOpenGLReady() { return EAGLView::sharedEGLView() != nullptr; }

void CCEGLView::swapBuffers() {
  if (EAGLView* view = EAGLView::sharedEGLView()) view->swapBuffers();
}

void CCEGLView::setIMEKeyboardState(bool bOpen) {
  EAGLView* view = EAGLView::sharedEGLView();
  if (!view) return;
  if (bOpen) {
    view->becomeFirstResponder();
  } else {
    view->resignFirstResponder();
  }
}

namespace {
// Window pixels per design point: the view's zoom times the desktop's scale (the GL area's framebuffer has
// device pixels).
float zoomFactor() {
  EAGLView* view = EAGLView::sharedEGLView();
  // A view zoomed 1.5 times on a desktop of scale 2 gives 3 pixels per frame unit.
  return view ? view->frameZoomFactor() * view->backingScaleFactor() : 1.0f;
}
}  // namespace

void CCEGLView::setViewPortInPoints(float x, float y, float w, float h) {
  callWithPixelRect([](GLint px, GLint py, GLsizei pw, GLsizei ph) { glViewport(px, py, pw, ph); }, x, y, w, h,
                    zoomFactor());
}

void CCEGLView::setScissorInPoints(float x, float y, float w, float h) {
  callWithPixelRect([](GLint px, GLint py, GLsizei pw, GLsizei ph) { glScissor(px, py, pw, ph); }, x, y, w, h,
                    zoomFactor());
}

CCRect CCEGLView::getScissorRect() {
  // The box is in window pixels: back to points as setScissorInPoints took them.
  const float zoom = zoomFactor();
  GLfloat params[4] = {};
  glGetFloatv(GL_SCISSOR_BOX, params);
  // With zoom 2, scale 1.5 and origin 10, x = 20 was set as pixel 80; here 80 / 2 - 10 = 30, and
  // 30 / 1.5 = 20.
  return CCRect((params[0] / zoom - m_obViewPortRect.origin.x) / m_fScaleX,
                (params[1] / zoom - m_obViewPortRect.origin.y) / m_fScaleY, params[2] / zoom / m_fScaleX,
                params[3] / zoom / m_fScaleY);
}

bool CCEGLView::setContentScaleFactor(float) { return false; }

void CCEGLView::setMultiTouchMask(bool) {}

}  // namespace stage2d
