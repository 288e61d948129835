/*
 * Checks the game controller in a loaded scene: the shape of the board, a new game in each mode,
 * scores and stored bests, refills, commentary, the congratulation panel and the ways out.
 * BoardTest seeds the random source, so the random set-ups repeat from run to run. Prefs are
 * written before Load, because the best score and the panel switches are picked up as the scene
 * starts. From there a test taps through the app or calls gc directly, then compares the grid, the
 * objects under the controller and the text on screen.
 */
#include <optional>
#include <set>

#include "board_fixture.h"
#include "contract/pref_keys.h"
#include "engine/log.h"
#include "game/board/congratulate.h"
#include "game/pieces/dianjiangling.h"

namespace zorvat::testing {
namespace {

// ---------------------------------------------------------------- geometry

struct HoleCase {
  int x, y;
  bool hole;      // a landing hole (centre included)
  bool starting;  // a hole a new game fills
};

// The rows cover the cut-off corners, the arms of the cross and cells just off the grid. The
// centre (3, 3) is the odd one out: a piece may land there, but a new game leaves it empty.
const HoleCase kHoleCases[] = {
    {0, 0, false, false}, {1, 1, false, false}, {0, 1, false, false}, {5, 6, false, false},
    {6, 6, false, false}, {5, 5, false, false}, {1, 5, false, false}, {6, 0, false, false},
    {0, 2, true, true},   {6, 4, true, true},   {3, 0, true, true},   {4, 6, true, true},
    {2, 2, true, true},   {4, 4, true, true},   {3, 3, true, false},  {-1, 3, false, false},
    {7, 3, false, false}, {3, -1, false, false}, {3, 7, false, false},
};

TEST_F(BoardTest, HoleGeometryMatchesTheCross) {
  Load(1);
  const Qizi* q = gc->At(3, 0);
  ASSERT_NE(q, nullptr);
  for (const HoleCase& c : kHoleCases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    // The controller and the piece answer the same question in opposite senses, one "out of range"
    // and the other "in range", so one flag checks both.
    EXPECT_EQ(gc->IsOutOfRange4Luozi(c.x, c.y), !c.hole);
    EXPECT_EQ(q->InRange4Luozi(c.x, c.y), c.hole);
    EXPECT_EQ(gc->IsOutOfRange4InitQizis(c.x, c.y), !c.starting);
  }
  int holes = 0, starting = 0;
  // The scan runs two cells past the grid on each side, so a range check that lets in outside
  // cells raises the totals. A 7 by 7 grid less four 2 by 2 corners is 49 - 16 = 33 holes, and 32
  // without the centre.
  for (int x = -2; x < 9; ++x)
    for (int y = -2; y < 9; ++y) {
      holes += !gc->IsOutOfRange4Luozi(x, y);
      starting += !gc->IsOutOfRange4InitQizis(x, y);
    }
  EXPECT_EQ(holes, 33);
  EXPECT_EQ(starting, 32);
}

// ---------------------------------------------------------------- set-up

struct SetupCase {
  int mode;
  int soldiers;
  int promoted;
  int tokens;
};

TEST_F(BoardTest, NewGameFillsTheBoardPerMode) {
  // Each row adds up to 32 pieces. In mode 2 the three promoted pieces take the place of soldiers,
  // hence 29 + 3; the tokens of mode 3 are not pieces and are counted apart.
  const SetupCase cases[] = {{1, 32, 0, 0}, {2, 29, 3, 0}, {3, 32, 0, 2}};
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
    Load(c.mode);
    int soldiers = 0;
    std::multiset<int> promotedKinds;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        Qizi* q = gc->At(x, y);
        EXPECT_EQ(q != nullptr, rules::IsStartingHole(x, y)) << x << "," << y;
        if (!q) continue;
        // The grid invariant: a cell holds the piece that names it, standing on it.
        EXPECT_EQ(q->indexX, x);
        EXPECT_EQ(q->indexY, y);
        EXPECT_EQ(q->gameObject()->position(), World({x, y}));
        EXPECT_EQ(q->gameObject()->parent(), gc->gameObject());
        EXPECT_EQ(q->level, 1);
        EXPECT_EQ(q->killNumer, 0);
        if (q->type == 0)
          ++soldiers;
        else
          promotedKinds.insert(q->type);
      }
    EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
    EXPECT_EQ(gc->At(3, 3), nullptr);
    EXPECT_EQ(soldiers, c.soldiers);
    EXPECT_EQ(int(promotedKinds.size()), c.promoted);
    // One piece of each kind is expected, whatever holes they were drawn for; a repeated kind
    // would still pass the count above but fails here.
    if (c.promoted) { EXPECT_EQ(promotedKinds, (std::multiset<int>{1, 2, 3})); }
    // The soldiers the promoted pieces replaced are gone from the scene too.
    EXPECT_EQ(CountUnderController<Qizi>(), 32);
    EXPECT_EQ(CountUnderController<Dianjiangling>(), c.tokens);
    EXPECT_EQ(gc->score, 0);
    EXPECT_EQ(app.Text("Canvas/ScorePanel/ScoreText"), "积分：0");
  }
}

