// 战绩 measured with the game's own fonts: no number, name or axis label
// leaves its cell, whatever the kept games hold.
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
constexpr solver::Mode N = solver::Mode::kNormal, C = solver::Mode::kChess, E = solver::Mode::kEndless;

// Inherits the suite-wide setup, so TTF and the fonts are loaded once, before the first test here.
class StatsFitTest : public FontTest {};

TEST_F(StatsFitTest, EveryTextStaysInItsCell) {
  // The scores straddle a digit boundary, 99999999 against 100000000, and the three kNormal scores
  // average (31 + 30 + 28) / 3 = 29.67, which isn't whole.
  const struct {
    const char* name;
    std::vector<records::Record> newestFirst;
  } cases[] = {
      {"nothing kept", {}},
      {"widest scores", {KeptGame(E, 99999999, Ending::kGivenUp), KeptGame(E, 100000000, Ending::kGivenUp),
                         KeptGame(E, 88888888, Ending::kGivenUp)}},
      {"an average with a decimal", {KeptGame(N, 31), KeptGame(N, 30), KeptGame(N, 28), KeptGame(C, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameHeadless app;
    // Set before the load, so text measured while the scene is built already uses the real fonts.
    app.engine().SetTextMetrics(std::make_unique<eng::sdl::FontTextMetrics>(fonts));
    app.engine().RegisterScene(scene::kStats, scenes::BuildStatsScene);
    ASSERT_TRUE(app.prefs().SetText(prefkey::kGameRecords, records::EncodeRecords(c.newestFirst)));
    ASSERT_TRUE(app.Load(scene::kStats));
    // Every tab is visited in each case, so modes without records are measured too, such as
    // kNormal beside the kEndless-only scores.
    for (int mode = 1; mode <= 3; ++mode) {
      SCOPED_TRACE(mode);
      ASSERT_TRUE(app.Tap("Canvas/ModeTabs/BTN_Mode" + std::to_string(mode)));
      app.Step();
      // Comparing with an empty list, not just testing for emptiness, makes a failure print the
      // offending entries.
      EXPECT_EQ(Spilling(app.Find("Canvas"), app.engine().textMetrics()), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace zorvat::testing
