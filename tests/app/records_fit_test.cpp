// 棋谱 measured with the game's own fonts: a row's line never runs under
// its 复制 button, whatever the kept game's result.
#include <memory>
#include <string>
#include <vector>

#include "contract/pref_keys.h"
#include "contract/scene_names.h"
#include "engine/backend/sdl/fonts.h"
#include "scenes/scenes.h"
#include "sdl_fixture.h"
#include "support/game_app.h"
#include "support/kept_games.h"
#include "support/widget_text.h"

namespace zorvat::testing {
namespace {

using records::Ending;

class RecordsFitTest : public FontTest {};

// Starts the records scene from a stored preference and collects every text that spills out of its
// place; the expected list is empty.
TEST_F(RecordsFitTest, EveryRowStaysInItsCell) {
  GameHeadless app;
  // Set before the Load, so text measured while the scene is built or stepped already has the real
  // fonts' widths.
  app.engine().SetTextMetrics(std::make_unique<eng::sdl::FontTextMetrics>(fonts));
  app.engine().RegisterScene(scene::kRecords, scenes::BuildRecordsScene);
  // The first two scores straddle a change of length, 99999999 with eight digits and 100000000
  // with nine, and both endings occur.
  const std::vector<records::Record> newestFirst = {
      KeptGame(solver::Mode::kEndless, 100000000, Ending::kNoMove),
      KeptGame(solver::Mode::kEndless, 99999999, Ending::kGivenUp),
      KeptGame(solver::Mode::kChess, 29, Ending::kNoMove),
      KeptGame(solver::Mode::kNormal, 31, Ending::kGivenUp),
  };
  ASSERT_TRUE(app.prefs().SetText(prefkey::kGameRecords, records::EncodeRecords(newestFirst)));
  ASSERT_TRUE(app.Load(scene::kRecords));
  app.Step();
  EXPECT_EQ(Spilling(app.Find("Canvas"), app.engine().textMetrics()), std::vector<std::string>{});
}

}  // namespace
}  // namespace zorvat::testing
