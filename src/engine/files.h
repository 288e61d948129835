#pragma once
#include <system_error>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng::files {

enum class ReadStatus {
  Ok,
  Missing,     // no such file (or a path component is not a directory)
  NotRegular,  // a FIFO, a device, a directory...: never opened for reading
  TooLarge,    // more than the cap
  Failed,      // permission, a symlink loop, an I/O error
};

struct ReadResult {
  ReadStatus status = ReadStatus::Failed;
  std::string text;
  std::string error;  // why, for a log line; empty when Ok or Missing
};

// Reads a small file of the player's whole. Opens without blocking and only
// reads a regular file, so a FIFO or a device in its place cannot hang the
// caller; never throws.
ReadResult ReadSmall(const std::string& path, size_t maxBytes);

// Renames `path` to path+suffix, or path+suffix+"1", "2"... so that an earlier
// moved-aside copy is never replaced. Returns the new name, or nullopt with
// `error` set.
std::optional<std::string> MoveAside(const std::string& path, const std::string& suffix,
                                     std::string& error);

// At most `maxChars` UTF-8 characters of `s`, cut on a character boundary.
std::string Utf8Prefix(std::string_view s, size_t maxChars);

// The player's files are for the player alone: a directory made here is
// 0700 (its missing parents get the usual mode), a file 0600. Existing ones
// keep their mode.
bool CreatePrivateDirectories(const std::string& dir, std::error_code& ec);
// Creates `path` empty with mode 0600 unless it exists; false only when it
// neither existed nor could be made.
bool EnsurePrivateFile(const std::string& path);

}  // namespace eng::files
