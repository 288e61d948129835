#pragma once

namespace zorvat::app {

// The whole program: arguments, data directory, settings, window, scenes and
// the loop. Returns the exit status (0 fine, 1 cannot run, 2 bad arguments).
int RunMain(int argc, char** argv);

}  // namespace zorvat::app
