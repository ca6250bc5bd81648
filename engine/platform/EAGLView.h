#pragma once
// The engine's host view: an OpenGL view whose left-button presses become engine touches (one touch per
// press, cancelled when its release is lost) and whose other input events go to the event queue. The shell
// derives its own view from it.

#include "kits/appkit/OpenGLView.h"

namespace stage2d {

class CCEventDispatcher;

class EAGLView : public appkit::OpenGLView {
 public:
  // Sizes the engine frame (and design size) to the view and becomes the shared view.
  explicit EAGLView(const appkit::Rect& frameRect);
  ~EAGLView() override;

  // The view most recently made (null before the first and after it is destroyed).
  static EAGLView* sharedEGLView();

  CCEventDispatcher* eventDelegate() const { return eventDelegate_; }
  void setEventDelegate(CCEventDispatcher* d) { eventDelegate_ = d; }

  // Makes the context current and locks it; stops the program when there is no context.
  void lockOpenGLContext();
  void unlockOpenGLContext();
  void swapBuffers() {}
  static int depthFormat() { return 24; }

  int getWidth() const;
  int getHeight() const;

  float frameZoomFactor() const { return frameZoomFactor_; }
  // Device pixels per point of the desktop the view is on (GDK's scale: 2 on a HiDPI screen).
  float backingScaleFactor() const;
  // Resizes the window so the view shows the frame at this zoom, centred on the main screen.
  void setFrameZoomFactor(float factor);

  void setFullScreen(bool fullscreen);
  bool isFullScreen() const;

  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool acceptsFirstResponder() const { return true; }

  // After a size change: the engine's frame takes the view's new size (updateEngineFrame), then a frame is
  // drawn now, under the context lock.
  void reshape() override;
  // Makes the engine's frame, design size, window size, viewport and projection those of the view's bounds at
  // its zoom, as the launch made them for its first size, so the scene fills the view and a touch lands where
  // the pointer is. True when the size changed.
  bool updateEngineFrame();
  void prepareOpenGL() override;

  void mouseDown(const appkit::Event& e) override;
  void mouseDragged(const appkit::Event& e) override;
  void mouseUp(const appkit::Event& e) override;
  void mouseCancelled(const appkit::Event& e) override;
  void mouseMoved(const appkit::Event& e) override;
  void rightMouseDown(const appkit::Event& e) override;
  void rightMouseDragged(const appkit::Event& e) override;
  void rightMouseUp(const appkit::Event& e) override;
  void otherMouseDown(const appkit::Event& e) override;
  void otherMouseDragged(const appkit::Event& e) override;
  void otherMouseUp(const appkit::Event& e) override;
  void mouseEntered(const appkit::Event& e) override;
  void mouseExited(const appkit::Event& e) override;
  void scrollWheel(const appkit::Event& e) override;
  void keyDown(const appkit::Event& e) override;
  void keyUp(const appkit::Event& e) override;
  void flagsChanged(const appkit::Event& e) override;

 protected:
  // The engine's frame has just taken a new size (before the frame that shows it is drawn): what is laid out
  // for the old size follows here.
  virtual void engineFrameChanged() {}

  enum class TouchPhase { Begin, Move, End, Cancel };
  // The touch conversion: y flipped against the view height, both divided by the zoom factor, then handed
  // to the director's GL view with the event's number as the touch id.
  void sendTouch(const appkit::Event& e, TouchPhase phase);

 private:
  CCEventDispatcher* eventDelegate_ = nullptr;
  float frameZoomFactor_ = 1.0f;
};

}  // namespace stage2d
