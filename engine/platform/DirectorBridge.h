#pragma once
// The few director operations the platform layer calls: in one place, so that the frame timer and the view
// can be exercised with a stand-in director where the real one is not wanted.

#include <functional>

namespace stage2d {

class CCEGLView;

namespace director_bridge {

// One pass of the director's main loop; true when it drew a frame (a stand-in main loop always draws). When
// part is given (four ints) and the frame drew a part of the view alone, it receives that part in the view's
// pixels (x, y, width, height, bottom-left origin); otherwise its width and height are 0.
bool mainLoop(int* part = nullptr);
// Whether the last frame drawn was owed whole (CCDirector::lastFrameWasWhole); always with a stand-in main loop.
bool lastFrameWasWhole();
void drawScene();
// Something shown may have changed outside the director's sight (GL work by other code, a new size): the
// next pass draws a frame. Nothing with a stand-in main loop.
void setNeedsRedraw();
// A pass that draws nothing, for a view that cannot be shown: what is scheduled runs, and the frame owed waits
// for a pass that draws. Nothing with a stand-in main loop.
void mainLoopWithoutDrawing();
// True when a pass would run anything besides drawing (CCDirector::hasWorkBesidesDrawing); never with a
// stand-in main loop.
bool hasWorkBesidesDrawing();
// True when the next pass would only read the clock (CCDirector::isIdle); never with a stand-in main loop.
bool isIdle();
// The next pass takes no time as elapsed (after the frame timer slept). Nothing with a stand-in main loop.
void restartClock();
// Drains the engine's current autorelease pool.
void popAutoreleasePool();
// The director's GL view (null when there is no director or no view).
CCEGLView* openGLView();
// After a design-resolution change: the director's window size, statistics labels and GL defaults.
void designResolutionChanged(float width, float height);

// Stand-ins for tests; an empty function falls back to the real director.
struct Hooks {
  std::function<void()> mainLoop;
  std::function<void()> drawScene;
  std::function<CCEGLView*()> openGLView;
  std::function<void(float, float)> designResolutionChanged;
};
void setHooks(Hooks hooks);

}  // namespace director_bridge
}  // namespace stage2d
