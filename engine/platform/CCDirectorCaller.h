#pragma once
// The frame timer: one repeating main-loop timer whose every tick runs one pass of the director's main loop,
// with the GL context of the shared view locked, then delivers the input events the view queued. A pass draws
// a frame only when something shown may have changed; the view is flushed only after a drawn frame. When a few
// passes in a row had nothing to do, the timer sleeps until the main loop has dispatched something that owes a
// frame, so an idle program is not woken sixty times a second. A view that cannot be shown (its window hidden,
// iconified or on another workspace) is drawn nothing: what is scheduled runs on, the timer sleeps when nothing
// else is left, and the first frame once the view shows is whole.

#include <memory>

namespace appkit {
class Timer;
}

namespace stage2d {

class EAGLView;

class CCDirectorCaller {
 public:
  static CCDirectorCaller* sharedDirectorCaller();
  // True while a caller exists (sharedDirectorCaller() would not create one).
  static bool hasSharedDirectorCaller();

  // Replaces the frame timer with one of the current interval.
  void startMainLoop();
  // interval = 60 × seconds, truncated; then replaces the timer.
  void setAnimationInterval(double seconds);
  // One frame; public so that a tick can also be run by hand.
  void timerFired();
  // Stops the timer and destroys the caller; a later sharedDirectorCaller() makes a fresh one.
  void end();
  // The display-link frame: draws without the context lock and without the director's end checks.
  int getFrameForTime();
  void doCaller();

  // True while the timer sleeps because nothing could run or be drawn (see timerFired).
  bool isAsleep() const;

  int interval() const { return interval_; }
  void setInterval(int frames) { interval_ = frames; }
  // The live frame timer (null before the first start).
  const std::shared_ptr<appkit::Timer>& renderTimer() const { return renderTimer_; }
  // The period the timer runs at: interval / 60 computed in single precision.
  double timerPeriod() const;

 private:
  CCDirectorCaller() = default;
  ~CCDirectorCaller();
  void replaceTimer();
  // Whether a sleeping timer must wake: the view changed, the director has something to run or draw, or input
  // waits in the queue.
  bool frameOwed();
  // Puts the timer to sleep until the view is ready for the next frame (see OpenGLView::readyForNextFrame).
  void sleepUntilPainted();
  // A pass while the view cannot be shown.
  void passWithoutDrawing(EAGLView* view);

  std::shared_ptr<appkit::Timer> renderTimer_;
  int interval_ = 1;
  unsigned long changesAtLastFrame_ = 0;  // the view's change count inside the last tick's lock
  int idlePasses_ = 0;                    // passes in a row that had nothing to run or draw
  bool viewWasHidden_ = false;            // the last pass found the view unable to be shown
};

}  // namespace stage2d