// Forty restarts on one loaded scene test the draw many times over. Two kinds drawn for the same
// hole would leave fewer than three on the grid, so the set of kinds also shows that the holes
// were distinct.
TEST_F(BoardTest, ChessModePlacesThreeKindsOnDistinctHolesEveryGame) {
  Load(2);
  std::set<std::pair<int, int>> seenHoles;
  for (int game = 0; game < 40; ++game) {
    gc->ResetCore();
    app.Step();
    std::set<int> kinds;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (Qizi* q = gc->At(x, y); q && q->type != 0) {
          kinds.insert(q->type);
          seenHoles.insert({x, y});
          EXPECT_TRUE(rules::IsStartingHole(x, y));
        }
    ASSERT_EQ(kinds, (std::set<int>{1, 2, 3})) << "game " << game;
    ASSERT_EQ(CountUnderController<Qizi>(), 32);
  }
  // The draw really is random over the board, not a fixed few holes.
  EXPECT_GT(seenHoles.size(), 20u);
}

TEST_F(BoardTest, PieceTitlesNameTheirKind) {
  Load(2);
  const char* titles[] = {"兵种：卒", "兵种：车", "兵种：马", "兵种：炮"};
  for (int kind = 0; kind < 4; ++kind) {
    // Every kind is laid on the same hole, so the title can differ only by the kind of piece. The
    // title is read while its canvas is still switched off, which is how a fresh piece starts.
    auto pieces = Lay({{kind, {3, 0}}});
    eng::GameObject* title = pieces[0]->gameObject()->Find("Canvas/Panel_info/Text_Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetComponent<eng::Label>()->text, titles[kind]);
    EXPECT_FALSE(pieces[0]->gameObject()->Find("Canvas")->activeSelf());
    EXPECT_FALSE(pieces[0]->gameObject()->Find("levelSpecialEffect")->activeSelf());
  }
}

// ---------------------------------------------------------------- scoring

TEST_F(BoardTest, BestScoreIsReadAtWakeUnderItsModeKey) {
  // Three different values make a mix-up of the mode keys visible in the label.
  app.prefs().SetInt("BS1", 11);
  app.prefs().SetInt("BS2", 17);
  app.prefs().SetInt("BS3", 23);
  const std::pair<int, const char*> cases[] = {{1, "最高分：11"}, {2, "最高分：17"}, {3, "最高分：23"}};
  for (auto [mode, label] : cases) {
    Load(mode);
    EXPECT_EQ(gc->bestScoreValue(), app.prefs().GetInt("BS" + std::to_string(mode)));
    EXPECT_EQ(app.Text("Canvas/ScorePanel/BestScoreText"), label);
  }
}

// One run of AddScore calls on a fresh scene: storedBest is in the prefs before the scene loads,
// and adds are the points given in order.
struct ScoreCase {
  const char* name;
  int mode;
  int storedBest;
  std::vector<int> adds;
  int bestAfter;
  bool rankingShown;
};

TEST_F(BoardTest, AddScoreRaisesAndStoresTheBestAtOnce) {
  // The rows sit on the two limits. Against a best of 30, 10 + 20 only equals it and changes
  // nothing, while 30 + 1 makes 31 and is stored. For the ranking button in mode 3, 9 + 10 = 19 is
  // too low and 19 + 1 = 20 is enough, provided the best was beaten too.
  const ScoreCase cases[] = {
      {"equal best changes nothing", 3, 30, {10, 20}, 30, false},
      {"passing the best stores it", 3, 30, {30, 1}, 31, true},
      {"19 in endless stays unranked", 3, 0, {9, 10}, 19, false},
      {"20 in endless offers the ranking", 3, 0, {19, 1}, 20, true},
      {"25 under a best of 30 is not offered", 3, 30, {25}, 30, false},
      {"normal mode never offers it", 1, 0, {40}, 40, false},
      {"chess mode never offers it", 2, 0, {40}, 40, false},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    app.prefs().SetInt("BS" + std::to_string(c.mode), c.storedBest);
    // With the stored best marked as sent, the button cannot already be up when the scene loads,
    // so its state at the end comes from the points added here.
    app.prefs().SetInt(prefkey::kRankingSentScore, c.storedBest);  // the stored best was sent
    Load(c.mode);
    int sum = 0;
    for (int a : c.adds) {
      gc->AddScore(a);
      sum += a;
      // Stored in the middle of the game, not at its end.
      EXPECT_EQ(app.prefs().GetInt("BS" + std::to_string(c.mode)), std::max(c.storedBest, sum));
    }
    EXPECT_EQ(gc->score, sum);
    EXPECT_EQ(app.Text("Canvas/ScorePanel/ScoreText"), "积分：" + std::to_string(sum));
    EXPECT_EQ(gc->bestScoreValue(), c.bestAfter);
    EXPECT_EQ(app.Text("Canvas/ScorePanel/BestScoreText"), "最高分：" + std::to_string(c.bestAfter));
    EXPECT_EQ(app.Visible("Canvas/RecordRankingListButton"), c.rankingShown);
    // Points must not leak into another mode's key. This check needs the keys to be absent, which
    // is why each case deletes them all when it ends.
    for (int other = 1; other <= 3; ++other)
      if (other != c.mode) { EXPECT_FALSE(app.prefs().HasKey("BS" + std::to_string(other))); }
    for (int m = 1; m <= 3; ++m) app.prefs().DeleteKey("BS" + std::to_string(m));
  }
}

// The button is shown at load in mode 3 when the best is at least 20 and above the score last
// sent. A best of 30 with 25 sent is offered; with 30 or 40 sent it is not.
TEST_F(BoardTest, ABestNotYetSentIsOfferedOnEnteringTheEndlessMode) {
  struct Case {
    const char* name;
    int mode, storedBest;
    // An empty value leaves the key out of the prefs altogether, which is the state before
    // anything was ever sent.
    std::optional<int> sent;  // the score last sent, when any was
    bool shown;
  } cases[] = {
      {"never sent", 3, 25, std::nullopt, true},
      {"sent lower", 3, 30, 25, true},
      {"sent as it is", 3, 30, 30, false},
      {"sent higher (the best was reset)", 3, 30, 40, false},
      {"under 20", 3, 19, std::nullopt, false},
      {"exactly 20", 3, 20, std::nullopt, true},
      {"normal mode", 1, 40, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.prefs().SetInt("BS" + std::to_string(c.mode), c.storedBest);
    if (c.sent) app.prefs().SetInt(prefkey::kRankingSentScore, *c.sent);
    Load(c.mode);
    EXPECT_EQ(app.Visible("Canvas/RecordRankingListButton"), c.shown);
    // Prefs outlive a Load, so both keys are removed here; a sent score left behind would change
    // the next case that has none.
    app.prefs().DeleteKey("BS" + std::to_string(c.mode));
    app.prefs().DeleteKey(prefkey::kRankingSentScore);
  }
}

TEST_F(BoardTest, ScoreWithoutALabelStillCountsAndRaisesTheBest) {
  Load(1);
  // Without the label there is nowhere to show the score, but counting, storing the best and
  // restarting must all still work.
  gc->scoreText = nullptr;
  gc->AddScore(5);
  EXPECT_EQ(gc->score, 5);
  EXPECT_EQ(app.prefs().GetInt("BS1"), 5);
  gc->ResetCore();
  EXPECT_EQ(gc->score, 0);
}

TEST_F(BoardTest, RestartKeepsBestScoreAndRankingButton) {
  Load(3);
  // 22 passes both the old best of 0 and the limit of 20, so the button is up before the restart.
  // The restart clears the score but not the best, and the button goes with the best.
  gc->AddScore(22);
  ASSERT_TRUE(app.Visible("Canvas/RecordRankingListButton"));
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  EXPECT_EQ(Plays(sounds::Click()), 1);
  EXPECT_EQ(gc->score, 0);
  EXPECT_EQ(app.Text("Canvas/ScorePanel/ScoreText"), "积分：0");
  EXPECT_EQ(gc->bestScoreValue(), 22);
  EXPECT_EQ(app.Text("Canvas/ScorePanel/BestScoreText"), "最高分：22");
  EXPECT_EQ(app.prefs().GetInt("BS3"), 22);
  EXPECT_TRUE(app.Visible("Canvas/RecordRankingListButton"));
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
  EXPECT_EQ(CountUnderController<Qizi>(), 32);
}

TEST_F(BoardTest, EndlessRestartBringsBackExactlyTwoTokensAndHidesTheAd) {
  Load(3);
  // There are three slots, and a new endless game fills the first two; the third must be empty
  // before and after the restart.
  ASSERT_TRUE(gc->dianjianglingLists[0] && gc->dianjianglingLists[1]);
  EXPECT_FALSE(gc->dianjianglingLists[2]);
  EXPECT_FALSE(app.Visible("Canvas/AdController"));
  // A lost token and a shown ad control: the restart puts both right.
  app.engine().Destroy(gc->dianjianglingLists[0].get());
  gc->dianjianglingLists[0] = gc->dianjianglingLists[1];
  // The remaining token now sits in slot 0, though it was made for slot 1. After the restart each
  // token's index and position must match its slot again, so a restart that only fills the gap
  // without fixing this one fails.
  gc->dianjianglingLists[1].reset();
  gc->adController->SetActive(true);
  app.Step();

  gc->ResetCore();
  app.Step();
  EXPECT_FALSE(app.Visible("Canvas/AdController"));
  EXPECT_EQ(CountUnderController<Dianjiangling>(), 2);
  for (int slot = 0; slot < 2; ++slot) {
    ASSERT_TRUE(gc->dianjianglingLists[slot]);
    auto* d = gc->dianjianglingLists[slot]->GetComponent<Dianjiangling>();
    EXPECT_EQ(d->index, slot);
    EXPECT_EQ(gc->dianjianglingLists[slot]->position(), d->SlotPosition());
  }
  EXPECT_FALSE(gc->dianjianglingLists[2]);
}

// ---------------------------------------------------------------- refill and counting

TEST_F(BoardTest, RefillLeavesEightToTenWithNewSoldiersOnEmptyHoles) {
  Load(3);
  // Seven pieces of mixed kinds, so that a refill brings the total to between 8 and 10. The centre
  // is left free because new soldiers may land there.
  const std::vector<Put> seven = {{0, {3, 0}}, {1, {3, 1}}, {0, {2, 2}}, {2, {6, 3}},
                                  {0, {0, 4}}, {3, {4, 6}}, {0, {4, 4}}};
  std::set<int> totals;
  bool centreFilled = false;
  for (int round = 0; round < 60; ++round) {
    gc->ClearQizis();
    for (const Put& p : seven) {
      eng::GameObject* o =
          app.engine().Instantiate(scenes::PieceTemplate(p.kind), gc->gameObject(), World(p.at), "Qizi");
      o->GetComponent<Qizi>()->SetIndexs(p.at.x, p.at.y);
      // A piece laid by hand needs three things to agree: its place in the world, its own indexes
      // and its grid cell. Without the grid cell the controller would count the hole as empty.
      gc->qiziLists[p.at.x][p.at.y] = o;
    }
    app.Advance(1.3f);  // the previous round's bursts run out
    ASSERT_EQ(CountUnderController<scenes::FireCircleBurst>(), 0);

    gc->SupplyQizis();
    const int total = gc->GetLeftQiziNumber();
    totals.insert(total);
    ASSERT_GE(total, 8);
    ASSERT_LE(total, 10);
    // One burst goes with each new soldier: a total of 9 means 2 soldiers and 2 bursts. Bursts
    // left over from the round before would spoil this, hence the wait and the check ahead of the
    // refill.
    EXPECT_EQ(CountUnderController<scenes::FireCircleBurst>(), total - 7);
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        Qizi* q = gc->At(x, y);
        if (!q) continue;
        // Pieces on the seven starting cells are skipped, so the checks below look at new soldiers
        // alone.
        bool old = std::any_of(seven.begin(), seven.end(), [&](const Put& p) { return p.at == Cell{x, y}; });
        if (old) continue;
        EXPECT_EQ(q->type, 0);
        EXPECT_TRUE(rules::IsHole(x, y));
        EXPECT_EQ(q->indexX, x);
        EXPECT_EQ(q->indexY, y);
        centreFilled = centreFilled || (x == 3 && y == 3);
      }
  }
  // Sixty rounds are enough for the seeded draw to give all three totals and to use the centre at
  // least once.
  EXPECT_EQ(totals, (std::set<int>{8, 9, 10}));
  EXPECT_TRUE(centreFilled);
}

TEST_F(BoardTest, RefillLeavesAFullerBoardAlone) {
  Load(3);
  Lay({{0, {3, 0}}, {0, {3, 1}}, {0, {3, 2}}, {0, {3, 4}}, {0, {3, 5}}, {0, {3, 6}}, {0, {0, 2}}, {0, {6, 2}}});
  gc->SupplyQizis();
  EXPECT_EQ(gc->GetLeftQiziNumber(), 8);
  EXPECT_EQ(CountUnderController<scenes::FireCircleBurst>(), 0);
  // A thinner board than play produces is filled up to 7 + n, not by n.
  Lay({{0, {3, 0}}, {0, {3, 1}}});
  gc->SupplyQizis();
  // Two pieces must grow to at least 8. Adding just one to three soldiers would stop at 5 and fail
  // here.
  EXPECT_GE(gc->GetLeftQiziNumber(), 8);
  EXPECT_LE(gc->GetLeftQiziNumber(), 10);
}

TEST_F(BoardTest, GetLeftQiziScansXThenY) {
  Load(1);
  struct Case {
    std::vector<Put> pieces;
    Cell first;
  };
  // The lower x wins, and y decides only between pieces with the same x: (2, 5) comes before (3,
  // 0), and (3, 0) before (3, 6). Pieces are listed out of scan order in the first three rows, so
  // returning the first one laid would fail.
  const Case cases[] = {
      {{{0, {3, 0}}, {0, {2, 5}}}, {2, 5}},
      {{{0, {3, 6}}, {0, {3, 0}}}, {3, 0}},
      {{{0, {2, 0}}, {1, {0, 2}}}, {0, 2}},
      {{{3, {4, 4}}}, {4, 4}},
  };
  for (const Case& c : cases) {
    gc->ClearQizis();
    for (const Put& p : c.pieces) {
      eng::GameObject* o =
          app.engine().Instantiate(scenes::PieceTemplate(p.kind), gc->gameObject(), World(p.at), "Qizi");
      o->GetComponent<Qizi>()->SetIndexs(p.at.x, p.at.y);
      gc->qiziLists[p.at.x][p.at.y] = o;
    }
    Qizi* q = gc->GetLeftQizi();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ((Cell{q->indexX, q->indexY}), c.first);
    EXPECT_EQ(gc->GetLeftQiziNumber(), int(c.pieces.size()));
  }
  gc->ClearQizis();
  // An empty board gives null, so callers have to check the result before using it.
  EXPECT_EQ(gc->GetLeftQizi(), nullptr);
  EXPECT_EQ(gc->GetLeftQiziNumber(), 0);
}

// ---------------------------------------------------------------- commentary

const std::vector<std::string>& ModeLines(const GameController* gc) {
  // A mode other than 1 or 2 falls through to the third list.
  return gc->mode == 1 ? gc->tucaoMode1 : gc->mode == 2 ? gc->tucaoMode2 : gc->tucaoMode3;
}

bool IsModeLine(const GameController* gc, const std::string& s) {
  const auto& v = ModeLines(gc);
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST_F(BoardTest, CommentaryTextsAreTheAdvisersOwn) {
  Load(1);
  ASSERT_EQ(gc->tucaoMode1.size(), 4u);
  ASSERT_EQ(gc->tucaoMode2.size(), 4u);
  ASSERT_EQ(gc->tucaoMode3.size(), 4u);
  // The texts are spelled out so that a changed or reordered line is noticed; the positions in
  // each list matter here as well as the words.
  EXPECT_EQ(gc->tucaoMode1[0], "Zorvat规则与跳棋有一定类似，可以通过跳过某个棋子将其杀掉，并移动当前棋子位置");
  EXPECT_EQ(gc->tucaoMode1[3], "当杀到棋盘上只剩一颗子时即获胜");
  EXPECT_EQ(gc->tucaoMode2[3], gc->tucaoMode1[3]);
  EXPECT_EQ(gc->tucaoMode2[1], "欢迎来到象棋模式，不用怀疑，咱们还是在玩Zorvat");
  EXPECT_EQ(gc->tucaoMode3[1], "将左上角的点将令拖到普通棋子上，会随机进阶为车马炮");
  EXPECT_EQ(gc->tucaoMode3[3], "车马炮每杀敌10人后会升1级，升级后杀敌得到的积分会更多");
}

TEST_F(BoardTest, CommentaryPerModeAndKind) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    Load(mode);
    EXPECT_TRUE(IsModeLine(gc, Line())) << Line();  // a new game speaks first
    std::set<std::string> seen;
    // If the four lines are equally likely, a given line stays unseen in 40 taps about once in
    // 100,000 runs, and the fixed seed makes the outcome repeat.
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(app.Tap("Canvas/TucaoPanel/ZorvatButton"));
      ASSERT_TRUE(IsModeLine(gc, Line())) << Line();
      seen.insert(Line());
    }
    EXPECT_EQ(seen.size(), 4u);  // every line comes up, not one fixed pick

    const std::pair<int, std::string> kinds[] = {
        {1, "主公，此乃战车，很厉害的哦，可以横冲直撞无视距离杀敌！"},
        {2, "主公，此乃战马，除了具备普通士兵能力外，还可以走日~走日，马走日嘛。当心不要蹩马腿！"},
        {3, "主公，此乃炮车，杀敌后可以在敌后任意空地落脚，十分厉害！"},
    };
    for (const auto& [kind, text] : kinds) {
      // Kinds 1 to 3 have one fixed line each, the same in all three modes, unlike the ordinary
      // commentary drawn from the mode's own list.
      gc->InitTucao(kind);
      EXPECT_EQ(Line(), text);
    }
    gc->InitTucao(7);  // no such kind: the line stays
    EXPECT_EQ(Line(), kinds[2].second);
  }
}

