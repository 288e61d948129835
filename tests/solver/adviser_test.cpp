#include "game/solver/adviser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/board/rules.h"

namespace zorvat::solver {
namespace {

using rules::kJu, rules::kMa, rules::kPao, rules::kZu;

struct Put {
  int x, y, kind, level = 1, kills = 0;
};

Position PositionOf(const std::vector<Put>& puts) {
  Position p;
  for (const Put& q : puts) p.cells[q.x][q.y] = {q.kind, q.level, q.kills};
  return p;
}

// Independent of the solver: every line, straight from rules.h.
int BruteFewest(const rules::Board& b, std::map<rules::Board, int>& memo) {
  if (auto it = memo.find(b); it != memo.end()) return it->second;
  int pieces = 0, best = 99;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (b[x][y] == rules::kEmpty) continue;
      ++pieces;
      for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) {
        rules::Board n = b;
        n[l.to.x][l.to.y] = n[x][y];
        n[x][y] = rules::kEmpty;
        n[l.victim.x][l.victim.y] = rules::kEmpty;
        best = std::min(best, BruteFewest(n, memo));
      }
    }
  if (best == 99) best = pieces;
  return memo[b] = best;
}

int BruteFewest(const Position& p) {
  std::map<rules::Board, int> memo;
  return BruteFewest(p.Kinds(), memo);
}

// Legal by rules.h: the mover's own press lists this landing and victim.
bool LegalByRules(const Position& p, const Move& m) {
  const rules::Board b = p.Kinds();
  if (!rules::IsHole(m.from.x, m.from.y) || b[m.from.x][m.from.y] == rules::kEmpty) return false;
  const auto ls = rules::LandingsFor(b, m.from, b[m.from.x][m.from.y]);
  return std::find(ls.begin(), ls.end(), rules::Landing{m.to, m.victim}) != ls.end();
}

// Asks for a hint after every move until none is left; returns the pieces left.
int FollowHints(Position p, Mode mode) {
  const Hint first = BestMove(p, mode);
  for (int step = 0; step < 40; ++step) {
    const Hint h = BestMove(p, mode);
    if (h.verdict == Verdict::kNoMoveLeft) {
      EXPECT_TRUE(LegalMoves(p).empty());
      return p.Count();
    }
    EXPECT_TRUE(h.verdict == Verdict::kMove || h.verdict == Verdict::kNoMoveHelps);
    EXPECT_EQ(h.outcome.piecesLeft, first.outcome.piecesLeft) << "step " << step;
    EXPECT_TRUE(LegalByRules(p, h.move)) << "step " << step;
    p = Apply(p, h.move, mode);
  }
  ADD_FAILURE() << "never ended";
  return -1;
}

Position ChessOpening(unsigned seed) {
  rules::Board b = rules::StartBoard();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 6);
  for (int kind = kJu; kind <= kPao;) {
    const int x = d(rng), y = d(rng);
    if (!rules::IsStartingHole(x, y) || b[x][y] != kZu) continue;
    b[x][y] = kind++;
  }
  return Position::FromKinds(b);
}

struct FewestCase {
  const char* name;
  Mode mode;
  std::vector<Put> pieces;
  int left;
  Verdict verdict;
};

