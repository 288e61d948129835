// What a played game leaves as its 棋谱: every end kept once, its seed and
// steps replaying the board the player saw.
#include "board_fixture.h"
#include "contract/pref_keys.h"
#include "engine/log.h"
#include "game/records/game_log.h"
#include "game/records/replay.h"

namespace zorvat::testing {
namespace {

using records::Ending;
using records::Record;
using records::Step;

// Tests of the kept records. They go through the stored preferences and a replay from seed and
// steps, so they check what a later session would read and not only what the controller holds in
// memory.
class GameLogPlayTest : public BoardTest {
 protected:
  // Read from the preferences on every call, so an earlier copy goes stale once a game ends. The
  // newest record comes first.
  std::vector<Record> Kept() { return records::LoadRecords(app.prefs()); }

  // Plays first moves by drags until none is left, or `most` of them.
  void PlayOn(int most = 99) {
    // The board is read again each round because every kill changes what is legal. Without refills
    // 32 pieces allow at most 31 kills, so 99 cuts nothing short; an endless game refills and
    // needs its own limit.
    for (int i = 0; i < most && !solver::LegalMoves(gc->Record().board).empty(); ++i) PlayFirstMove();
  }

  // The record replays to the board, score and tokens on screen.
  void ExpectReplaysToScreen(const Record& r) {
    // Only the record's mode, seed and steps go in; the screen is the other side of the
    // comparison. So this must run while the finished game is still loaded.
    const records::StepByStep replay = records::ReplaySteps(r.game);
    ASSERT_TRUE(replay.ok()) << replay.error;
    EXPECT_EQ(replay.End().board, gc->Current().board);
    EXPECT_EQ(replay.End().score, gc->Current().score);
    EXPECT_EQ(replay.End().tokens, gc->Current().tokens);
  }

  // The confirm panel opens only for a game in progress, so an untouched or finished game restarts
  // at the first tap. This helper serves both cases.
  void Restart() {
    ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
    if (app.Visible("Canvas/ConfirmPanel")) {
      ASSERT_TRUE(app.Tap("Canvas/ConfirmPanel/Panel/ConfirmButton"));
    }
  }
};

TEST_F(GameLogPlayTest, AGamePlayedToItsEndIsKeptOnceAndReplays) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    // The second mode would otherwise find the first mode's record, and the count of one would
    // fail.
    app.prefs().DeleteKey(prefkey::kGameRecords);
    Load(mode);
    PlayOn();
    const std::vector<Record> kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    const Record& r = kept[0];
    EXPECT_EQ(static_cast<int>(r.game.mode), mode);
    EXPECT_EQ(r.game.seed, gc->Seed());
    EXPECT_EQ(r.game.steps, gc->Steps());
    EXPECT_EQ(r.result, gc->GetLeftQiziNumber());
    EXPECT_EQ(r.ending, r.result == 1 ? Ending::kOnePiece : Ending::kNoMove);
    EXPECT_GT(r.date, 1700000000);
    ExpectReplaysToScreen(r);
    // Leaving a finished game keeps nothing more.
    app.Load(scene::kMainPage);
    EXPECT_EQ(Kept().size(), 1u);
  }
}

TEST_F(GameLogPlayTest, AGameGivenUpAfterAMoveIsKeptAndAnUntouchedOneIsNot) {
  Load(1);
  Restart();  // untouched
  EXPECT_TRUE(Kept().empty());
  PlayOn(3);
  // Copied before the restart, which gives the controller a new seed and an empty list of steps.
  const std::vector<Step> steps = gc->Steps();
  const uint64_t seed = gc->Seed();
  Restart();
  ASSERT_EQ(Kept().size(), 1u);
  EXPECT_EQ(Kept()[0].ending, Ending::kGivenUp);
  EXPECT_EQ(Kept()[0].game.steps, steps);
  // Each kill removes one piece: 32 - 3 = 29.
  EXPECT_EQ(Kept()[0].result, 29);
  EXPECT_NE(gc->Seed(), seed);  // the next game draws its own board
  EXPECT_TRUE(gc->Steps().empty());

  PlayOn(2);
  app.Load(scene::kMainPage);  // leaving is giving up too
  ASSERT_EQ(Kept().size(), 2u);
  EXPECT_EQ(Kept()[0].ending, Ending::kGivenUp);
  // 32 - 2 = 30 tells this record from the earlier one of 29, which has moved to index 1.
  EXPECT_EQ(Kept()[0].result, 30);
}

