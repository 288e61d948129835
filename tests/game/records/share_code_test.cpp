// The share code: what goes out comes back, and what is damaged, newer or
// illegal is refused with one line.
#include "game/records/share_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/random.h"
#include "game/records/daily.h"
#include "game/records/notation.h"
#include "played_games.h"

namespace zorvat::records {
namespace {

using testing::EndlessSample;
using testing::PlayOut;

// Takes every endless game: for the cases about the notation alone, since
// the endless mode's legality needs the game's draws.
std::optional<std::string> NotationOnly(const Game&) { return std::nullopt; }
const MoveCheck kCheck = StandardCheck(NotationOnly);

bool IsUrlSafe(const std::string& s) {
  for (char c : s)
    if (DigitOf(c) < 0) return false;
  return true;
}

TEST(ShareCodeTest, RoundTrips) {
  Game manySteps = EndlessSample(5);
  while (manySteps.steps.size() < kMaxSteps) manySteps.steps.push_back(Step::Token({3, 3}));
  const struct {
    const char* name;
    Game game;
  } cases[] = {
      {"normal game played out", PlayOut(solver::Mode::kNormal, 0, 1).game},
      {"normal game, seed beside the point", PlayOut(solver::Mode::kNormal, 977, 2).game},
      {"chess game played out", PlayOut(solver::Mode::kChess, 42, 3).game},
      {"chess game, largest seed", PlayOut(solver::Mode::kChess, UINT64_MAX, 4).game},
      {"chess game, seed of one digit", PlayOut(solver::Mode::kChess, 63, 5).game},
      {"chess game, seed of two digits", PlayOut(solver::Mode::kChess, 64, 6).game},
      {"the daily game", PlayOut(solver::Mode::kChess, DailySeed({2026, 12, 25}), 7).game},
      {"no step yet", Game{solver::Mode::kChess, 9, {}}},
      {"endless kills and tokens", EndlessSample(123456789)},
      {"endless game of the most steps", manySteps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> code = EncodeShareCode(c.game);
    ASSERT_TRUE(code);
    EXPECT_TRUE(IsUrlSafe(*code)) << *code;
    EXPECT_EQ((*code)[0], 'B');  // never '-': a command line would take it for an option
    EXPECT_LE(code->size(), kMaxCodeChars);
    const ParsedCode back = ParseShareCode(*code, kCheck);
    ASSERT_TRUE(back.game) << back.error;
    EXPECT_EQ(*back.game, c.game);
    // A pasted line comes with white space around it.
    EXPECT_EQ(ParseShareCode(" \t" + *code + "\r\n", kCheck).game, c.game);
  }
}

TEST(ShareCodeTest, AWholeNormalGameIsShort) {
  const Game g = PlayOut(solver::Mode::kNormal, 0, 11).game;
  const std::optional<std::string> code = EncodeShareCode(g);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->size(), 3 + 2 * g.steps.size() + 4);  // seed 0 takes no digit
}

TEST(ShareCodeTest, EveryLegalMoveOfPlayedGamesHasASpelling) {
  // Soldiers, chariots, horses and cannons from many positions, the endless
  // mode's promotions included; each must come back as the same move.
  for (uint64_t seed = 0; seed < 60; ++seed) {
    const solver::Mode mode = seed % 3 == 0 ? solver::Mode::kEndless : seed % 3 == 1 ? solver::Mode::kNormal
                                                                                       : solver::Mode::kChess;
    SeededDraw draw(seed);
    solver::Position p = OpeningBoard(mode == solver::Mode::kEndless ? solver::Mode::kChess : mode, seed);
    for (;;) {
      const std::vector<solver::Move> legal = solver::LegalMoves(p);
      if (legal.empty()) break;
      std::vector<Step> steps;
      for (const solver::Move& m : legal) steps.push_back(Step::Jump(m));
      std::string text;
      ASSERT_TRUE(AppendSteps(steps, &text));
      EXPECT_EQ(ReadSteps(text), steps);
      p = solver::Apply(p, legal[size_t(draw(0, int(legal.size()) - 1))], mode, draw(1, 3));
    }
  }
}

TEST(ShareCodeTest, AGameNoCodeCanSayIsNotEncoded) {
  Game tooLong = EndlessSample(1);
  tooLong.steps.resize(kMaxSteps + 1, Step::VideoToken());
  const struct {
    const char* name;
    Game game;
  } cases[] = {
      {"no such mode", Game{static_cast<solver::Mode>(4), 1, {}}},
      {"too many steps", tooLong},
      {"a landing next to the start", Game{solver::Mode::kNormal, 0, {Step::Jump({{3, 1}, {3, 2}, {3, 2}})}}},
      {"a victim off the line", Game{solver::Mode::kNormal, 0, {Step::Jump({{3, 1}, {3, 3}, {2, 2}})}}},
      {"a diagonal landing", Game{solver::Mode::kNormal, 0, {Step::Jump({{2, 2}, {4, 4}, {3, 3}})}}},
      {"a token off the board", Game{solver::Mode::kEndless, 0, {Step::Token({0, 0})}}},
  };
  for (const auto& c : cases) EXPECT_FALSE(EncodeShareCode(c.game)) << c.name;
}

std::string Code(const Game& g) {
  std::optional<std::string> code = EncodeShareCode(g);
  EXPECT_TRUE(code);
  return code.value_or("");
}

TEST(ShareCodeTest, RefusesWithOneClearLine) {
  const std::string good = Code(PlayOut(solver::Mode::kChess, 42, 3).game);
  std::string wrongSum = good;
  wrongSum.back() = wrongSum.back() == 'A' ? 'B' : 'A';
  std::string newer = good;
  newer[0] = 'C';
  std::string oldest = good;
  oldest[0] = 'A';
  std::string swapped = good;
  std::swap(swapped[8], swapped[9]);
  ASSERT_NE(swapped, good);

  // A normal game whose second move jumps from an empty hole.
  Game illegal = PlayOut(solver::Mode::kNormal, 0, 1, 3).game;
  illegal.steps[1] = illegal.steps[0];
  Game tokenInNormal = PlayOut(solver::Mode::kNormal, 0, 1, 2).game;
  tokenInNormal.steps.push_back(Step::Token({3, 2}));
  // A game up to a promoted piece's first kill that no soldier could make, legal on the chess board of
  // its seed and not on another seed's: a code is judged on its own board.
  Game chess;
  for (uint64_t pick = 0; chess.steps.empty() && pick < 50; ++pick) {
    const Game g = PlayOut(solver::Mode::kChess, 42, pick).game;
    solver::Position p = OpeningBoard(solver::Mode::kChess, 42);
    for (size_t i = 0; i < g.steps.size() && chess.steps.empty(); ++i) {
      const solver::Move m = g.steps[i].jump;
      const bool soldierLike = std::abs(m.to.x - m.from.x) + std::abs(m.to.y - m.from.y) == 2 &&
                               (m.to.x == m.from.x || m.to.y == m.from.y);
      if (p.cells[m.from.x][m.from.y].kind != rules::kZu && !soldierLike) chess = {g.mode, g.seed, {g.steps.begin(), g.steps.begin() + long(i) + 1}};
      p = solver::Apply(p, m, g.mode);
    }
  }
  ASSERT_FALSE(chess.steps.empty());
  Game otherSeed = chess;
  for (otherSeed.seed = 0; otherSeed.seed < 50 && ReplaySteps(otherSeed).ok(); ++otherSeed.seed) {
  }
  ASSERT_FALSE(ReplaySteps(otherSeed).ok());

  const struct {
    const char* name;
    std::string code;
    std::string error;
  } cases[] = {
      {"empty", "", "棋谱码是空的"},
      {"white space only", " \n ", "棋谱码是空的"},
      {"huge", std::string(1 << 20, 'B'), "棋谱码太长，不是本游戏的棋谱码"},
      {"just over the longest", std::string(kMaxCodeChars + 1, 'B'), "棋谱码太长，不是本游戏的棋谱码"},
      {"standard base-64's plus", good.substr(0, 5) + "+" + good.substr(6), "棋谱码第6个字符无效"},
      {"a space inside", good.substr(0, 9) + " " + good.substr(9), "棋谱码第10个字符无效"},
      {"a Chinese character", "B" + std::string("棋"), "棋谱码第2个字符无效"},
      {"newer version", newer, "这是新版游戏的棋谱码，请先更新游戏"},
      {"version zero", oldest, "棋谱码已损坏"},
      {"truncated to the header", good.substr(0, 3), "棋谱码不完整"},
      {"truncated by one", good.substr(0, good.size() - 1), "棋谱码已损坏或不完整（校验不符）"},
      {"truncated by half", good.substr(0, good.size() / 2), "棋谱码已损坏或不完整（校验不符）"},
      {"wrong checksum", wrongSum, "棋谱码已损坏或不完整（校验不符）"},
      {"two neighbours swapped", swapped, "棋谱码已损坏或不完整（校验不符）"},
      {"illegal move", Code(illegal), "棋谱第2步不合规则"},
      {"token in the normal mode", Code(tokenInNormal), "棋谱第3步用了点将令，这个模式没有点将令"},
      {"moves of another seed's board", Code(otherSeed), ReplaySteps(otherSeed).error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedCode p = ParseShareCode(c.code, kCheck);
    EXPECT_FALSE(p.game);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
  EXPECT_EQ(ParseShareCode(Code(chess), kCheck).game, chess);
}

TEST(ShareCodeTest, EveryChangedCharacterIsRefused) {
  const std::string good = Code(PlayOut(solver::Mode::kNormal, 5, 8).game);
  for (size_t i = 0; i < good.size(); ++i)
    for (char c : kAlphabet) {
      if (c == good[i]) continue;
      std::string bad = good;
      bad[i] = c;
      ASSERT_FALSE(ParseShareCode(bad, kCheck).game) << "position " << i << " as " << c;
    }
}

TEST(ShareCodeTest, TheChecksumIsOpenPgpsCrc24) {
  EXPECT_EQ(Crc24("123456789"), 0x21CF02u);  // the published check value
}

// `body` closed by the checksum it needs.
std::string Sealed(const std::string& body) {
  std::string code = body;
  const uint32_t crc = Crc24(body);
  for (int shift = 18; shift >= 0; shift -= 6) code += kAlphabet[(crc >> shift) & 63];
  return code;
}

TEST(ShareCodeTest, DamageUnderAGoodChecksumIsStillRefused) {
  // Codes a faulty writer could make: each part is read strictly, not
  // trusted for its checksum.
  const struct {
    const char* name;
    std::string body;
    std::string error;
  } cases[] = {
      {"mode 0", "BAA", "棋谱码已损坏（模式不明）"},
      {"mode 4", "BEA", "棋谱码已损坏（模式不明）"},
      {"seed of 12 digits", "BCM" + std::string(12, 'B'), "棋谱码已损坏（种子不明）"},
      {"seed past 64 bits", "BCLQ" + std::string(10, 'A'), "棋谱码已损坏（种子不明）"},
      {"seed with a leading zero digit", "BCCAB", "棋谱码已损坏（种子不明）"},
      {"seed running past the end", "BCF", "棋谱码已损坏（种子不明）"},
      {"half a step", "BBAD", "棋谱码已损坏（着法不明）"},
      {"a step no game makes", "BBA__", "棋谱码已损坏（着法不明）"},
      {"the value past the video's token", "BDA" "ik", "棋谱码已损坏（着法不明）"},
      {"the second spelling of a two-hole jump", "BBA" "AR", "棋谱码已损坏（着法不明）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedCode p = ParseShareCode(Sealed(c.body), kCheck);
    EXPECT_FALSE(p.game);
    EXPECT_EQ(p.error, c.error);
  }
  // The largest seed and the first spelling of that jump do read.
  EXPECT_EQ(ParseShareCode(Sealed("BCLP" + std::string(10, '_')), kCheck).game,
            (Game{solver::Mode::kChess, UINT64_MAX, {}}));
  EXPECT_TRUE(ParseShareCode(Sealed("BDA" "AQ"), kCheck).game);
}

TEST(ShareCodeTest, TheEndlessModeIsCheckedByTheGivenCheckOrByItsDraws) {
  const std::string code = Code(EndlessSample(77));
  const ParsedCode unchecked = ParseShareCode(code, StandardCheck());
  EXPECT_FALSE(unchecked.game);
  EXPECT_NE(unchecked.error.find("棋谱第"), std::string::npos) << unchecked.error;
  // Played by the rules, with its draws, it is taken.
  const Game played = testing::PlayByRules(solver::Mode::kEndless, 77, 5).game;
  EXPECT_EQ(ParseShareCode(Code(played), StandardCheck()).game, played);

  const Game* seen = nullptr;
  Game copy;
  const ParsedCode refused = ParseShareCode(code, StandardCheck([&](const Game& g) -> std::optional<std::string> {
                                              copy = g;
                                              seen = &copy;
                                              return "棋谱第4步不合规则";
                                            }));
  EXPECT_FALSE(refused.game);
  EXPECT_EQ(refused.error, "棋谱第4步不合规则");
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, EndlessSample(77));
  // Modes 1 and 2 never ask it.
  bool asked = false;
  const MoveCheck spy = StandardCheck([&](const Game&) -> std::optional<std::string> {
    asked = true;
    return "no";
  });
  EXPECT_TRUE(ParseShareCode(Code(PlayOut(solver::Mode::kNormal, 0, 1).game), spy).game);
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace zorvat::records