TEST_F(BoardTest, CommentaryWithoutLinesForTheModeStaysPut) {
  Load(2);
  gc->tucaoText->text = "旧";
  gc->tucaoMode2.clear();  // a scene may supply its own (here: none)
  // Kind 0 asks for a line from the mode's list. With that list empty, and later with a mode that
  // has none, the old text has to stay instead of an index being drawn from nothing.
  gc->InitTucao(0);
  EXPECT_EQ(Line(), "旧");
  gc->mode = 9;
  gc->InitTucao(0);
  EXPECT_EQ(Line(), "旧");
}

// ---------------------------------------------------------------- congratulation panel

TEST_F(BoardTest, CongratulationPanelShowsTheLastTextUntilClosed) {
  Load(2);
  const std::string panel = "Canvas/CongratulatePanel";
  const std::string text = panel + "/CongratulateImage/CongratulateText";
  EXPECT_FALSE(app.Visible(panel));
  gc->ShowCongratuatePanel("获得成就：象棋大师");
  EXPECT_TRUE(app.Visible(panel));
  EXPECT_EQ(app.Text(text), "获得成就：象棋大师");
  // A second call while the panel is open swaps the text in place; when several awards come from
  // one kill, the last one is what the player reads.
  gc->ShowCongratuatePanel("获得成就：象棋马为王");
  EXPECT_EQ(app.Text(text), "获得成就：象棋马为王");

  gc->ResetCore();  // a restart does not close it
  app.Step();
  EXPECT_TRUE(app.Visible(panel));

  ASSERT_TRUE(app.Tap(panel + "/CongratulateImage/CloseButton"));
  EXPECT_FALSE(app.Visible(panel));

  gc->ShowCongratuatePanel("排行榜提交成功");
  // The panel is opened again first, so this tap tests the backdrop as a second way to close it,
  // apart from the button.
  app.TapScreen({270, 900});  // on the dimmed backdrop, beside the panel
  EXPECT_FALSE(app.Visible(panel));
  EXPECT_NE(app.Find(panel)->GetComponent<Congratulate>(), nullptr);
}

