#pragma once
#include <future>
#include <thread>
#include <vector>

namespace eng {
class Engine;
}

namespace zorvat::app {

// Generates the pictures and sounds every game screen needs on worker
// threads, so that the work overlaps opening the window. Their caches are
// shared and locked; a scene asking early simply waits for the piece. The
// music, the slowest of all, waits for the first frame; the screen starts
// without it and its sound manager gets it when made, through a call posted
// to `engine`: declared after the engine, so that it is joined first.
class WarmUp {
 public:
  explicit WarmUp(eng::Engine& engine);
  ~WarmUp();  // joins
  WarmUp(const WarmUp&) = delete;
  WarmUp& operator=(const WarmUp&) = delete;

  // Call once the first frame is on screen.
  void MakeMusic();

 private:
  std::promise<bool> music_;  // false: the game ended before its first frame
  bool musicAsked_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zorvat::app
