// The back key and presses on the board while a panel covers the game.
#include <functional>

#include "board_fixture.h"
#include "game/pieces/dianjiangling.h"
#include "online/data_deletion.h"
#include "platform/config.h"
#include "settings/set_controller.h"
#include "support/widget_text.h"

namespace zorvat::testing {
namespace {

constexpr const char* kSetPanel = "Canvas/SetController/SetPanel";
constexpr const char* kJoinUs = "Canvas/SetController/JoinUsPanel";
constexpr const char* kDeleteData = "Canvas/SetController/DeleteDataPanel";
constexpr const char* kCongratulate = "Canvas/CongratulatePanel";

struct PanelCase {
  const char* name;
  const char* path;
  // Opens the panel as the player would reach it.
  std::function<void(eng::testing::HeadlessApp&, GameController*)> open;
  bool clicks;  // whether its own close control ticks
};

const PanelCase kPanels[] = {
    {"settings", kSetPanel, [](auto& app, auto*) { ASSERT_TRUE(app.Tap("Canvas/SetController/SetButton")); },
     true},
    {"join us", kJoinUs,
     [](auto& app, auto*) {
       ASSERT_TRUE(app.Tap("Canvas/SetController/SetButton"));
       ASSERT_TRUE(app.Tap(std::string(kSetPanel) + "/JoinUsButton"));
       // Under it the settings stay open; close those so this panel stands alone.
       SetController::Get()->OpenOrCloseSetPanel();
     },
     false},
    {"delete data", kDeleteData,
     [](auto& app, auto*) { app.Find(kDeleteData)->template GetComponent<DataDeletion>()->Open(); }, false},
    {"congratulation", kCongratulate, [](auto&, GameController* gc) { gc->ShowCongratuatePanel("Zorvat大师"); },
     false},
};

class PanelsTest : public BoardTest {
 protected:
  void SetUp() override { Load(3); }
  Dianjiangling* Token(int slot) {
    eng::GameObject* o = gc->dianjianglingLists[slot].get();
    return o ? o->GetComponent<Dianjiangling>() : nullptr;
  }
};

TEST_F(PanelsTest, BackClosesEachPanelLikeItsCloseControlAndOnlyThenLeaves) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    c.open(app, gc);
    ASSERT_TRUE(app.Visible(c.path));
    app.audio().Clear();
    app.engine().PressBack();
    app.Step();
    EXPECT_FALSE(app.Visible(c.path));
    EXPECT_EQ(app.engine().currentScene(), "EndlessModeScene") << "the game in progress is kept";
    EXPECT_EQ(Plays(sounds::Click()), c.clicks ? 1 : 0);
  }
  // The settings panel closed by the back key opens again with one tap.
  ASSERT_TRUE(app.Tap("Canvas/SetController/SetButton"));
  EXPECT_TRUE(app.Visible(kSetPanel));
  app.engine().PressBack();
  app.Step();
  EXPECT_FALSE(app.Visible(kSetPanel));

  app.engine().PressBack();
  app.Step();
  EXPECT_EQ(app.engine().currentScene(), "MainPageScene");
}

TEST_F(PanelsTest, BackClosesTheTopmostPanelFirst) {
  ASSERT_TRUE(app.Tap("Canvas/SetController/SetButton"));
  ASSERT_TRUE(app.Tap(std::string(kSetPanel) + "/JoinUsButton"));
  gc->ShowCongratuatePanel("Zorvat大师");  // earned while the settings were open: under them
  const char* order[] = {kJoinUs, kSetPanel, kCongratulate};
  for (size_t i = 0; i < std::size(order); ++i) {
    app.engine().PressBack();
    app.Step();
    for (size_t j = 0; j < std::size(order); ++j) EXPECT_EQ(app.Visible(order[j]), j > i) << i << " " << order[j];
  }
  EXPECT_EQ(app.engine().currentScene(), "EndlessModeScene");
}