const std::vector<FewestCase>& FewestCases() {
  static const std::vector<FewestCase> cases = {
      {"two soldiers side by side", Mode::kNormal, {{3, 3, kZu}, {3, 4, kZu}}, 1, Verdict::kMove},
      {"two soldiers apart", Mode::kNormal, {{3, 1, kZu}, {3, 5, kZu}}, 2, Verdict::kNoMoveLeft},
      {"a line of three: the end one must go first", Mode::kNormal, {{3, 2, kZu}, {3, 3, kZu}, {3, 4, kZu}}, 2,
       Verdict::kNoMoveHelps},
      {"a bent three that finishes", Mode::kNormal, {{3, 2, kZu}, {3, 3, kZu}, {4, 4, kZu}}, 1, Verdict::kMove},
      {"a bent three that cannot", Mode::kNormal, {{2, 3, kZu}, {3, 3, kZu}, {3, 4, kZu}}, 2, Verdict::kNoMoveHelps},
      // The horse's leg (3, 4) is free: the L-move takes the soldier.
      {"horse over a free leg", Mode::kChess, {{3, 3, kMa}, {4, 4, kZu}}, 1, Verdict::kMove},
      // From (1, 2) the leg (1, 1) is a cut corner, so the horse cannot take
      // (2, 1) towards (2, 0); the only move left strands two pieces.
      {"horse leg in a cut corner", Mode::kChess, {{1, 2, kMa}, {2, 1, kZu}, {3, 1, kZu}}, 2, Verdict::kNoMoveHelps},
      // The cannon may land anywhere behind its screen; landing next to the
      // far soldier finishes, landing right behind the screen does not.
      {"cannon lands far behind its screen", Mode::kChess, {{3, 0, kPao}, {3, 1, kZu}, {4, 4, kZu}}, 1, Verdict::kMove},
      {"a soldier in the cannon's place lands short", Mode::kNormal, {{3, 0, kZu}, {3, 1, kZu}, {4, 4, kZu}}, 2,
       Verdict::kNoMoveHelps},
      {"cannon without an adjacent screen", Mode::kChess, {{3, 0, kPao}, {3, 2, kZu}, {4, 4, kZu}}, 3,
       Verdict::kNoMoveLeft},
      {"chariot charges down the column", Mode::kChess, {{3, 0, kJu}, {3, 4, kZu}, {4, 5, kZu}}, 1, Verdict::kMove},
      // Blocked leg at (3, 4): the horse must first jump its leg.
      {"horse leg blocked", Mode::kChess, {{3, 3, kMa}, {3, 4, kZu}, {4, 4, kZu}, {5, 4, kZu}}, 1, Verdict::kMove},
      {"normal opening", Mode::kNormal, {}, 1, Verdict::kMove},
  };
  return cases;
}

Position CasePosition(const FewestCase& c) {
  return c.pieces.empty() ? Position::FromKinds(rules::StartBoard()) : PositionOf(c.pieces);
}

TEST(AdviserFewest, KnownResults) {
  for (const FewestCase& c : FewestCases()) {
    SCOPED_TRACE(c.name);
    const Position p = CasePosition(c);
    const Hint h = BestMove(p, c.mode);
    EXPECT_EQ(h.verdict, c.verdict);
    EXPECT_EQ(h.outcome.piecesLeft, c.left);
    if (p.Count() <= 12) { EXPECT_EQ(BruteFewest(p), c.left); }
  }
}

TEST(AdviserFewest, FollowingTheHintsReachesTheResult) {
  for (const FewestCase& c : FewestCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FollowHints(CasePosition(c), c.mode), c.left);
  }
  for (unsigned seed : {1u, 8u, 13u, 53u}) {
    SCOPED_TRACE("chess opening " + std::to_string(seed));
    const Position p = ChessOpening(seed);
    const int best = BestMove(p, Mode::kChess).outcome.piecesLeft;
    EXPECT_EQ(best, 1);
    EXPECT_EQ(FollowHints(p, Mode::kChess), best);
  }
}

// Small random positions of every kind, against the brute force; each
// hinted move must itself lead to the result it names.
TEST(AdviserFewest, EqualsBruteForceOnRandomSmallPositions) {
  std::mt19937 rng(1414);
  std::uniform_int_distribution<int> cell(0, 6), kind(kZu, kPao), count(3, 9);
  int withMove = 0;
  for (int i = 0; i < 400; ++i) {
    Position p;
    for (int n = count(rng); p.Count() < n;) {
      const int x = cell(rng), y = cell(rng);
      if (rules::IsHole(x, y) && p.cells[x][y].kind == rules::kEmpty) p.cells[x][y].kind = kind(rng) % 2 ? kZu : kind(rng);
    }
    const int want = BruteFewest(p);
    const Hint h = BestMove(p, Mode::kChess);
    ASSERT_EQ(h.outcome.piecesLeft, want) << "position " << i;
    if (h.verdict == Verdict::kNoMoveLeft) continue;
    ++withMove;
    ASSERT_TRUE(LegalByRules(p, h.move)) << "position " << i;
    ASSERT_EQ(BruteFewest(Apply(p, h.move, Mode::kChess)), want) << "position " << i;
  }
  EXPECT_GT(withMove, 100);
}

// The chess opening of `seed` played at random down to `stop` pieces, or to
// where no move is left.
Position PlayedChessBoard(unsigned seed, int stop, std::mt19937& rng) {
  Position p = ChessOpening(seed);
  while (p.Count() > stop) {
    const std::vector<Move> moves = LegalMoves(p);
    if (moves.empty()) break;
    p = Apply(p, moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)], Mode::kChess);
  }
  return p;
}

