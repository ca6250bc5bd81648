#include "engine/platform/CCDirectorCaller.h"

#include "engine/platform/CCEventDispatcher.h"
#include "engine/platform/DirectorBridge.h"
#include "engine/platform/EAGLView.h"
#include "kits/appkit/Assert.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Trace.h"

namespace stage2d {

namespace {
CCDirectorCaller* s_sharedDirectorCaller = nullptr;
// Passes in a row with nothing to run or draw before the timer sleeps (a few frames, so that work which pauses
// for a frame or two does not stop and restart the timer each time).
constexpr int kIdlePassesBeforeSleep = 3;
// While the pointer moves without a pause, frames still come this often (seconds): a stroke shows as it is drawn.
constexpr double kLongestWaitForInput = 0.035;
}

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller() {
  if (!s_sharedDirectorCaller) s_sharedDirectorCaller = new CCDirectorCaller();
  return s_sharedDirectorCaller;
}

bool CCDirectorCaller::hasSharedDirectorCaller() { return s_sharedDirectorCaller != nullptr; }

CCDirectorCaller::~CCDirectorCaller() {
  if (s_sharedDirectorCaller == this) s_sharedDirectorCaller = nullptr;
}

double CCDirectorCaller::timerPeriod() const {
  return static_cast<double>(static_cast<float>(interval_) / 60.0f);
}

void CCDirectorCaller::replaceTimer() {
  if (renderTimer_) renderTimer_->invalidate();
  renderTimer_.reset();
  // One main-loop timer covers every run-loop mode: it keeps firing during drags and resizes.
  renderTimer_ = appkit::Timer::schedule(timerPeriod(), true, [](appkit::Timer&) {
    // The caller may have been replaced since this timer was made; the live one runs the frame.
    if (s_sharedDirectorCaller) s_sharedDirectorCaller->timerFired();
  });
  // A frame waits for the toolkit: a new size is laid out, and the window painted, before the next frame, and
  // the pointer is heard between frames however long they take, so that input meets the view it sees.
  renderTimer_->yieldToToolkit(kLongestWaitForInput);
}

void CCDirectorCaller::startMainLoop() { replaceTimer(); }

void CCDirectorCaller::setAnimationInterval(double seconds) {
  interval_ = static_cast<int>(60.0 * seconds);
  replaceTimer();
}

void CCDirectorCaller::timerFired() {
  // Only the view and the shared dispatcher are used after the director's main loop: it may end this
  // caller (the director's purge ends the GL view, which ends the caller).
  EAGLView* view = EAGLView::sharedEGLView();
  APPKIT_ASSERT(view != nullptr, "FATAL: could not get openGL context");
  if (!view->canShowFrames()) {
    passWithoutDrawing(view);
    CCEventDispatcher::sharedDispatcher()->dispatchQueuedEvents();
    return;
  }
  if (!view->readyForNextFrame() && renderTimer_) {
    // The toolkit holds input back until it has painted: a frame drawn now would hold both back for as long as
    // it takes. The frame is drawn once the paint is done.
    idlePasses_ = 0;
    sleepUntilPainted();
    CCEventDispatcher::sharedDispatcher()->dispatchQueuedEvents();
    return;
  }
  if (viewWasHidden_) {
    // What the window shows again may hold nothing of the frames before: the first frame is whole.
    viewWasHidden_ = false;
    director_bridge::setNeedsRedraw();
  }
  if (view->changeCount() == changesAtLastFrame_ && director_bridge::isIdle()) {
    // Nothing can run or be drawn: the pass only reads the director's clock, and the view keeps its frame.
    director_bridge::mainLoop();
    // At rest the timer stops waking the program; the main loop wakes it as soon as anything it dispatched
    // owes a frame.
    if (++idlePasses_ >= kIdlePassesBeforeSleep && renderTimer_) {
      idlePasses_ = 0;
      renderTimer_->sleepUntil([this] { return frameOwed(); });
    }
  } else {
    idlePasses_ = 0;
    appkit::traceMark("frame");
    view->lockOpenGLContext();
    // Read under the lock: any change since the last pass (GL work done under the lock by other code, a new
    // context or size) may have changed anything the view shows.
    const unsigned long changes = view->changeCount();
    if (changes != changesAtLastFrame_) director_bridge::setNeedsRedraw();
    changesAtLastFrame_ = changes;
    // An unchanged scene is not drawn again: the view keeps showing the last frame.
    int part[4] = {0, 0, 0, 0};
    if (director_bridge::mainLoop(part)) {
      if (part[2] > 0 && part[3] > 0) {
        // A whole frame drawn over the part of the view the user sees is still a whole frame.
        appkit::traceMark(director_bridge::lastFrameWasWhole() ? "frame-whole" : "frame-part",
                          static_cast<long long>(part[2]) * part[3]);
        view->flushBuffer(part[0], part[1], part[2], part[3]);
      } else {
        appkit::traceMark("frame-whole");
        view->flushBuffer();
      }
    }
    // What the frame drew is on the view, and what it left owed the director holds: its own lock is no change.
    view->describeLockedChange();
    view->unlockOpenGLContext();
    appkit::traceMark("frame-done");
    // The next frame waits for the window to paint this one: a frame that takes longer than the period would
    // otherwise be due again at once, and the toolkit's paint, of a lower priority, would wait behind frames
    // for as long as drawing goes on (a stroke drawn on a large or busy screen stayed off it until the end).
    if (!view->readyForNextFrame() && renderTimer_) {
      idlePasses_ = 0;
      sleepUntilPainted();
    }
  }
  CCEventDispatcher::sharedDispatcher()->dispatchQueuedEvents();
}

void CCDirectorCaller::sleepUntilPainted() {
  // The next frame is due all the same: input that keeps the toolkit's paint waiting (the view then paints
  // itself) has held it back for as long as the paint took.
  renderTimer_->sleepUntil([] {
    EAGLView* shared = EAGLView::sharedEGLView();
    return !shared || shared->readyForNextFrame();
  }, true);
}

void CCDirectorCaller::passWithoutDrawing(EAGLView* view) {
  // Drawing and reading back frames that no window shows would cost a whole frame each period for nothing.
  idlePasses_ = 0;
  viewWasHidden_ = true;
  if (!director_bridge::hasWorkBesidesDrawing()) {
    if (renderTimer_) {
      renderTimer_->sleepUntil([] {
        EAGLView* shared = EAGLView::sharedEGLView();
        const bool owed = !shared || shared->canShowFrames() || director_bridge::hasWorkBesidesDrawing() ||
                          CCEventDispatcher::sharedDispatcher()->queuedEventCount() > 0;
        // The time asleep is no time the scene lived through.
        if (owed) director_bridge::restartClock();
        return owed;
      });
    }
    return;
  }
  view->lockOpenGLContext();
  // Only the view is used after the pass: a purge ends this caller.
  director_bridge::mainLoopWithoutDrawing();
  view->unlockOpenGLContext();
}

bool CCDirectorCaller::frameOwed() {
  EAGLView* view = EAGLView::sharedEGLView();
  const bool owed = !view || view->changeCount() != changesAtLastFrame_ || !director_bridge::isIdle() ||
                    CCEventDispatcher::sharedDispatcher()->queuedEventCount() > 0;
  // The time asleep is no time the scene lived through: the first pass after it starts the clock afresh.
  if (owed) director_bridge::restartClock();
  return owed;
}

bool CCDirectorCaller::isAsleep() const { return renderTimer_ && renderTimer_->isAsleep(); }

void CCDirectorCaller::end() {
  if (renderTimer_) renderTimer_->invalidate();
  renderTimer_.reset();
  delete this;
}

int CCDirectorCaller::getFrameForTime() {
  director_bridge::drawScene();
  director_bridge::popAutoreleasePool();
  CCEventDispatcher::sharedDispatcher()->dispatchQueuedEvents();
  return 0;
}

void CCDirectorCaller::doCaller() { director_bridge::mainLoop(); }

}  // namespace stage2d