TEST_F(GameLogPlayTest, AGameLeftAndContinuedIsOneRecordEndingAsItEnds) {
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    app.prefs().DeleteKey(prefkey::kGameRecords);
    Load(mode);
    PlayOn(4);
    const uint64_t seed = gc->Seed();
    app.Load(scene::kMainPage);
    ASSERT_EQ(Kept().size(), 1u);
    Load(mode);
    ASSERT_TRUE(app.Tap("Canvas/ContinueButton"));
    EXPECT_EQ(gc->Seed(), seed);
    EXPECT_EQ(gc->Steps().size(), 4u);
    // An endless game is stopped after five more moves, since refills can keep it going; the other
    // is played to its end.
    PlayOn(mode == 3 ? 5 : 99);
    app.Load(scene::kMainPage);
    const std::vector<Record> kept = Kept();
    ASSERT_EQ(kept.size(), 1u) << "the record of leaving is replaced";
    EXPECT_EQ(kept[0].game.seed, seed);
    // Only the endless length is known beforehand: 4 steps before leaving and 5 after make 9. The
    // normal game's length depends on its play, so there the size is compared with itself.
    EXPECT_EQ(kept[0].game.steps.size(), mode == 3 ? 9u : kept[0].game.steps.size());
    const records::StepByStep replay = records::ReplaySteps(kept[0].game);
    ASSERT_TRUE(replay.ok()) << replay.error;
    // The result is the score in the endless mode and the number of pieces left in the others.
    EXPECT_EQ(mode == 3 ? replay.End().score : replay.End().board.Count(), kept[0].result);
  }
}

TEST_F(GameLogPlayTest, AKeptGameWhoseLogIsDamagedGoesOnButIsKeptAsNoRecord) {
  Load(1);
  PlayOn(3);
  app.Load(scene::kMainPage);
  ASSERT_EQ(Kept().size(), 1u);
  std::string log = app.prefs().GetText(prefkey::KeptGameLog(1));
  ASSERT_FALSE(log.empty());
  // Whichever letter stands here, the new one differs, so the stored log is sure to change.
  log[5] = log[5] == 'A' ? 'B' : 'A';
  app.prefs().SetText(prefkey::KeptGameLog(1), log);
  Load(1);
  ASSERT_TRUE(app.Tap("Canvas/ContinueButton"));
  EXPECT_EQ(gc->GetLeftQiziNumber(), 29);  // the game itself goes on
  PlayOn(2);
  app.Load(scene::kMainPage);
  // The one record is still that of the first leaving; the two moves after continuing add none.
  EXPECT_EQ(Kept().size(), 1u);
}

TEST_F(GameLogPlayTest, UndoTakesBackTheStepAndAnEndAfterItReplacesTheFirst) {
  Load(1);
  PlayOn();
  ASSERT_EQ(Kept().size(), 1u);
  const size_t n = gc->Steps().size();
  ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
  EXPECT_EQ(gc->Steps().size(), n - 1);
  ASSERT_TRUE(app.Tap("Canvas/RedoButton"));
  EXPECT_EQ(gc->Steps().size(), n);
  // Two steps back reopen the finished game. Playing on ends it a second time, and that end must
  // replace the record, not join it.
  ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
  ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
  PlayOn();
  const std::vector<Record> kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].game.steps, gc->Steps());
  ExpectReplaysToScreen(kept[0]);
}

TEST_F(GameLogPlayTest, EndlessTokensAndAVideosTokenAreStepsThatReplay) {
  Load(3);
  PlayOn(3);
  // A token dropped on a soldier, then one a video grants.
  const auto& slots = gc->dianjianglingLists;
  ASSERT_TRUE(slots[0]);
  // The negative x means not found yet, and both loops test it, so the scan stops at the first
  // soldier.
  Cell soldier{-1, -1};
  for (int x = 0; x < 7 && soldier.x < 0; ++x)
    for (int y = 0; y < 7 && soldier.x < 0; ++y)
      if (KindAt({x, y}) == rules::kZu) soldier = {x, y};
  app.DragWorld(slots[0]->position(), World(soldier));
  ASSERT_NE(KindAt(soldier), rules::kZu);
  gc->GrantVideoToken();
  PlayOn(4);
  ASSERT_GE(gc->Steps().size(), 9u);
  // Three jumps fill indices 0 to 2, so the dropped token is step 3 and the video's grant step 4.
  // Four more jumps make the nine asked for above.
  EXPECT_EQ(gc->Steps()[3], Step::Token(soldier));
  EXPECT_EQ(gc->Steps()[4], Step::VideoToken());
  app.Load(scene::kMainPage);
  ASSERT_EQ(Kept().size(), 1u);
  const records::StepByStep replay = records::ReplaySteps(Kept()[0].game);
  ASSERT_TRUE(replay.ok()) << replay.error;
  EXPECT_EQ(replay.End().score, Kept()[0].result);
}