// Boards of chess games played at random down to 13-16 pieces: crowded, so
// that most moves are independent of each other and the search skips the
// second order of a pair, and big enough that it drops attempts and orders
// the promoted pieces' moves, yet small enough for the brute force. Each
// answer, its move and a "no move helps" against it, with one searcher and
// with four (many of these are answered by the first one's try alone; the
// slow boards' test is sure to have the four at work).
TEST(AdviserFewest, EqualsBruteForceOnPlayedChessBoards) {
  std::mt19937 rng(2024);
  int withMove = 0, twoOrMore = 0, promoted = 0;
  for (unsigned game = 0; game < 40; ++game) {
    const Position p = PlayedChessBoard(900 + game, 13 + int(game % 4), rng);
    SCOPED_TRACE("game " + std::to_string(game));
    const rules::Board kinds = p.Kinds();
    promoted += std::any_of(kinds.begin(), kinds.end(), [](const auto& col) {
      return std::any_of(col.begin(), col.end(), [](int k) { return k == kJu || k == kMa || k == kPao; });
    });
    const int want = BruteFewest(p);
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::to_string(threads) + " searchers");
      const Hint h = BestMove(p, Mode::kChess, nullptr, threads);
      ASSERT_EQ(h.outcome.piecesLeft, want);
      if (h.verdict == Verdict::kNoMoveLeft) continue;
      withMove += threads == 1;
      twoOrMore += threads == 1 && want >= 2;
      ASSERT_TRUE(LegalByRules(p, h.move));
      ASSERT_EQ(BruteFewest(Apply(p, h.move, Mode::kChess)), want);
      if (h.verdict == Verdict::kNoMoveHelps) {
        for (const Move& m : LegalMoves(p)) EXPECT_EQ(BruteFewest(Apply(p, m, Mode::kChess)), want);
      }
    }
  }
  EXPECT_GT(withMove, 20);
  EXPECT_GT(twoOrMore, 3);
  EXPECT_GT(promoted, 10);
}

// While one search holds the table the hints share, a second one at the same
// time works on a small table of its own, where newcomers push out most of
// what it learns; its answers must not change.
TEST(AdviserFewest, ASecondSearchAtOnceAnswersExactlyOnItsOwnTable) {
  // Seconds of search, the slowest chess board known.
  const Position slow = Position::FromDiagram("--o.o--/--o..--/oooP..o/ooooJMo/ooo.o.o/--o.o--/--ooo--");
  CancelFlag flag{false};
  auto holder = std::async(std::launch::async, [&] { return BestMove(slow, Mode::kChess, &flag); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::mt19937 rng(77);
  long searched = 0;
  for (unsigned game = 0; game < 12; ++game) {
    const Position p = PlayedChessBoard(3000 + game, 15 + int(game % 3), rng);
    SCOPED_TRACE("game " + std::to_string(game));
    const int want = BruteFewest(p);
    const Hint h = BestMove(p, Mode::kChess);
    searched += h.positions;
    ASSERT_EQ(h.outcome.piecesLeft, want);
    if (h.verdict == Verdict::kNoMoveLeft) continue;
    ASSERT_TRUE(LegalByRules(p, h.move));
    ASSERT_EQ(BruteFewest(Apply(p, h.move, Mode::kChess)), want);
  }
  flag = true;
  // Still searching, so the boards above never had the shared table.
  EXPECT_EQ(holder.get().verdict, Verdict::kCancelled);
  // Far more positions than the small table has room for.
  EXPECT_GT(searched, 1L << 17);
}

TEST(AdviserFewest, LevelsChangeNoMove) {
  const Position plain = PositionOf({{3, 0, kPao}, {3, 1, kZu}, {4, 4, kZu}});
  const Position levelled = PositionOf({{3, 0, kPao, 5, 44}, {3, 1, kZu, 1, 2}, {4, 4, kZu}});
  EXPECT_EQ(BestMove(levelled, Mode::kChess).move, BestMove(plain, Mode::kChess).move);
  EXPECT_EQ(LegalMoves(levelled), LegalMoves(plain));
}

// The endless mode's look-ahead, by brute force over rules.h: kills, then
// score, averaged over the three kinds a promotion may draw.
struct Line {
  double kills = 0, score = 0;
};

Line BruteEndless(const Position& p, int depth) {
  Line best;
  if (depth == 0) return best;
  bool any = false;
  const rules::Board b = p.Kinds();
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) {
      if (b[x][y] == rules::kEmpty) continue;
      for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) {
        const Piece mover = p.cells[x][y];
        Line line{1, double(rules::KillScore(mover.kind, mover.level, b[l.victim.x][l.victim.y]))};
        Position n = p;
        n.cells[x][y] = {};
        n.cells[l.victim.x][l.victim.y] = {};
        Piece moved = mover;
        ++moved.kills;
        if (moved.kind != kZu && moved.kills >= 10) moved.level = std::max(moved.level, rules::LevelForKills(moved.kills));
        if (p.Count() - 1 > 7) {  // else the refill comes next
          if (moved.kind == kZu && moved.kills == 3) {
            for (int k = kJu; k <= kPao; ++k) {
              n.cells[l.to.x][l.to.y] = {k, 1, 0};
              const Line rest = BruteEndless(n, depth - 1);
              line.kills += rest.kills / 3;
              line.score += rest.score / 3;
            }
          } else {
            n.cells[l.to.x][l.to.y] = moved;
            const Line rest = BruteEndless(n, depth - 1);
            line.kills += rest.kills;
            line.score += rest.score;
          }
        }
        if (!any || line.kills * 1000 + line.score > best.kills * 1000 + best.score + 1e-9) best = line;
        any = true;
      }
    }
  return best;
}

