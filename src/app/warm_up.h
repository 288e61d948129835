#pragma once
#include <thread>
#include <vector>

namespace zorvat::app {

// Generates the pictures and sounds every game screen needs on worker
// threads, so that the work overlaps opening the window. Their caches are
// shared and locked; a scene asking early simply waits for the piece.
class WarmUp {
 public:
  WarmUp();
  ~WarmUp();  // joins
  WarmUp(const WarmUp&) = delete;
  WarmUp& operator=(const WarmUp&) = delete;

 private:
  std::vector<std::thread> threads_;
};

}  // namespace zorvat::app
