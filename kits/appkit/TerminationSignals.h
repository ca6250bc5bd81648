#pragma once
// SIGTERM, SIGINT and SIGHUP delivered to the main loop as ordinary events, so that the program can end in
// order (close its document, release its locks) instead of dying where the signal found it.

#include <functional>

namespace appkit {

// handler(signal number) runs on the main loop for each of the three signals; a later call replaces it.
// Main thread.
void onTerminationSignal(std::function<void(int)> handler);

}  // namespace appkit