Position RandomEndless(std::mt19937& rng, int pieces) {
  std::uniform_int_distribution<int> cell(0, 6), kind(kZu, kPao), pick(0, 7);
  const int soldierKills[] = {0, 0, 1, 2, 2, 0, 1, 2};
  const int promotedKills[] = {0, 8, 9, 10, 19, 29, 39, 45};
  Position p;
  while (p.Count() < pieces) {
    const int x = cell(rng), y = cell(rng);
    if (!rules::IsHole(x, y) || p.cells[x][y].kind != rules::kEmpty) continue;
    const int k = kind(rng) % 2 ? kZu : kind(rng);
    if (k == kZu) {
      p.cells[x][y] = {kZu, 1, soldierKills[pick(rng)]};
    } else {
      const int kills = promotedKills[pick(rng)];
      p.cells[x][y] = {k, rules::LevelForKills(kills), kills};
    }
  }
  return p;
}

TEST(AdviserEndless, EqualsBruteForceToTheRefill) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> count(8, 11);
  int promotions = 0, levelled = 0;
  for (int i = 0; i < 300; ++i) {
    const Position p = RandomEndless(rng, count(rng));
    const Hint h = BestMove(p, Mode::kEndless);
    const int depth = std::min(p.Count() - 7, kEndlessLookahead);
    const Line want = BruteEndless(p, depth);
    if (h.verdict == Verdict::kNoMoveLeft) {
      EXPECT_EQ(want.kills, 0) << "position " << i;
      continue;
    }
    ASSERT_EQ(h.verdict, Verdict::kMove);
    EXPECT_EQ(h.outcome.lookahead, depth);
    ASSERT_NEAR(h.outcome.kills, want.kills, 1e-9) << "position " << i;
    ASSERT_NEAR(h.outcome.score, want.score, 1e-9) << "position " << i;
    ASSERT_TRUE(LegalByRules(p, h.move)) << "position " << i;
    promotions += want.kills != static_cast<int>(want.kills) || want.score != static_cast<int>(want.score);
    for (const auto& col : p.cells)
      for (const Piece& q : col) levelled += q.kind > kZu && q.kills == 9;
  }
  // The table covered lines through a promotion and across a level.
  EXPECT_GT(promotions, 0);
  EXPECT_GT(levelled, 0);
}

// Without promotions in reach the look-ahead is exact: the hints, followed
// to the refill, kill and score what the first one named.
TEST(AdviserEndless, FollowingTheHintsToTheRefill) {
  std::mt19937 rng(11);
  int followed = 0;
  for (int i = 0; i < 200 && followed < 40; ++i) {
    Position p = RandomEndless(rng, 10);
    for (auto& col : p.cells)
      for (Piece& q : col)
        if (q.kind == kZu) q.kills = 0;  // three kills to the refill promote no one before it
    const Hint first = BestMove(p, Mode::kEndless);
    if (first.verdict != Verdict::kMove || first.outcome.kills < 3) continue;
    ++followed;
    double score = 0;
    int kills = 0;
    while (p.Count() > 7) {
      const Hint h = BestMove(p, Mode::kEndless);
      ASSERT_EQ(h.verdict, Verdict::kMove);
      ASSERT_TRUE(LegalByRules(p, h.move));
      const Piece mover = p.cells[h.move.from.x][h.move.from.y];
      score += rules::KillScore(mover.kind, mover.level, p.cells[h.move.victim.x][h.move.victim.y].kind);
      ++kills;
      p = Apply(p, h.move, Mode::kEndless);
    }
    EXPECT_EQ(kills, first.outcome.kills);
    EXPECT_DOUBLE_EQ(score, first.outcome.score);
  }
  EXPECT_GE(followed, 20);
}

