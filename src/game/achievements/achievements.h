#pragma once
#include <array>
#include <string_view>

namespace zorvat::achievements {

// What a test may look at after a kill.
struct KillFacts {
  int piecesLeft = 0;
  int lastPieceType = -1;  // -1: no piece left
  int score = 0;
  int killerLevel = 1;
  int killerType = 0;
};

struct Achievement {
  int number;  // 1..12, also the badge
  std::string_view key;
  int mode;
  bool (*reached)(const KillFacts&);
  std::string_view line;   // commentary line on award
  std::string_view title;  // congratulation panel
  std::string_view name;   // caption on the achievement screen
};

// In test order within each mode.
extern const std::array<Achievement, 12> kAll;

const Achievement* ByKey(std::string_view key);

}  // namespace zorvat::achievements
