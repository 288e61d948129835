#pragma once
#include <string>
#include <string_view>

#include "engine/log.h"

namespace zorvat::online {

// A failed cloud exchange: the log keeps its own line and the reason, as
// they stand; the terminal reads one line in plain words instead.
inline void LogFailure(std::string_view logLine, std::string_view reason, std::string_view plain) {
  eng::log::Error(logLine, eng::log::Terminal::kVerbose);
  eng::log::Error(reason, eng::log::Terminal::kVerbose);
  eng::log::Tell(std::string(plain) + ": " + std::string(reason));
}

}  // namespace zorvat::online
