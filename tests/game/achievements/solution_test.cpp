/*
 * Guards the list of jumps that the end-to-end script replays to win a game. ScriptJumps reads the
 * list out of the script, and PlaysToOne replays it on a plain rules board until one piece is left
 * or a jump proves illegal. The solver is tested beside it, because its answer is what the failure
 * message offers as a new list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/solve_solitaire.h"

namespace zorvat::testing {
namespace {

using tools::Jump;

// The end-to-end win replays the list kept in its script; it must stay a
// real win under the game's rules.
std::filesystem::path ScriptPath() {
  // Three steps up lead from this source file through achievements and game to the tests folder,
  // which holds e2e.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "e2e" / "achievement_win.sh";
}

std::vector<Jump> ScriptJumps(std::string* error) {
  std::ifstream in(ScriptPath());
  if (!in) {
    *error = "cannot read " + ScriptPath().string();
    return {};
  }
  std::string line;
  while (std::getline(in, line)) {
    const std::string tag = "MOVES=\"";
    if (line.rfind(tag, 0) != 0) continue;
    // Takes the text between the opening quote and the last quote on the line. In MOVES="3,1:3,3"
    // the tag is 7 long and the last quote is at 14, so 7 characters are kept.
    std::istringstream words(line.substr(tag.size(), line.rfind('"') - tag.size()));
    std::vector<Jump> out;
    std::string w;
    while (words >> w) {
      Jump j{};
      char c1, c2, c3;
      std::istringstream one(w);
      // A move is written from:to, as in 3,1:3,3; a wrong separator or a missing number rejects
      // the whole list.
      if (!(one >> j.from.x >> c1 >> j.from.y >> c2 >> j.to.x >> c3 >> j.to.y) || c1 != ',' || c2 != ':' ||
          c3 != ',') {
        *error = "bad move " + w;
        return {};
      }
      out.push_back(j);
    }
    return out;
  }
  *error = "no MOVES line";
  return {};
}

// Plays the jumps with the soldier's rule; fails at the first illegal one.
::testing::AssertionResult PlaysToOne(const std::vector<Jump>& jumps) {
  rules::Board b = rules::StartBoard();
  for (size_t i = 0; i < jumps.size(); ++i) {
    const Jump& j = jumps[i];
    if (b[j.from.x][j.from.y] == rules::kEmpty)
      return ::testing::AssertionFailure() << "move " << i + 1 << ": no piece to move";
    bool legal = false;
    for (const rules::Landing& l : rules::ZuLandings(b, j.from)) {
      if (l.to != j.to) continue;
      legal = true;
      b[j.to.x][j.to.y] = b[j.from.x][j.from.y];
      b[j.from.x][j.from.y] = rules::kEmpty;
      b[l.victim.x][l.victim.y] = rules::kEmpty;
    }
    if (!legal) return ::testing::AssertionFailure() << "move " << i + 1 << " is no legal jump";
  }
  if (tools::PieceCount(b) != 1) return ::testing::AssertionFailure() << tools::PieceCount(b) << " pieces left";
  return ::testing::AssertionSuccess();
}

TEST(Solitaire, SolverClearsTheStartBoardToOne) {
  long visited = 0;
  const auto jumps = tools::SolveToOne(rules::StartBoard(), &visited);
  // 32 pieces less one per jump leaves a single piece after 31 jumps.
  EXPECT_EQ(jumps.size(), 31u);
  EXPECT_TRUE(PlaysToOne(jumps));
  EXPECT_LT(visited, 100000) << "the search should stay small";
}

TEST(Solitaire, UnsolvableBoardGivesNothing) {
  rules::Board b = rules::EmptyBoard();
  b[0][2] = rules::kZu;
  b[6][4] = rules::kZu;  // two pieces that never meet
  EXPECT_TRUE(tools::SolveToOne(b).empty());
}

TEST(Solitaire, ReplayCatchesAnIllegalJump) {
  auto jumps = tools::SolveToOne(rules::StartBoard());
  ASSERT_FALSE(jumps.empty());
  // The first jump must land in the centre, the one empty hole. The second needs a hole that the
  // first opened, so played first it is illegal.
  std::swap(jumps[0], jumps[1]);
  EXPECT_FALSE(PlaysToOne(jumps));
}

TEST(Solitaire, EndToEndScriptKeepsAWinningList) {
  std::string error;
  const auto jumps = ScriptJumps(&error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(PlaysToOne(jumps)) << "a fresh list: MOVES=\"" << tools::FormatJumps(tools::SolveToOne(rules::StartBoard()))
                                 << "\"";
}

}  // namespace
}  // namespace zorvat::testing
