#pragma once

namespace app {

// The program: launch checks, single instance, the working-copy lock, the window with the working document,
// the main loop, and the orderly end. Returns the process's exit status.
int run(int argc, char** argv);

}  // namespace app
