// A game kept in the store after every move, offered as 继续上局 next time.
#include "board_fixture.h"
#include "engine/log.h"
#include "game/board/game_record.h"
#include "game/pieces/dianjiangling.h"

namespace zorvat::testing {
namespace {

class KeptGameTest : public BoardTest {
 protected:
  bool Offered() const { return app.Visible("Canvas/ContinueButton"); }
  std::string Kept(int mode) { return app.prefs().GetText("KeptGame" + std::to_string(mode)); }
};

TEST_F(KeptGameTest, EachModesGameIsKeptAfterEveryMoveAndRestoredExactly) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    Load(mode);
    EXPECT_FALSE(Offered());
    EXPECT_EQ(Kept(mode), "");  // a new game is kept from its first move
    if (mode == 3) {
      // Levels, kill counts and a spent token are part of the game.
      Lay({{rules::kZu, {3, 1}}, {rules::kZu, {3, 2}}, {rules::kMa, {2, 4}}, {rules::kZu, {3, 4}},
           {rules::kPao, {0, 2}}, {rules::kZu, {1, 2}}, {rules::kZu, {5, 2}}, {rules::kZu, {4, 4}},
           {rules::kZu, {6, 3}}, {rules::kZu, {2, 6}}});
      At({2, 4})->SetProgress(2, 14);
      At({0, 2})->SetProgress(3, 27);
      At({3, 1})->SetProgress(1, 1);
      app.DragWorld(gc->dianjianglingLists[1]->position(), World({6, 3}));
      ASSERT_EQ(KindAt({6, 3}) == rules::kZu, false) << "the token was not spent";
    }
    PlayFirstMove();
    PlayFirstMove();
    const GameRecord played = gc->Record();
    std::string why;
    const auto kept = DecodeKept(Kept(mode), mode, &why);
    ASSERT_TRUE(kept) << why;
    EXPECT_EQ(kept->board, played.board);
    EXPECT_EQ(kept->score, played.score);
    EXPECT_EQ(kept->tokens, played.tokens);

    Load(mode);  // the next start: a new game, with the kept one offered
    EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
    ASSERT_TRUE(Offered());
    ASSERT_TRUE(app.Tap("Canvas/ContinueButton"));
    app.Step();
    const GameRecord back = gc->Record();
    EXPECT_EQ(back.board, played.board);
    EXPECT_EQ(back.score, played.score);
    EXPECT_EQ(back.tokens, played.tokens);
    EXPECT_EQ(CountUnderController<Qizi>(), played.board.Count());
    EXPECT_EQ(CountUnderController<Dianjiangling>(), played.tokens);
    EXPECT_EQ(Line(), "启禀主公，上局棋盘已复原，请继续");
    EXPECT_FALSE(Offered());
    if (mode == 3) {
      EXPECT_EQ(app.Visible("Canvas/AdController"), played.tokens == 0);
      const Qizi* horse = nullptr;
      for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y)
          // The laid horse, not one a token or a third kill promoted since.
          if (const Qizi* q = gc->At(x, y); q && q->type == rules::kMa && (!horse || q->killNumer > horse->killNumer))
            horse = q;
      ASSERT_NE(horse, nullptr);
      EXPECT_EQ(horse->gameObject()->Find("Canvas/Panel_info/Text_Level")->GetComponent<eng::Label>()->text,
                "等级：" + std::to_string(horse->level));
      EXPECT_TRUE(horse->gameObject()->Find("levelSpecialEffect")->activeSelf());
    }
  }
}

TEST_F(KeptGameTest, TheOfferLastsUntilTheFirstMoveAndRestartForgetsTheGame) {
  Load(1);
  PlayFirstMove();
  Load(1);
  ASSERT_TRUE(Offered());
  PlayFirstMove();  // the new game goes on instead; it is the one kept now
  EXPECT_FALSE(Offered());
  EXPECT_NE(Kept(1), "");
  Load(1);
  ASSERT_TRUE(Offered());
  ASSERT_TRUE(app.Tap("Canvas/RestartButton"));
  EXPECT_FALSE(Offered());
  EXPECT_EQ(Kept(1), "");
  Load(1);
  EXPECT_FALSE(Offered());
}

TEST_F(KeptGameTest, FinishedOrDamagedKeptGamesAreNotOffered) {
  GameRecord won;
  won.board.cells[3][3].kind = rules::kZu;
  won.score = 31;
  GameRecord stuck;
  stuck.board.cells[3][0].kind = rules::kZu;
  stuck.board.cells[3][5].kind = rules::kZu;
  const struct {
    std::string text;
    bool logged;
  } cases[] = {
      {EncodeKept(won, 1), false},
      {EncodeKept(stuck, 1), false},
      {"zorvat-game 1;mode=1;score=3;tokens=0;0.1.0", true},
      {std::string("\xff\xfe", 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    app.prefs().SetText("KeptGame1", c.text);
    eng::log::Capture cap;
    Load(1);
    EXPECT_FALSE(Offered());
    EXPECT_EQ(gc->GetLeftQiziNumber(), 32);
    int lines = 0;
    for (const auto& l : cap.lines()) lines += l.text.find("kept game") != std::string::npos;
    EXPECT_EQ(lines, c.logged ? 1 : 0);
  }
}

}  // namespace
}  // namespace zorvat::testing

namespace zorvat::testing {
namespace {

// Undo goes on across 继续上局, through 返回 or a new start alike, back to
// the opening; a game undone to its opening is not kept.
TEST_F(KeptGameTest, UndoGoesOnAcrossContinueBackToTheOpening) {
  for (int mode = 1; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    Load(mode);
    std::vector<GameRecord> before;
    for (int i = 0; i < 4; ++i) {
      before.push_back(gc->Record());
      PlayFirstMove();
    }
    ASSERT_TRUE(app.Tap("Canvas/TopBar/BackButton"));  // 返回, then the mode again
    app.Step();
    Load(mode);
    ASSERT_TRUE(app.Tap("Canvas/ContinueButton"));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(gc->undoButton->interactable);
      ASSERT_TRUE(app.Tap("Canvas/UndoButton"));
      const GameRecord& want = before[before.size() - 1 - i];
      EXPECT_EQ(gc->Record().board, want.board);
      EXPECT_EQ(gc->Record().score, want.score);
      if (i == 1) {  // an undo is kept too: the next start goes on from here
        Load(mode);
        ASSERT_TRUE(app.Tap("Canvas/ContinueButton"));
        EXPECT_EQ(gc->Record().board, want.board);
      }
    }
    EXPECT_FALSE(gc->undoButton->interactable);
    EXPECT_EQ(Kept(mode), "");
    Load(mode);
    EXPECT_FALSE(Offered());
  }
}

}  // namespace
}  // namespace zorvat::testing