TEST_F(GameLogPlayTest, APlayedOnGameStartsWhereTheStepsLeadAndIsNotThePlayers) {
  // A chess game of a known seed, four steps in.
  records::Game g{solver::Mode::kChess, 4242, {}};
  records::StepByStep at = records::ReplaySteps(g);
  // With no steps in the game yet, the replay yields just the opening that the seed draws.
  board::GameState s = at.opening;
  for (int i = 0; i < 4; ++i) {
    const solver::Move m = board::LegalMoves(s).front();
    g.steps.push_back(Step::Jump(m));
    // The draw passed in returns the low end of its range, so walking ahead here uses no random
    // source.
    s = board::Play(s, m, [](int lo, int) { return lo; }).next;
  }
  // Must come before the load, since the start is taken up by the next scene.
  GameController::SetNextStart({g.seed, g.steps, false, false});
  Load(2);
  EXPECT_EQ(gc->Current().board, s.board);
  EXPECT_EQ(gc->Seed(), 4242u);
  PlayOn();
  app.Load(scene::kMainPage);
  EXPECT_TRUE(Kept().empty());
  // Only the next scene begins so.
  Load(2);
  EXPECT_NE(gc->Seed(), 4242u);
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
}

TEST_F(GameLogPlayTest, APlayedOnGameLeftAndContinuedStaysUncounted) {
  records::Game g{solver::Mode::kNormal, 99, {}};
  const board::GameState opening = records::ReplaySteps(g).opening;
  g.steps.push_back(Step::Jump(board::LegalMoves(opening).front()));
  GameController::SetNextStart({g.seed, g.steps, false, false});
  Load(1);
  PlayOn(2);
  app.Load(scene::kMainPage);
  Load(1);
  ASSERT_TRUE(app.Tap("Canvas/ContinueButton"));
  EXPECT_FALSE(gc->Origin().counted);
  // One step handed over and two played: continuing brings back the whole list, not just the
  // player's part.
  EXPECT_EQ(gc->Steps().size(), 3u);
  PlayOn();
  app.Load(scene::kMainPage);
  EXPECT_TRUE(Kept().empty());
  EXPECT_EQ(app.prefs().GetInt(prefkey::BestScore(1)), 0);
}

TEST_F(GameLogPlayTest, TheDailyGameKeepsItsBoardOnRestartAndIsNeverKeptToContinue) {
  GameController::SetNextStart({20261225, {}, true, true});
  Load(2);
  const solver::Position opening = gc->Current().board;
  EXPECT_EQ(opening, records::OpeningBoard(solver::Mode::kChess, 20261225));
  std::vector<Record> ends;
  gc->onGameEnd = [&](const Record& r) { ends.push_back(r); };
  PlayOn(2);
  EXPECT_EQ(app.prefs().GetText(prefkey::KeptGame(2)), "");
  Restart();
  // Unlike an ordinary restart, which draws a new seed, this one returns to the same opening.
  EXPECT_EQ(gc->Current().board, opening);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].ending, Ending::kGivenUp);
  EXPECT_EQ(ends[0].game.seed, 20261225u);
  EXPECT_EQ(Kept().size(), 1u);
}

TEST_F(GameLogPlayTest, APlayOnWhoseStepsAreNotLegalIsOneLineAndAFreshGame) {
  // Set up before the load, because the line is logged while the scene starts.
  eng::log::Capture log;
  // The opening leaves the centre {3, 3} empty, so this jump has no piece to move and fails at
  // step 1.
  GameController::SetNextStart({7, {Step::Jump({{3, 3}, {3, 5}, {3, 4}})}, false, false});
  Load(1);
  EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
  EXPECT_TRUE(gc->Steps().empty());
  EXPECT_TRUE(log.Contains("棋谱第1步不合规则"));
}

}  // namespace
}  // namespace zorvat::testing
