#include "game/board/game_record.h"

#include <gtest/gtest.h>

#include <string>

#include "game/board/rules.h"

namespace zorvat {
namespace {

using rules::kJu, rules::kMa, rules::kPao, rules::kZu;

GameRecord Opening() {
  GameRecord r;
  r.board = solver::Position::FromKinds(rules::StartBoard());
  return r;
}

TEST(GameRecord, KeptFormRoundTripsEveryMode) {
  GameRecord normal = Opening();
  normal.score = 17;

  GameRecord chess = Opening();
  chess.board.cells[3][0].kind = kJu;
  chess.board.cells[0][3].kind = kMa;
  chess.board.cells[6][4].kind = kPao;
  chess.board.cells[3][1] = {};
  chess.score = 4;

  GameRecord endless;
  endless.board.cells[3][3] = {kPao, 4, 33};
  endless.board.cells[2][3] = {kZu, 1, 2};
  endless.board.cells[6][2] = {kMa, 5, 41};
  endless.score = 1234;
  endless.tokens = 3;

  const struct {
    GameRecord r;
    int mode;
  } cases[] = {{normal, 1}, {chess, 2}, {endless, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string text = EncodeKept(c.r, c.mode);
    std::string why;
    const auto back = DecodeKept(text, c.mode, &why);
    ASSERT_TRUE(back) << why << " in " << text;
    EXPECT_EQ(back->board, c.r.board);
    EXPECT_EQ(back->score, c.r.score);
    EXPECT_EQ(back->tokens, c.r.tokens);
    EXPECT_TRUE(back->commentary.empty());  // not kept
  }
}

// Every way the text can be wrong: no half-read game is ever used.
TEST(GameRecord, DamagedOrForeignTextIsRefused) {
  GameRecord endless;
  endless.board.cells[3][3] = {kZu, 1, 2};
  const std::string good1 = EncodeKept(Opening(), 1);
  const std::string good3 = EncodeKept(endless, 3);
  auto replaced = [](std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const struct {
    std::string text;
    int mode;
  } cases[] = {
      {"", 1},
      {"garbage", 1},
      {replaced(good1, "zorvat-game 1", "zorvat-game 2"), 1},
      {good1, 2},                                              // another mode's game
      {replaced(good1, "mode=1", "mode=x"), 1},
      {replaced(good1, "score=0", "score=-1"), 1},
      {replaced(good1, "score=0", "score=99999999999"), 1},    // would overflow
      {replaced(good1, "score=0", "score=1e3"), 1},
      {replaced(good1, "score=0", "score= 3"), 1},
      {replaced(good1, "tokens=0", "tokens=1"), 1},            // tokens only in the endless mode
      {replaced(good3, "tokens=0", "tokens=4"), 3},
      {good1.substr(0, good1.size() - 2), 1},                  // a hole short
      {good1 + ",-", 1},                                       // a hole too many
      {good1 + ";", 1},
      {replaced(good1, "0.1.0", "4.1.0"), 1},                  // no such kind
      {replaced(good1, "0.1.0", "1.1.0"), 1},                  // no chariot in the normal mode
      {replaced(good1, "0.1.0", "0.2.0"), 1},                  // levels only in the endless mode
      {replaced(good3, "0.1.2", "0.6.2"), 3},
      {replaced(good3, "0.1.2", "0.1"), 3},
      {replaced(good3, "0.1.2", "-"), 3},                      // an empty board
      {replaced(good1, ",", ";"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    EXPECT_FALSE(DecodeKept(c.text, c.mode, &why));
    EXPECT_FALSE(why.empty());
  }
}

// The way back is kept as the opening and the moves since; it must lead,
// move by legal move, to the game it comes with.
TEST(GameRecord, HistoryRoundTripsAndMustLeadToTheGame) {
  std::vector<GameRecord> past{Opening()};
  for (int i = 0; i < 3; ++i) {
    GameRecord next = past.back();
    const solver::Move m = solver::LegalMoves(next.board).front();
    next.score += rules::KillScore(next.board.cells[m.from.x][m.from.y].kind, 1,
                                   next.board.cells[m.victim.x][m.victim.y].kind);
    next.board = solver::Apply(next.board, m, solver::Mode::kNormal);
    past.push_back(next);
  }
  const GameRecord now = past.back();
  past.pop_back();
  const std::string text = EncodeKept(now, 1, past);
  std::vector<GameRecord> back;
  std::string why;
  const auto r = DecodeKept(text, 1, &why, &back);
  ASSERT_TRUE(r) << why << " in " << text;
  EXPECT_EQ(r->board, now.board);
  ASSERT_EQ(back.size(), past.size());
  for (size_t i = 0; i < past.size(); ++i) {
    EXPECT_EQ(back[i].board, past[i].board) << i;
    EXPECT_EQ(back[i].score, past[i].score) << i;
  }
  // A history that is no line of moves to this game is not written.
  std::vector<GameRecord> wrong = past;
  wrong.erase(wrong.begin() + 1);
  EXPECT_EQ(EncodeKept(now, 1, wrong), EncodeKept(now, 1));

  const size_t moves = text.find("moves=") + 6;
  auto replaced = [&](size_t at, const std::string& to) { return std::string(text).replace(at, to.size(), to); };
  const std::string refused[] = {
      replaced(moves, "3"),                                  // not a legal move there
      replaced(moves, "9"),                                  // off the grid
      text.substr(0, moves),                                 // no moves
      text + ",",                                            // an empty move
      text + ",333231",                                      // one move more than leads to the game
      std::string(text).replace(text.find("score="), 7, "score=9"),  // another score at the end
      std::string(text).replace(text.find("start=0"), 7, "start=1"),
      std::string(text).replace(text.find("mode=1"), 6, "mode=3"),   // the endless mode keeps no history
  };
  for (const std::string& t : refused) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(DecodeKept(t, t.find("mode=3") != std::string::npos ? 3 : 1, &why));
  }
}

TEST(GameRecord, FinishedWhenNoMoveIsLeft) {
  GameRecord one;
  one.board.cells[3][3].kind = kZu;
  GameRecord apart;  // two soldiers that cannot reach each other
  apart.board.cells[3][0].kind = kZu;
  apart.board.cells[3][5].kind = kZu;
  GameRecord chariot = apart;  // ...but a chariot charges up the column
  chariot.board.cells[3][0].kind = kJu;
  GameRecord pair;
  pair.board.cells[3][3].kind = kZu;
  pair.board.cells[3][4].kind = kZu;
  EXPECT_TRUE(IsFinished(one));
  EXPECT_TRUE(IsFinished(apart));
  EXPECT_FALSE(IsFinished(chariot));
  EXPECT_FALSE(IsFinished(pair));
  EXPECT_FALSE(IsFinished(Opening()));
}

}  // namespace
}  // namespace zorvat