TEST_F(PanelsTest, NeitherTokensNorPiecesTakePressesUnderAPanel) {
  Lay({{0, {3, 1}}, {0, {3, 2}}});
  const eng::Vec3 slot0 = Token(0)->gameObject()->position();
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    c.open(app, gc);
    gc->tucaoText->text = "原样";
    app.audio().Clear();

    // A drag of the token onto a soldier spends nothing and says nothing.
    app.PressWorld(slot0);
    EXPECT_FALSE(Token(0)->isClick);
    app.MoveWorld(World({3, 2}));
    EXPECT_EQ(Token(0)->gameObject()->position(), slot0);
    app.ReleaseWorld(World({3, 2}));
    ASSERT_NE(Token(0), nullptr);
    ASSERT_NE(Token(1), nullptr);
    EXPECT_EQ(KindAt({3, 2}), rules::kZu);
    EXPECT_EQ(Plays(sounds::Huizi()), 0);
    EXPECT_EQ(Line(), "原样");

    // A piece is not picked up either.
    if (app.Visible(c.path)) {
      app.PressWorld(World({3, 1}));
      EXPECT_FALSE(At({3, 1})->isClick);
      EXPECT_EQ(CountChildren("Selected"), 0);
      app.ReleaseWorld(World({3, 3}));
      EXPECT_EQ(KindAt({3, 1}), rules::kZu);
      EXPECT_EQ(KindAt({3, 3}), rules::kEmpty);
    }
    if (app.Visible(c.path)) app.engine().PressBack();
    app.Step();
  }
  // With every panel closed the same token drag promotes the soldier.
  app.DragWorld(slot0, World({3, 2}));
  EXPECT_NE(KindAt({3, 2}), rules::kZu);
}

TEST_F(PanelsTest, ASecondPressWhileAPieceOrTokenIsHeldIsIgnored) {
  // A piece held, then a press on another piece and on a token.
  Lay({{0, {3, 1}}, {0, {3, 2}}, {0, {5, 3}}});
  const eng::Vec3 slot0 = Token(0)->gameObject()->position();
  for (eng::Vec3 second : {World({5, 3}), slot0}) {
    Qizi* a = At({3, 1});
    app.PressWorld(World({3, 1}));
    ASSERT_TRUE(a->isClick);
    app.PressWorld(second);
    EXPECT_FALSE(At({5, 3})->isClick);
    EXPECT_FALSE(Token(0)->isClick);
    EXPECT_EQ(CountChildren("Selected"), 1);
    app.ReleaseWorld(World({5, 0}));  // nowhere: back to its hole
    app.ReleaseWorld(World({5, 0}));  // the second pointer's release
    app.Step();
    EXPECT_FALSE(a->isClick);
    EXPECT_EQ(HoleOf(a->gameObject()), (Cell{3, 1}));
    EXPECT_EQ(CountChildren("Selected"), 0) << "no ring is left on the board";
    EXPECT_EQ(CountChildren("Selected2"), 0);
  }
  // A token held, then a press on a piece.
  app.PressWorld(slot0);
  ASSERT_TRUE(Token(0)->isClick);
  app.PressWorld(World({3, 1}));
  EXPECT_FALSE(At({3, 1})->isClick);
  EXPECT_EQ(CountChildren("Selected"), 0);
  app.ReleaseWorld(World({3, 2}));
  app.Step();
  EXPECT_NE(KindAt({3, 2}), rules::kZu) << "the held token is the one dropped";
  EXPECT_EQ(CountChildren("Selected"), 0);
}

}  // namespace
}  // namespace zorvat::testing

namespace zorvat::testing {
namespace {

TEST_F(BoardTest, JoinUsShowsTheContactOnlyWhenOneIsSet) {
  for (const char* contact : {"", "zorvat@example.com"}) {
    SCOPED_TRACE(contact);
    Config cfg;
    cfg.joinUsContact = contact;
    SetConfig(cfg);
    Load(1);
    const std::string text = AllText(app.Find(kJoinUs));
    EXPECT_EQ(app.Find(std::string(kJoinUs) + "/Contact") != nullptr, *contact != 0);
    EXPECT_EQ(text.find("告诉我们") != std::string::npos, *contact != 0) << "no invitation without a way to reach us";
    if (*contact) { EXPECT_NE(text.find(std::string("联系方式：") + contact), std::string::npos); }
  }
  SetConfig(Config{});
}

}  // namespace
}  // namespace zorvat::testing
