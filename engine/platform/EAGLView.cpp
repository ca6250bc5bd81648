/*
 * Ties the desktop view to the engine: it sizes the engine's frame, turns left-button input into
 * touches for the director's GL view and queues other input on the event dispatcher. The zoom
 * factor links the two halves, since view sizes and pointer positions are both divided by it and
 * so end up in the same units. A resize takes the context lock, updates the frame, lets the
 * derived class follow and then draws. The constructor publishes the view in a static pointer, and
 * the destructor clears it.
 */
#include "engine/platform/EAGLView.h"

#include "engine/platform/CCEGLView.h"
#include "engine/platform/CCEventDispatcher.h"
#include "engine/platform/DirectorBridge.h"
#include "kits/appkit/Assert.h"
#include "kits/appkit/Screen.h"
#include "kits/appkit/Window.h"

namespace stage2d {

namespace {
EAGLView* s_sharedView = nullptr;
}

EAGLView* EAGLView::sharedEGLView() { return s_sharedView; }

EAGLView::EAGLView(const appkit::Rect& frameRect)
    : appkit::OpenGLView(static_cast<int>(frameRect.size.width), static_cast<int>(frameRect.size.height)) {
  // The dispatcher is borrowed: the destructor does not free it.
  eventDelegate_ = CCEventDispatcher::sharedDispatcher();
  CCEGLView::sharedOpenGLView()->setFrameSize(static_cast<float>(frameRect.size.width),
                                              static_cast<float>(frameRect.size.height));
  frameZoomFactor_ = 1.0f;
  // Shared only once fully made, and forgotten when destroyed, so nobody reaches a half-made or dead view.
  s_sharedView = this;
}

EAGLView::~EAGLView() {
  // A newer view may have taken the shared slot; destroying the older one must then leave it
  // alone.
  if (s_sharedView == this) s_sharedView = nullptr;
}

void EAGLView::lockOpenGLContext() {
  // The lock is taken outside the assertion, so it happens whatever the macro expands to.
  const bool locked = lockContext();
  APPKIT_ASSERT(locked, "FATAL: could not get openGL context");
}

void EAGLView::unlockOpenGLContext() {
  const bool unlocked = unlockContext();
  APPKIT_ASSERT(unlocked, "FATAL: could not get openGL context");
}

float EAGLView::backingScaleFactor() const { return static_cast<float>(scaleFactor()); }

int EAGLView::getWidth() const { return static_cast<int>(bounds().size.width); }

int EAGLView::getHeight() const { return static_cast<int>(bounds().size.height); }

void EAGLView::setFrameZoomFactor(float factor) {
  frameZoomFactor_ = factor;
  appkit::Window* w = window();
  const appkit::Rect winFrame = w ? w->frame() : appkit::Rect();
  const appkit::Rect viewFrame = bounds();
  // The chrome is what the window adds around the view, and it is not zoomed. An 820 by 640 window
  // around an 800 by 600 view has 20 by 40 of it, so a factor of 1.5 asks for a window of 1220 by
  // 940.
  const double chromeW = winFrame.size.width - viewFrame.size.width;
  const double chromeH = winFrame.size.height - viewFrame.size.height;
  const double width = static_cast<int>(viewFrame.size.width * factor + chromeW);
  const double height = static_cast<int>(viewFrame.size.height * factor + chromeH);
  const appkit::Rect screen = appkit::screenFrame();
  const appkit::Rect frame((screen.size.width - width) / 2, (screen.size.height - height) / 2, width, height);
  if (w) w->setFrame(frame, true);
}

void EAGLView::setFullScreen(bool fullscreen) {
  if (fullscreen == isFullScreen()) return;
  if (appkit::Window* w = window()) w->setFullScreen(fullscreen);
  becomeFirstResponder();
  setNeedsDisplay();
}

bool EAGLView::isFullScreen() const { return window() && window()->isFullScreen(); }

bool EAGLView::becomeFirstResponder() {
  makeFirstResponder();
  return true;
}

bool EAGLView::resignFirstResponder() { return true; }

void EAGLView::reshape() {
  // The lock covers the size update as well as the drawing, because a new frame size also changes
  // the viewport and projection.
  lockOpenGLContext();
  if (updateEngineFrame()) engineFrameChanged();
  director_bridge::drawScene();
  unlockOpenGLContext();
}

bool EAGLView::updateEngineFrame() {
  const appkit::Rect b = bounds();
  const float width = static_cast<float>(b.size.width) / frameZoomFactor_;
  const float height = static_cast<float>(b.size.height) / frameZoomFactor_;
  CCEGLView* engineView = CCEGLView::sharedOpenGLView();
  const CCSize& frame = engineView->getFrameSize();
  // A collapsed view keeps the old frame, and an unchanged size reports false so that no layout is
  // redone. A 1600 by 1200 view at zoom 2 gives 800 by 600, which is compared with the current
  // frame.
  if (width <= 0 || height <= 0 || (frame.width == width && frame.height == height)) return false;
  const ResolutionPolicy policy = engineView->getResolutionPolicy();
  engineView->setFrameSize(width, height);
  // Before the director has the view, the launch sets the design size from the frame itself.
  if (director_bridge::openGLView() == engineView && policy != kResolutionUnKnown) {
    engineView->setDesignResolutionSize(width, height, policy);
  }
  return true;
}

void EAGLView::prepareOpenGL() {
  // Buffer presentation follows the window's paint cycle, which GTK syncs to the display.
}

void EAGLView::sendTouch(const appkit::Event& e, TouchPhase phase) {
  float x = static_cast<float>(e.locationInView.x);
  // The flip comes before the division because the height and the pointer are both still in view
  // units. With a height of 600 and zoom 2, a pointer at (100, 150) becomes (100, 450) and then
  // (50, 225).
  float y = static_cast<float>(getHeight()) - static_cast<float>(e.locationInView.y);
  int id = static_cast<int>(e.eventNumber);
  x /= frameZoomFactor_;
  y /= frameZoomFactor_;
  CCEGLView* view = director_bridge::openGLView();
  if (!view) return;
  // Touch handlers build and drop nodes (textures, vertex arrays, the state cache's bindings): they run in
  // this view's context under its lock, as a frame does, not in whatever context the toolkit left current.
  const bool locked = lockContext();
  switch (phase) {
    case TouchPhase::Begin: view->handleTouchesBegin(1, &id, &x, &y); break;
    case TouchPhase::Move: view->handleTouchesMove(1, &id, &x, &y); break;
    case TouchPhase::End: view->handleTouchesEnd(1, &id, &x, &y); break;
    case TouchPhase::Cancel: view->handleTouchesCancel(1, &id, &x, &y); break;
  }
  // The touch is delivered even when the lock could not be had, so only a lock taken here is
  // released.
  if (locked) unlockContext();
}

void EAGLView::mouseDown(const appkit::Event& e) { sendTouch(e, TouchPhase::Begin); }
void EAGLView::mouseDragged(const appkit::Event& e) { sendTouch(e, TouchPhase::Move); }
void EAGLView::mouseUp(const appkit::Event& e) { sendTouch(e, TouchPhase::End); }
void EAGLView::mouseCancelled(const appkit::Event& e) {
  // A press whose release will never come: cancel its touch so its slot is freed.
  if (e.buttonNumber == 0) sendTouch(e, TouchPhase::Cancel);
}

// Each use defines one handler that queues its event under the selector of the same name, so a new
// name must exist both in the class and in EventSelector. Without a dispatcher the event is
// dropped.
#define STAGE2D_QUEUED_EVENT(method)                                                \
  void EAGLView::method(const appkit::Event& e) {                                   \
    if (eventDelegate_) eventDelegate_->queueEvent(e, EventSelector::method);       \
  }
STAGE2D_QUEUED_EVENT(mouseMoved)
STAGE2D_QUEUED_EVENT(rightMouseDown)
STAGE2D_QUEUED_EVENT(rightMouseDragged)
STAGE2D_QUEUED_EVENT(rightMouseUp)
STAGE2D_QUEUED_EVENT(otherMouseDown)
STAGE2D_QUEUED_EVENT(otherMouseDragged)
STAGE2D_QUEUED_EVENT(otherMouseUp)
STAGE2D_QUEUED_EVENT(mouseEntered)
STAGE2D_QUEUED_EVENT(mouseExited)
STAGE2D_QUEUED_EVENT(scrollWheel)
STAGE2D_QUEUED_EVENT(keyDown)
STAGE2D_QUEUED_EVENT(keyUp)
STAGE2D_QUEUED_EVENT(flagsChanged)
#undef STAGE2D_QUEUED_EVENT

}  // namespace stage2d
