#pragma once
// A task queue drained by the main loop: the stand-in for performSelectorOnMainThread.

#include <functional>

namespace appkit {

// Runs fn on the main thread. Called on the main thread with wait, fn runs inline at once. From another
// thread, fn is queued and the main loop runs it at its next pass; with wait the caller blocks until it ran.
// Returns false (and fn never runs) when the queue was shut down; a waiting caller is then released.
bool runOnMainThread(std::function<void()> fn, bool wait);

// For main-thread code that must block until another thread finishes something (joining a worker that may
// itself be waiting in runOnMainThread): runs queued tasks while waiting, so the two never deadlock.
// done() is polled after each task and at least every few milliseconds. Returns when done() holds.
void waitOnMainThread(const std::function<bool()>& done);

// Runs every queued task now (main thread only). Returns how many ran.
int drainMainThreadTasks();

// Drops every queued task, releases their waiters, and refuses new tasks; for program exit.
// reopenMainThreadTasks() accepts tasks again (tests).
void shutdownMainThreadTasks();
void reopenMainThreadTasks();

}  // namespace appkit
