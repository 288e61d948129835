#include <set>

#include "engine/prefs.h"
#include "game_fixture.h"

namespace zorvat::testing {
namespace {

using rules::kJu;
using rules::kMa;
using rules::kPao;
using rules::kZu;

// Every kill in these tests: the killer at (3, 1) takes the piece at (3, 2)
// and lands in the centre. Each kind has that landing first on this board.
constexpr rules::Cell kFrom{3, 1}, kVictimAt{3, 2}, kTo{3, 3};
// Far-off pieces that only raise the count left after the kill.
constexpr rules::Cell kExtras[] = {{0, 2}, {6, 4}, {2, 6}};

struct AwardCase {
  const char* name;
  int mode;
  int killer;       // kind
  int level;        // the killer's level when the achievements are judged
  int victim;       // kind
  int extras;       // pieces beside the killer after the kill
  int scoreBefore;  // the game's score before the kill
  std::set<int> earnedBefore;
  std::set<int> awarded;
  const char* line;   // commentary line left on screen, "" when nothing is awarded
  const char* title;  // panel text left on screen
};

std::ostream& operator<<(std::ostream& os, const AwardCase& c) { return os << c.name; }

const AwardCase kCases[] = {
    // Normal mode: a single piece left wins.
    {"NormalWin", 1, kZu, 1, kZu, 0, 0, {}, {1}, "恭喜主公，Zorvat大师成就达成", "获得成就：Zorvat大师"},
    {"NormalTwoLeft", 1, kZu, 1, kZu, 1, 0, {}, {}, "", ""},
    {"NormalWinAgain", 1, kZu, 1, kZu, 0, 0, {1}, {}, "", ""},
    {"NormalWinIgnoresChessKeys", 1, kZu, 1, kZu, 0, 0, {2, 3}, {1}, "恭喜主公，Zorvat大师成就达成",
     "获得成就：Zorvat大师"},
    // Chess mode: 2 for any win, then the kind of the last piece.
    {"ChessWinSoldier", 2, kZu, 1, kZu, 0, 0, {}, {2}, "恭喜主公，象棋大师成就达成", "获得成就：象棋大师"},
    {"ChessWinChariot", 2, kJu, 1, kZu, 0, 0, {}, {2, 3}, "恭喜主公，象棋车为王成就达成",
     "获得成就：象棋车为王"},
    {"ChessWinHorse", 2, kMa, 1, kJu, 0, 0, {}, {2, 4}, "恭喜主公，象棋马为王成就达成",
     "获得成就：象棋马为王"},
    {"ChessWinCannon", 2, kPao, 1, kZu, 0, 0, {}, {2, 5}, "恭喜主公，象棋炮为王成就达成",
     "获得成就：象棋炮为王"},
    {"ChessChariotAfterPlainWin", 2, kJu, 1, kZu, 0, 0, {2}, {3}, "恭喜主公，象棋车为王成就达成",
     "获得成就：象棋车为王"},
    {"ChessChariotTwoLeft", 2, kJu, 1, kZu, 1, 0, {}, {}, "", ""},
    {"ChessAllEarned", 2, kPao, 1, kZu, 0, 0, {2, 5}, {}, "", ""},
    {"ChessIgnoresNormalWin", 2, kZu, 1, kZu, 0, 0, {1}, {2}, "恭喜主公，象棋大师成就达成",
     "获得成就：象棋大师"},
    // Endless mode: the score after the kill...
    {"Score99", 3, kZu, 1, kZu, 2, 98, {}, {}, "", ""},
    {"Score100", 3, kZu, 1, kZu, 2, 99, {}, {6}, "恭喜主公，无尽王者I成就达成", "获得成就：无尽王者I"},
    {"Score98To101", 3, kZu, 1, kJu, 2, 98, {}, {6}, "恭喜主公，无尽王者I成就达成", "获得成就：无尽王者I"},
    {"Score300", 3, kZu, 1, kZu, 2, 299, {}, {6, 7}, "恭喜主公，无尽王者II成就达成",
     "获得成就：无尽王者II"},
    {"Score1000", 3, kZu, 1, kZu, 2, 999, {}, {6, 7, 8}, "恭喜主公，无尽王者III成就达成",
     "获得成就：无尽王者III"},
    {"Score1000Rest", 3, kZu, 1, kZu, 2, 999, {6, 7}, {8}, "恭喜主公，无尽王者III成就达成",
     "获得成就：无尽王者III"},
    {"Score1000AllEarned", 3, kZu, 1, kZu, 2, 999, {6, 7, 8}, {}, "", ""},
    // ... and the killer's level and kind. A promoted killer adds its level.
    {"Level1Soldier", 3, kZu, 1, kZu, 2, 0, {}, {}, "", ""},
    {"Level2Chariot", 3, kJu, 2, kZu, 2, 0, {}, {9}, "恭喜主公，无尽奇兵成就达成", "获得成就：无尽奇兵"},
    {"Level4Cannon", 3, kPao, 4, kZu, 2, 0, {}, {9}, "恭喜主公，无尽奇兵成就达成", "获得成就：无尽奇兵"},
    {"Level5Chariot", 3, kJu, 5, kZu, 2, 0, {}, {9, 10}, "恭喜主公，无尽车为王成就达成",
     "获得成就：无尽车为王"},
    {"Level5Horse", 3, kMa, 5, kZu, 2, 0, {}, {9, 11}, "恭喜主公，无尽马为王成就达成",
     "获得成就：无尽马为王"},
    {"Level5Cannon", 3, kPao, 5, kZu, 2, 0, {}, {9, 12}, "恭喜主公，无尽炮为王成就达成",
     "获得成就：无尽炮为王"},
    {"Level5CannonAfter9", 3, kPao, 5, kZu, 2, 0, {9}, {12}, "恭喜主公，无尽炮为王成就达成",
     "获得成就：无尽炮为王"},
    {"Level5ScoreAndKindAtOnce", 3, kMa, 5, kJu, 2, 92, {}, {6, 9, 11}, "恭喜主公，无尽马为王成就达成",
     "获得成就：无尽马为王"},
    {"EndlessIgnoresWin", 3, kJu, 1, kZu, 0, 0, {}, {}, "", ""},
};

class Awarding : public GameFixture, public ::testing::WithParamInterface<AwardCase> {};

TEST_P(Awarding, AfterOneKill) {
  const AwardCase& c = GetParam();
  MarkEarned(c.earnedBefore);
  Load(c.mode);
  std::vector<Put> layout{{c.killer, kFrom}, {c.victim, kVictimAt}};
  for (int i = 0; i < c.extras; ++i) layout.push_back({kZu, kExtras[i]});
  std::vector<Qizi*> pieces = Lay(layout);
  pieces[0]->level = c.level;
  gc->score = c.scoreBefore;
  app.audio().Clear();

  Drag(kFrom, kTo);

  ASSERT_EQ(gc->At(kTo.x, kTo.y), pieces[0]) << "the kill did not happen";
  std::set<int> expected = c.earnedBefore;
  expected.insert(c.awarded.begin(), c.awarded.end());
  const auto earned = Earned();
  EXPECT_EQ(std::set<int>(earned.begin(), earned.end()), expected);
  EXPECT_EQ(CongratulationSounds(), int(c.awarded.size()));
  if (c.awarded.empty()) {
    EXPECT_FALSE(PanelShown());
    for (const auto& a : achievements::kAll) EXPECT_NE(Line(), a.line);
  } else {
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Line(), c.line);
    EXPECT_EQ(PanelText(), c.title);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Awarding, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class AwardingEdges : public GameFixture {};

// The level the table sets by hand, reached here by the 40th kill itself.
TEST_F(AwardingEdges, CannonReachingLevel5AwardsNineThenTwelve) {
  Load(3);
  auto pieces = Lay({{kPao, kFrom}, {kZu, kVictimAt}, {kZu, kExtras[0]}});
  pieces[0]->killNumer = 39;
  pieces[0]->level = 4;
  app.audio().Clear();

  Drag(kFrom, kTo);

  EXPECT_EQ(pieces[0]->level, 5);
  EXPECT_EQ(Earned(), (std::vector<int>{9, 12}));
  EXPECT_EQ(CongratulationSounds(), 2);
  EXPECT_EQ(Line(), "恭喜主公，无尽炮为王成就达成");
  EXPECT_EQ(PanelText(), "获得成就：无尽炮为王");
  const auto played = app.audio().played();
  auto bianshen = std::find(played.begin(), played.end(), sounds::Bianshen()->name);
  auto congratulate = std::find(played.begin(), played.end(), sounds::Congratulate()->name);
  EXPECT_LT(bianshen - played.begin(), congratulate - played.begin()) << "level-up comes before the award";
}

// The soldier's promoting kill is judged on the soldier, still level 1.
TEST_F(AwardingEdges, PromotingKillIsNotALevelTwoKill) {
  Load(3);
  auto pieces = Lay({{kZu, kFrom}, {kZu, kVictimAt}, {kZu, kExtras[0]}});
  pieces[0]->killNumer = 2;
  Drag(kFrom, kTo);
  Qizi* now = gc->At(kTo.x, kTo.y);
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now->type, kZu) << "third kill promotes";
  EXPECT_TRUE(Earned().empty());
  EXPECT_EQ(CongratulationSounds(), 0);
}

TEST_F(AwardingEdges, SecondNormalWinAwardsNothing) {
  Load(1);
  Lay({{kZu, kFrom}, {kZu, kVictimAt}});
  Drag(kFrom, kTo);
  ASSERT_EQ(Earned(), std::vector<int>{1});
  ASSERT_EQ(CongratulationSounds(), 1);
  ASSERT_TRUE(ClosePanel());

  gc->ResetCore();
  app.Step();
  Lay({{kZu, kFrom}, {kZu, kVictimAt}});
  app.audio().Clear();
  Drag(kFrom, kTo);

  ASSERT_EQ(gc->GetLeftQiziNumber(), 1);
  EXPECT_EQ(CongratulationSounds(), 0);
  EXPECT_NE(Line(), "恭喜主公，Zorvat大师成就达成");
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(Earned(), std::vector<int>{1});
}

// A move that goes back kills nothing and so judges nothing.
TEST_F(AwardingEdges, ReturnedPieceJudgesNothing) {
  Load(1);
  Lay({{kZu, kFrom}, {kZu, kVictimAt}});
  Drag(kFrom, {6, 3});  // no marker there
  EXPECT_EQ(gc->GetLeftQiziNumber(), 2);
  EXPECT_TRUE(Earned().empty());
  EXPECT_EQ(CongratulationSounds(), 0);
}

TEST_F(AwardingEdges, ModeOutsideTheThreeTestsNothing) {
  Load(1);
  auto pieces = Lay({{kZu, kTo}});
  gc->mode = 0;
  // Called straight: no scene plays a mode outside 1-3.
  pieces[0]->AchivementProcess();
  EXPECT_TRUE(Earned().empty());
  EXPECT_EQ(CongratulationSounds(), 0);
}

TEST_F(AwardingEdges, KeysSurviveARestart) {
  const std::string path = ::testing::TempDir() + "/achievements_restart.db";
  std::remove(path.c_str());
  ASSERT_TRUE(app.prefs().Open(path));
  Load(2);
  Lay({{kJu, kFrom}, {kZu, kVictimAt}});
  Drag(kFrom, kTo);

  eng::Prefs reopened;  // what the next run of the app reads
  ASSERT_TRUE(reopened.Open(path));
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(reopened.GetInt("Achievement" + std::to_string(n) + "Button"), (n == 2 || n == 3) ? 1 : 0) << n;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zorvat::testing
