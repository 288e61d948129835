#pragma once
#include <string>

namespace zorvat::app {

// One game at a time writes to a data directory: two would overwrite each
// other's kept games and switches. The lock is flock on "zorvat.lock" in the
// directory, so the system lets go of it however the game ends. The file
// itself stays (removing it would let a third game lock a new file while the
// first still holds the old one).
class DataDirLock {
 public:
  enum class Result {
    kTaken,        // ours for the run
    kHeld,         // another game holds it
    kUnavailable,  // no lock can be made here (said in `why`); the game goes on
  };
  DataDirLock() = default;
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  Result Take(const std::string& dataDir, std::string& why);

 private:
  [[maybe_unused]] int fd_ = -1;  // the browser build has no lock file
};

// What a second game on the same data directory tells the player.
std::string AlreadyRunningText(const std::string& dataDir);

}  // namespace zorvat::app
