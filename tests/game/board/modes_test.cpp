// Each mode's scene is what its row says: the row is read, not restated.
#include "board_fixture.h"
#include "game/board/modes.h"
#include "game/pieces/dianjiangling.h"

namespace zorvat::testing {
namespace {

class ModesTest : public BoardTest {};

TEST_F(ModesTest, EachScenePlaysItsRow) {
  ASSERT_EQ(Modes().size(), 3u);
  for (const ModeRow& row : Modes()) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(FindMode(row.number()), &row);
    Load(row.number());
    EXPECT_EQ(app.Text("Canvas/TopBar/ModeTitle"), row.title);
    EXPECT_EQ(CountUnderController<Dianjiangling>(), row.startTokens);
    EXPECT_EQ(app.Find("Canvas/UndoButton") != nullptr, row.undo);
    int promoted = 0;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) promoted += KindAt({x, y}) > rules::kZu;
    EXPECT_EQ(promoted, row.promotedAtStart ? 3 : 0);
    // A held piece's information panel.
    app.PressWorld(World({3, 1}));
    const Qizi* q = At({3, 1});
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->gameObject()->Find("Canvas")->activeSelf(), row.infoPanel);
    app.ReleaseWorld(World({3, 1}));
  }
  EXPECT_EQ(FindMode(0), nullptr);
  EXPECT_EQ(FindMode(4), nullptr);
}

}  // namespace
}  // namespace zorvat::testing
