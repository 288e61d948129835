// The game as a value: transitions over positions, without a scene, and the
// scene replaying a seed and a list of moves exactly.
#include "game/board/game_state.h"

#include <gtest/gtest.h>

#include <random>

#include "board_fixture.h"
#include "engine/random.h"
#include "game/board/kinds.h"

namespace zorvat::testing {
namespace {

using board::GameState;
using rules::kJu, rules::kZu;

GameState Endless() {
  GameState s;
  s.mode = solver::Mode::kEndless;
  s.tokens = 2;
  return s;
}

// Random positions of `mode` reached by play from its opening.
template <class Visit>
void PlayRandomGames(solver::Mode mode, int games, Visit visit) {
  eng::SeedRandom(99);
  std::mt19937 pick(5);
  for (int g = 0; g < games; ++g) {
    GameState s = board::Opening(*FindMode(static_cast<int>(mode)), eng::RandomInt);
    for (int i = 0; i < 60; ++i) {
      const auto moves = board::LegalMoves(s);
      if (moves.empty()) break;
      const solver::Move m = moves[pick() % moves.size()];
      const board::Transition t = board::Play(s, m, eng::RandomInt);
      ASSERT_TRUE(t.events.moved);
      visit(s, m, t);
      s = t.next;
    }
  }
}

// The solver's Apply and the game's transition are one rule: the same board
// after every kill (before the refill, which the solver does not draw), and
// the kill's points are rules::KillScore, which the adviser counts with.
TEST(GameState, TransitionAgreesWithTheSolversApply) {
  int kills = 0, promotions = 0, refills = 0;
  for (solver::Mode mode : {solver::Mode::kNormal, solver::Mode::kChess, solver::Mode::kEndless})
    PlayRandomGames(mode, 20, [&](const GameState& s, const solver::Move& m, const board::Transition& t) {
      const board::Events& ev = t.events;
      const solver::Piece mover = s.board.cells[m.from.x][m.from.y];
      solver::Position want = solver::Apply(s.board, m, mode, ev.promoted ? ev.promoted->kind : kJu);
      for (rules::Cell c : ev.refilled) want.cells[c.x][c.y] = {kZu, 1, 0};
      EXPECT_EQ(t.next.board, want);
      EXPECT_EQ(ev.points, rules::KillScore(mover.kind, mover.level, ev.victimKind));
      EXPECT_EQ(t.next.score, s.score + ev.points);
      EXPECT_EQ(ev.facts.piecesLeft, t.next.board.Count());
      ++kills;
      promotions += ev.promoted.has_value();
      refills += !ev.refilled.empty();
      if (mode == solver::Mode::kEndless) {
        EXPECT_GE(t.next.board.Count(), 8);
      } else {
        EXPECT_TRUE(ev.refilled.empty());
        EXPECT_FALSE(ev.counted);
      }
    });
  // The games went far enough to promote and refill.
  EXPECT_GT(kills, 1000);
  EXPECT_GT(promotions, 20);
  EXPECT_GT(refills, 20);
}

TEST(GameState, WhatIsNotAMoveChangesNothing) {
  GameState s = Endless();
  s.board.cells[3][1] = {kZu, 1, 2};
  s.board.cells[3][2] = {kZu, 1, 0};
  s.board.cells[2][2] = {kJu, 1, 0};
  const solver::Move cases[] = {
      {{3, 0}, {3, 2}, {3, 1}},  // from an empty hole
      {{3, 1}, {3, 2}, {3, 1}},  // onto a piece
      {{3, 1}, {3, 3}, {2, 2}},  // another victim than the rule's
      {{3, 1}, {3, 4}, {3, 2}},  // a soldier does not charge
      {{0, 0}, {2, 0}, {1, 0}},  // off the cross
      {{3, 1}, {3, 9}, {3, 5}},  // off the grid
  };
  for (const solver::Move& m : cases) {
    const board::Transition t = board::Play(s, m, eng::RandomInt);
    EXPECT_FALSE(t.events.moved);
    EXPECT_EQ(t.next, s);
  }
  // The third kill promotes the soldier in its landing hole.
  // (Two pieces are left: the board refills as well.)
  const board::Transition t = board::Play(s, {{3, 1}, {3, 3}, {3, 2}}, eng::RandomInt);
  ASSERT_TRUE(t.events.promoted);
  EXPECT_EQ(t.events.promoted->at, (rules::Cell{3, 3}));
  EXPECT_EQ(t.next.board.cells[3][3], (solver::Piece{t.events.promoted->kind, 1, 0}));
  EXPECT_NE(t.events.promoted->kind, kZu);
  EXPECT_EQ(t.events.facts.killerType, kZu);
  EXPECT_EQ(t.next.board.Count(), 2 + int(t.events.refilled.size()));
}

TEST(GameState, ATokenPromotesOnlyASoldierAndOnlyWhileOneIsLeft) {
  GameState s = Endless();
  s.board.cells[3][3] = {kZu, 1, 1};
  s.board.cells[2][3] = {kJu, 2, 12};
  const auto first = [](int lo, int) { return lo; };
  EXPECT_FALSE(board::UseToken(s, {2, 3}, first).events.tokenUsed);  // already promoted
  EXPECT_FALSE(board::UseToken(s, {4, 3}, first).events.tokenUsed);  // empty
  const board::Transition t = board::UseToken(s, {3, 3}, first);
  ASSERT_TRUE(t.events.tokenUsed);
  EXPECT_EQ(t.next.tokens, 1);
  EXPECT_EQ(t.next.board.cells[3][3].kind, board::PromotedKinds().front());
  s.tokens = 0;
  EXPECT_EQ(board::UseToken(s, {3, 3}, first).next, s);
}

// Every kind of the table is a kind the solver knows: a kind added to the
// table but not to the solver's board fails here.
TEST(GameState, EveryKindOfTheTableMovesAlikeInTheSolver) {
  std::mt19937 gen(7);
  for (const PieceKind& k : PieceKinds()) {
    SCOPED_TRACE(k.glyph);
    for (int round = 0; round < 300; ++round) {
      GameState s;
      s.mode = solver::Mode::kEndless;
      for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y)
          if (rules::IsHole(x, y) && gen() % 2) s.board.cells[x][y] = {int(gen() % PieceKinds().size()), 1, 0};
      s.board.cells[3][3] = {k.kind, 1, 0};
      EXPECT_EQ(board::LegalMoves(s), solver::LegalMoves(s.board));
      EXPECT_EQ(solver::Position::FromKinds(s.board.Kinds()).Kinds(), s.board.Kinds());
    }
  }
}

class ReplayTest : public BoardTest {};

// A seed and the moves replay a whole endless game, refills and promotions
// included, through the scene as a player plays it.
TEST_F(ReplayTest, ASeedAndTheMovesReplayTheGameExactly) {
  auto play = [this](const std::vector<solver::Move>* replay, std::vector<solver::Move>* moves) {
    eng::SeedRandom(31337);
    Load(3);
    for (int i = 0; i < 25; ++i) {
      const auto legal = board::LegalMoves(gc->Current());
      if (legal.empty()) break;
      const solver::Move m = replay ? (*replay)[i] : legal[i % legal.size()];
      if (moves) moves->push_back(m);
      if (eng::GameObject* p = gc->canvas->Find("CongratulatePanel")) p->SetActive(false);
      Drag(m.from, m.to);
      app.Step();
      // The pieces show the position: kind, level and kill count in every hole.
      for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y) {
          const solver::Piece& p = gc->Current().board.cells[x][y];
          EXPECT_EQ(KindAt({x, y}), p.kind) << x << "," << y << " after move " << i;
          if (const Qizi* q = At({x, y})) {
            EXPECT_EQ((Cell{q->indexX, q->indexY}), (Cell{x, y}));
            EXPECT_EQ(HoleOf(q->gameObject()), (Cell{x, y}));
            EXPECT_EQ(int(q->killNumer), p.kills);
          }
        }
      EXPECT_EQ(CountUnderController<Qizi>(), gc->Current().board.Count());
    }
    return gc->Current();
  };
  std::vector<solver::Move> moves;
  const GameState first = play(nullptr, &moves);
  ASSERT_GE(moves.size(), 20u);
  EXPECT_GT(first.score, 20);
  const GameState again = play(&moves, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(gc->Record().board, first.board);
  EXPECT_EQ(CountUnderController<Qizi>(), first.board.Count());
}

}  // namespace
}  // namespace zorvat::testing