// ---------------------------------------------------------------- buttons and scene start

TEST_F(BoardTest, BackAndExitLeaveTheGame) {
  // The scene is loaded afresh for each way out, since the one before has already left it. The
  // three modes take turns, one for the button, one for the back key and one for the exit.
  Load(1);
  ASSERT_TRUE(app.Tap("Canvas/TopBar/BackButton"));
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");

  Load(2);
  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");

  Load(3);
  // The flag is checked before the tap too, so that the quit request is known to come from the
  // exit button.
  EXPECT_FALSE(app.engine().quitRequested());
  ASSERT_TRUE(app.Tap("Canvas/ExitButton"));
  EXPECT_TRUE(app.engine().quitRequested());
}

TEST_F(BoardTest, SceneStartAppliesTheStoredPanelSwitches) {
  // A stored -1 hides the panel and 0 shows it. The second Load turns the score switch back and
  // hides the other panel, so both switches are seen to work separately and to be read anew at
  // each start.
  app.prefs().SetInt("ScorePanelSwitch", -1);
  Load(1);
  EXPECT_FALSE(app.Visible("Canvas/ScorePanel"));
  EXPECT_TRUE(app.Visible("Canvas/TucaoPanel"));
  app.prefs().SetInt("ScorePanelSwitch", 0);
  app.prefs().SetInt("TucaoPanelSwitch", -1);
  Load(3);
  EXPECT_TRUE(app.Visible("Canvas/ScorePanel"));
  EXPECT_FALSE(app.Visible("Canvas/TucaoPanel"));
}

TEST_F(BoardTest, UnfinishedButtonsSayOneLineEach) {
  Load(3);
  // Capturing begins after Load, which keeps lines logged while the scene was built out of the
  // count.
  eng::log::Capture cap;
  gc->ClickRecordRankingListButton();
  EXPECT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, eng::log::Level::Info);
}

}  // namespace
}  // namespace zorvat::testing
