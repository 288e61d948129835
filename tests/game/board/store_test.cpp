// What a game writes to its store: one transaction a move, and a disk that
// fills up during play is said on the screen, with the stored best shown.
#include <filesystem>
#include <unistd.h>

#include "board_fixture.h"
#include "engine/log.h"
#include "game/board/game_record.h"
#include "game/board/store_notice.h"
#include "contract/pref_keys.h"
#include "settings/set_controller.h"
#include "support/faulty_disk.h"

namespace zorvat::testing {
namespace {
namespace fs = std::filesystem;
using Trouble = eng::Prefs::Trouble;

// Runs the board on a database file of its own, through a disk that counts syncs and can be made
// full. What the screen and controller say is compared with what a second reader finds in the
// file.
class StoreTest : public BoardTest {
 protected:
  void SetUp() override {
    eng::log::SetStderr(false);
    // Process id and test name keep tests that run side by side out of each other's files.
    dir = fs::temp_directory_path() / ("zorvat-store-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "prefs.sqlite3").string();
    ASSERT_TRUE(app.prefs().Open(path));
  }
  void TearDown() override {
    fs::remove_all(dir);
    eng::log::SetStderr(true);
  }
  // What another look at the file finds.
  int Stored(const std::string& key) {
    // A separate read-only connection sees only what was committed, not values app.prefs() still
    // holds in memory. The default of -99 tells a missing key from a stored 0 or -1.
    eng::Prefs q;
    EXPECT_TRUE(q.OpenReadOnly(path));
    return q.GetInt(key, -99);
  }
  std::string StoredText(const std::string& key) {
    eng::Prefs q;
    EXPECT_TRUE(q.OpenReadOnly(path));
    return q.GetText(key);
  }
  // The kept game's position, without the moves that led to it.
  std::string KeptPosition(int mode) {
    std::string why;
    auto kept = DecodeKept(StoredText(prefkey::KeptGame(mode)), mode, &why);
    EXPECT_TRUE(kept) << why;
    // Encoding again without a history makes the text comparable with EncodeKept(gc->Record(),
    // mode), which has none either.
    return kept ? EncodeKept(*kept, mode) : std::string();
  }
  std::string Best() { return app.Text("Canvas/ScorePanel/BestScoreText"); }
  std::string ScoreLabel() { return app.Text("Canvas/ScorePanel/ScoreText"); }

  FaultyDisk disk;
  fs::path dir;
  std::string path;
};

TEST_F(StoreTest, OneMoveIsOneTransaction) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    Load(mode);
    int before = disk.syncs;
    ASSERT_TRUE(app.prefs().SetInt("Probe", mode));
    // The syncs of a single write are measured, not assumed. A move that stored the best and the
    // kept game separately would need more.
    const int one = disk.syncs - before;
    ASSERT_GT(one, 0);
    before = disk.syncs;
    PlayFirstMove();  // a new best and the kept game
    EXPECT_EQ(disk.syncs - before, one);
    EXPECT_EQ(Stored(prefkey::BestScore(mode)), gc->score);
    EXPECT_EQ(KeptPosition(mode), EncodeKept(gc->Record(), mode));
  }
}

TEST_F(StoreTest, AFullDiskIsSaidOnceTheStoredBestIsShownAndTheNextMoveStoresEverything) {
  for (bool panelShown : {true, false}) {
    SCOPED_TRACE(panelShown ? "commentary panel shown" : "commentary panel hidden");
    // The second pass needs this reset, since the first ends with a best of 7 and a kept game. A
    // switch of -1 hides the commentary panel and 0 shows it.
    ASSERT_TRUE(app.prefs().Write({eng::Prefs::Int("BS1", 3), eng::Prefs::Int("TucaoPanelSwitch", panelShown ? 0 : -1),
                                   eng::Prefs::Remove("KeptGame1")}));
    Load(1);
    EXPECT_EQ(app.Visible("Canvas/TucaoPanel"), panelShown);
    for (int i = 0; i < 3; ++i) PlayFirstMove();
    ASSERT_EQ(gc->score, 3);
    const std::string keptBefore = StoredText("KeptGame1");

    disk.full = true;
    int said = 0;
    for (int i = 0; i < 3; ++i) {
      PlayFirstMove();
      // Adds 1 for each move after which the trouble line is showing. Three moves fail, but the
      // total must be 1.
      said += Line() == StoreTroubleLine(Trouble::kFull);
      // Once there is trouble to report, the panel has to appear even for a player who has hidden
      // it.
      if (said) {
        EXPECT_TRUE(app.Visible("Canvas/TucaoPanel"));
      }
      EXPECT_EQ(ScoreLabel(), "积分：" + std::to_string(gc->score));
      EXPECT_EQ(Best(), "最高分：3") << "the screen shows the stored best";
    }
    EXPECT_EQ(said, 1);
    // The controller's best goes on to 6 in memory while the file and the label stay at 3; the
    // next successful write brings them together at 7.
    EXPECT_EQ(gc->bestScoreValue(), 6);
    disk.full = false;
    EXPECT_EQ(Stored("BS1"), 3);
    EXPECT_EQ(StoredText("KeptGame1"), keptBefore);

    PlayFirstMove();
    EXPECT_EQ(Line(), StoreTroubleLine(Trouble::kRecovered));
    EXPECT_EQ(Best(), "最高分：7");
    EXPECT_EQ(Stored("BS1"), 7);
    EXPECT_EQ(KeptPosition(1), EncodeKept(gc->Record(), 1));
  }
}

TEST_F(StoreTest, ARestartOnAFullDiskIsSaidAndTheGameGivenUpIsForgottenByTheNextWrite) {
  Load(1);
  PlayFirstMove();
  PlayFirstMove();
  disk.full = true;
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  ASSERT_TRUE(app.Tap("Canvas/ConfirmPanel/Panel/ConfirmButton"));  // a game in progress asks first
  EXPECT_EQ(Line(), StoreTroubleLine(Trouble::kFull));
  disk.full = false;
  // The removal failed with the disk full, so the old game is still in the file. The removal stays
  // pending and goes out with the next write, whichever setting that is for.
  EXPECT_NE(StoredText("KeptGame1"), "") << "what the screen said: not forgotten yet";

  ASSERT_NE(SetController::Get(), nullptr);
  SetController::Get()->OpenOrCloseBGMusic();  // any write
  EXPECT_EQ(StoredText("KeptGame1"), "");
  EXPECT_EQ(Stored("BGMusicSwitch"), -1);
  Load(1);
  EXPECT_FALSE(app.Visible("Canvas/ContinueButton"));
}

TEST_F(StoreTest, AnyWriteThatCatchesUpShowsTheBestItStored) {
  Load(1);
  disk.full = true;
  PlayFirstMove();
  // The move scored 1, but the label shows the stored best, which is still 0.
  EXPECT_EQ(Best(), "最高分：0");
  disk.full = false;
  ASSERT_NE(SetController::Get(), nullptr);
  // No move is made here: a settings write alone must carry the pending best to the file and
  // refresh the label.
  SetController::Get()->OpenOrCloseSoundEffect();
  EXPECT_EQ(Stored("BS1"), 1);
  EXPECT_EQ(Best(), "最高分：1");
  EXPECT_EQ(Line(), StoreTroubleLine(Trouble::kRecovered));
}

}  // namespace
}  // namespace zorvat::testing
