// Replaying from the seed: the openings the seed draws and recorded games
// reaching their recorded result.
#include "game/records/replay.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/random.h"
#include "played_games.h"

namespace zorvat::records {
namespace {

using testing::PlayOut;
using testing::RecordOf;

TEST(ReplayTest, AGamesDrawsAreTheEnginesAfterTheSameSeed) {
  // The game draws with eng::RandomInt; a replay must draw the same numbers.
  const std::pair<int, int> ranges[] = {{0, 6}, {1, 3}, {0, 0}, {-5, 5}, {0, 32}, {INT32_MIN, INT32_MAX}};
  for (uint64_t seed : {uint64_t(0), uint64_t(1), uint64_t(20261225), UINT64_MAX}) {
    SCOPED_TRACE(seed);
    eng::SeedRandom(seed);
    SeededDraw mine(seed);
    for (int i = 0; i < 300; ++i) {
      const auto [lo, hi] = ranges[i % std::size(ranges)];
      ASSERT_EQ(mine(lo, hi), eng::RandomInt(lo, hi)) << "draw " << i;
    }
  }
}

TEST(ReplayTest, OpeningsByMode) {
  EXPECT_EQ(OpeningBoard(solver::Mode::kNormal, 7), solver::Position::FromKinds(rules::StartBoard()));
  EXPECT_EQ(OpeningBoard(solver::Mode::kEndless, 7), solver::Position::FromKinds(rules::StartBoard()));
  std::set<std::vector<int>> boards;
  for (uint64_t seed = 0; seed < 200; ++seed) {
    const solver::Position p = OpeningBoard(solver::Mode::kChess, seed);
    EXPECT_EQ(p, OpeningBoard(solver::Mode::kChess, seed));
    int kinds[4] = {};
    std::vector<int> promotedAt;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        const int k = p.cells[x][y].kind;
        if (k == rules::kEmpty) continue;
        ASSERT_TRUE(rules::IsStartingHole(x, y));
        ++kinds[k];
        if (k != rules::kZu) promotedAt.push_back(k * 100 + x * 10 + y);
      }
    EXPECT_EQ(kinds[rules::kZu], 29);
    EXPECT_EQ(kinds[rules::kJu], 1);
    EXPECT_EQ(kinds[rules::kMa], 1);
    EXPECT_EQ(kinds[rules::kPao], 1);
    boards.insert(promotedAt);
  }
  EXPECT_GT(boards.size(), 190u);  // the seed decides the board
}

TEST(ReplayTest, TheChessOpeningIsTheGamesSetUpDraws) {
  // Chariot, horse, cannon in turn, each drawing x then y until it finds a
  // soldier's hole no earlier one took.
  for (uint64_t seed : {uint64_t(3), uint64_t(99)}) {
    eng::SeedRandom(seed);
    solver::Position expected = solver::Position::FromKinds(rules::StartBoard());
    std::vector<rules::Cell> taken;
    for (int kind : {rules::kJu, rules::kMa, rules::kPao}) {
      for (;;) {
        const rules::Cell c{eng::RandomInt(0, 6), eng::RandomInt(0, 6)};
        if (!rules::IsStartingHole(c.x, c.y) || std::find(taken.begin(), taken.end(), c) != taken.end()) continue;
        taken.push_back(c);
        expected.cells[c.x][c.y].kind = kind;
        break;
      }
    }
    EXPECT_EQ(OpeningBoard(solver::Mode::kChess, seed), expected) << seed;
  }
}

TEST(ReplayTest, ARecordedGameReachesItsRecordedResult) {
  const struct {
    solver::Mode mode;
    uint64_t seed, pick;
    size_t moves;
  } cases[] = {
      {solver::Mode::kNormal, 0, 1, 99}, {solver::Mode::kNormal, 0, 2, 10},   {solver::Mode::kChess, 5, 3, 99},
      {solver::Mode::kChess, 6, 4, 99},  {solver::Mode::kChess, 1234, 5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    const testing::Played played = PlayOut(c.mode, c.seed, c.pick, c.moves);
    const Record rec = RecordOf(played);
    const StepByStep r = ReplaySteps(rec.game);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.End().board, played.end);
    EXPECT_EQ(r.End().board.Count(), rec.result);
    EXPECT_EQ(r.End().score, played.score);
  }
}

TEST(ReplayTest, ChessKillsScoreTheKillersLevel) {
  // In the chess mode a promoted killer adds its level 1: a soldier's kill is
  // worth 1, a promoted piece's kill of a soldier 2.
  Game g;
  for (uint64_t seed = 0; g.steps.empty() && seed < 100; ++seed) {
    const solver::Position p = OpeningBoard(solver::Mode::kChess, seed);
    for (const solver::Move& m : solver::LegalMoves(p))
      if (p.cells[m.from.x][m.from.y].kind != rules::kZu && p.cells[m.victim.x][m.victim.y].kind == rules::kZu &&
          g.steps.empty())
        g = {solver::Mode::kChess, seed, {Step::Jump(m)}};
  }
  ASSERT_FALSE(g.steps.empty());
  const StepByStep r = ReplaySteps(g);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.End().score, 2);
}

TEST(ReplayTest, StepByStepReachesWhatWasPlayedInEveryMode) {
  const struct {
    solver::Mode mode;
    uint64_t seed, pick;
  } cases[] = {{solver::Mode::kNormal, 11, 1}, {solver::Mode::kChess, 12, 2}, {solver::Mode::kEndless, 13, 3},
               {solver::Mode::kEndless, UINT64_MAX, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    const testing::PlayedState played = testing::PlayByRules(c.mode, c.seed, c.pick, 200);
    const StepByStep r = ReplaySteps(played.game);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.steps.size(), played.game.steps.size());
    EXPECT_EQ(r.End(), played.end);
    EXPECT_EQ(r.opening.board, OpeningBoard(c.mode, c.seed));
  }
}

TEST(ReplayTest, StepByStepRefusesTheWholeGameAtItsFirstIllegalStep) {
  Game g = testing::PlayByRules(solver::Mode::kEndless, 21, 6, 30).game;
  ASSERT_GE(g.steps.size(), 10u);
  const struct {
    const char* name;
    size_t at;
    Step step;
    const char* error;
  } cases[] = {
      {"a jump from an empty hole", 4, Step::Jump({{3, 3}, {3, 5}, {3, 4}}), "棋谱第5步不合规则"},
      {"a token on an empty hole", 0, Step::Token({3, 3}), "棋谱第1步的点将令用不上"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Game bad = g;
    bad.steps.insert(bad.steps.begin() + long(c.at), c.step);
    const StepByStep r = ReplaySteps(bad);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.steps.empty());  // nothing half played
  }
  for (Step token : {Step::VideoToken(), Step::Token({3, 3})}) {
    Game normal = PlayOut(solver::Mode::kNormal, 1, 1, 5).game;
    normal.steps.push_back(token);
    EXPECT_EQ(ReplaySteps(normal).error, "棋谱第6步用了点将令，这个模式没有点将令");
  }
}

TEST(ReplayTest, AKeptGeneratorGoesOnDrawingWhatItWould) {
  eng::Random a(99);
  for (int i = 0; i < 50; ++i) a.Int(0, i % 7 == 0 ? 2 : 1000003);  // some draws are redrawn
  eng::Random b(99);
  b.Skip(a.Used());
  for (int i = 0; i < 50; ++i) ASSERT_EQ(a.Int(0, 48), b.Int(0, 48)) << i;
}

}  // namespace
}  // namespace zorvat::records