TEST(AdviserEndless, OpeningLooksOnlyAsFarAsTheLookahead) {
  const Hint h = BestMove(Position::FromKinds(rules::StartBoard()), Mode::kEndless);
  ASSERT_EQ(h.verdict, Verdict::kMove);
  EXPECT_EQ(h.outcome.lookahead, kEndlessLookahead);
  EXPECT_EQ(h.outcome.kills, kEndlessLookahead);
  EXPECT_TRUE(LegalByRules(Position::FromKinds(rules::StartBoard()), h.move));
}

TEST(AdviserApply, EndlessCountsKillsLevelsAndPromotion) {
  struct Case {
    const char* name;
    Put mover;
    int promoteTo;
    Piece after;
  } cases[] = {
      {"soldier's second kill", {3, 1, kZu, 1, 1}, kMa, {kZu, 1, 2}},
      {"soldier's third kill promotes", {3, 1, kZu, 1, 2}, kMa, {kMa, 1, 0}},
      {"chariot's tenth kill", {3, 1, kJu, 1, 9}, kMa, {kJu, 2, 10}},
      {"cannon past forty", {3, 1, kPao, 5, 41}, kMa, {kPao, 5, 42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Position p = PositionOf({c.mover, {3, 2, kZu}});
    const Position q = Apply(p, {{3, 1}, {3, 3}, {3, 2}}, Mode::kEndless, c.promoteTo);
    EXPECT_EQ(q.cells[3][3].kind, c.after.kind);
    EXPECT_EQ(q.cells[3][3].level, c.after.level);
    EXPECT_EQ(q.cells[3][3].kills, c.after.kills);
    EXPECT_EQ(q.cells[3][1].kind, rules::kEmpty);
    EXPECT_EQ(q.cells[3][2].kind, rules::kEmpty);
    // The other modes count nothing.
    EXPECT_EQ(Apply(p, {{3, 1}, {3, 3}, {3, 2}}, Mode::kChess).cells[3][3].kills, c.mover.kills);
  }
}

TEST(AdviserCancel, AFlagSetBeforehandAnswersCancelled) {
  CancelFlag flag{true};
  for (Mode m : {Mode::kNormal, Mode::kChess, Mode::kEndless})
    EXPECT_EQ(BestMove(Position::FromKinds(rules::StartBoard()), m, &flag).verdict, Verdict::kCancelled);
}

// The start board with the centre filled and two edge rows emptied takes
// minutes to search through; the flag set from another thread ends it.
TEST(AdviserCancel, AFlagSetDuringTheSearchEndsIt) {
  rules::Board b = rules::StartBoard();
  b[3][3] = kZu;
  b[3][0] = b[2][0] = b[4][0] = rules::kEmpty;
  b[0][2] = b[0][3] = b[0][4] = rules::kEmpty;
  CancelFlag flag{false};
  auto result = std::async(std::launch::async, [&] { return BestMove(Position::FromKinds(b), Mode::kNormal, &flag); });
  flag = true;
  const Hint h = result.get();
  EXPECT_EQ(h.verdict, Verdict::kCancelled);
  const Hint again = BestMove(Position::FromKinds(b), Mode::kNormal, &flag);
  EXPECT_EQ(again.verdict, Verdict::kCancelled);
}

// With helpers the flag stops every searcher: the call returns, cancelled,
// long before the seconds this board takes.
TEST(AdviserCancel, AFlagEndsEverySearcher) {
  const Position slow = Position::FromDiagram("--o.o--/--o..--/oooP..o/ooooJMo/ooo.o.o/--o.o--/--ooo--");
  CancelFlag flag{false};
  auto result = std::async(std::launch::async, [&] { return BestMove(slow, Mode::kChess, &flag, 4); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  flag = true;
  ASSERT_EQ(result.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(result.get().verdict, Verdict::kCancelled);
}

}  // namespace
}  // namespace zorvat::solver
