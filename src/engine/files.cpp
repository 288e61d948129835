/*
 * Reads, renames and creates files through system calls, reporting failure in return values or an
 * out parameter. Reading opens first and then checks type and size on the descriptor, so the
 * checks apply to the very file that is read. Creation passes the private mode to the call that
 * makes the entry, so it never exists with wider permissions. The functions share no state.
 */
#include "engine/files.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng::files {

ReadResult ReadSmall(const std::string& path, size_t maxBytes) {
  ReadResult r;
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    r.status = err == ENOENT || err == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    if (r.status == ReadStatus::Failed) r.error = std::strerror(err);
    return r;
  }
  struct stat st {};
  // The status is still Failed here, its default, so only the text is filled in.
  if (::fstat(fd, &st) != 0) {
    r.error = std::strerror(errno);
    ::close(fd);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.status = ReadStatus::NotRegular;
    r.error = "not a regular file";
    ::close(fd);
    return r;
  }
  // Refuses early, before the buffer is allocated.
  if (size_t(st.st_size) > maxBytes) {
    r.status = ReadStatus::TooLarge;
    r.error = "larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return r;
  }
  // One byte past the cap tells a file that grew since fstat.
  std::string buf(maxBytes + 1, '\0');
  size_t got = 0;
  // read may return less than asked, so it repeats until end of file or a full buffer. With
  // maxBytes 100 the buffer holds 101: a file of 100 bytes stops at n == 0, while one of 101 fills
  // it and is refused below.
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    // A signal interrupted the call before it read anything, so it is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = std::strerror(errno);
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  if (got > maxBytes) {
    r.status = ReadStatus::TooLarge;
    r.error = "larger than " + std::to_string(maxBytes) + " bytes";
    return r;
  }
  buf.resize(got);
  r.text = std::move(buf);
  r.status = ReadStatus::Ok;
  return r;
}

std::optional<std::string> MoveAside(const std::string& path, const std::string& suffix,
                                     std::string& error) {
  // With "a.bad" and "a.bad1" taken, "a" and ".bad" give "a.bad2".
  std::string aside = path + suffix;
  struct stat st {};
  // lstat: a dangling link by that name is still a name taken.
  for (int i = 1; ::lstat(aside.c_str(), &st) == 0; ++i) aside = path + suffix + std::to_string(i);
  if (std::rename(path.c_str(), aside.c_str()) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return aside;
}

std::string Utf8Prefix(std::string_view s, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Reached at the first byte of the character after the last one allowed. "aéb" with maxChars
      // 2 stops at index 3 and keeps the three bytes of "aé".
      if (chars == maxChars) return std::string(s.substr(0, i));
      ++chars;
    }
  }
  return std::string(s);
}

bool CreatePrivateDirectories(const std::string& dir, std::error_code& ec) {
  namespace fs = std::filesystem;
  ec.clear();
  if (fs::is_directory(dir, ec)) return true;
  const fs::path p = fs::path(dir).lexically_normal();
  const fs::path parent = p.has_relative_path() ? p.parent_path() : fs::path();
  if (!parent.empty() && parent != p && !fs::is_directory(parent, ec)) {
    fs::create_directories(parent, ec);
    if (ec) return false;
  }
  // The probes above may set ec for a directory that is merely missing, which is no failure here.
  ec.clear();
  // EEXIST passes because someone else may have just made it; the last check tells a directory
  // from another kind of entry.
  if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
    ec = std::error_code(errno, std::generic_category());
    return false;
  }
  return fs::is_directory(p, ec);
}

bool EnsurePrivateFile(const std::string& path) {
  // O_EXCL leaves an existing file untouched, contents and mode alike.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST;
}

}  // namespace eng::files
