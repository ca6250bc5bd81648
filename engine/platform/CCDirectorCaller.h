#pragma once
// The frame timer: one repeating main-loop timer whose every tick runs one pass of the director's main loop,
// with the GL context of the shared view locked, then delivers the input events the view queued. A pass draws
// a frame only when something shown may have changed; the view is flushed only after a drawn frame.

#include <memory>

namespace appkit {
class Timer;
}

namespace stage2d {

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

  std::shared_ptr<appkit::Timer> renderTimer_;
  int interval_ = 1;
  unsigned long changesAtLastFrame_ = 0;  // the view's change count inside the last tick's lock
};

}  // namespace stage2d
