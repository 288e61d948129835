#include "app/data_dir_lock.h"

#include <cerrno>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zorvat::app {

DataDirLock::~DataDirLock() {
#ifndef __EMSCRIPTEN__
  if (fd_ >= 0) ::close(fd_);
#endif
}

DataDirLock::Result DataDirLock::Take(const std::string& dataDir, std::string& why) {
#ifdef __EMSCRIPTEN__
  // A page's files are its own copy in memory; a second tab of the same site
  // is the browser's matter, and the best is raised, never lowered, there too.
  (void)dataDir;
  (void)why;
  return Result::kTaken;
#else
  if (fd_ >= 0) return Result::kTaken;
  const std::string path = dataDir + "/zorvat.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    why = "cannot open " + path + ": " + std::strerror(errno);
    return Result::kUnavailable;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::kHeld;
    why = "cannot lock " + path + ": " + std::strerror(err);
    return Result::kUnavailable;
  }
  fd_ = fd;
  return Result::kTaken;
#endif
}

std::string AlreadyRunningText(const std::string& dataDir) {
  // The end of a long path names it best; cut where a character starts.
  constexpr size_t kMaxPathBytes = 120;
  std::string shown = dataDir;
  if (shown.size() > kMaxPathBytes) {
    size_t from = shown.size() - kMaxPathBytes;
    while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) ++from;
    shown = "…" + shown.substr(from);
  }
  return "启禀主公，另一局Zorvat正在用这个数据目录：\n" + shown +
         "\n\n两局同写会互相覆盖战绩。请回到那一局；若要同时再开一局，请给它另一个数据目录：\n"
         "zorvat --data-dir 另一个目录";
}

}  // namespace zorvat::app
