// Seeded damage to codes and stored lists: whatever is read is read whole,
// so it writes back to the very same text; everything else is refused.
#include <gtest/gtest.h>

#include "game/records/notation.h"
#include "game/records/share_code.h"
#include "played_games.h"

namespace zorvat::records {
namespace {

using testing::PlayOut;
using testing::RecordOf;

// One random edit: a byte changed, inserted, removed, or the text cut.
std::string Damaged(std::string s, SeededDraw& draw) {
  const int what = draw(0, 3);
  const size_t at = s.empty() ? 0 : size_t(draw(0, int(s.size()) - 1));
  const char byte = draw(0, 1) ? kAlphabet[size_t(draw(0, 63))] : char(draw(0, 255));
  switch (what) {
    case 0: if (!s.empty()) s[at] = byte; break;
    case 1: s.insert(s.begin() + long(at), byte); break;
    case 2: if (!s.empty()) s.erase(at, 1); break;
    default: s.resize(at); break;
  }
  return s;
}

TEST(DamageSoakTest, ACodeIsReadWholeOrRefused) {
  const MoveCheck check = StandardCheck([](const Game&) -> std::optional<std::string> { return std::nullopt; });
  SeededDraw draw(2026);
  int refused = 0;
  for (uint64_t g = 0; g < 20; ++g) {
    const Game game = PlayOut(g % 2 ? solver::Mode::kChess : solver::Mode::kNormal, g * 7919, g).game;
    const std::string code = EncodeShareCode(game).value();
    for (int i = 0; i < 200; ++i) {
      std::string bad = code;
      for (int edits = draw(1, 3); edits > 0; --edits) bad = Damaged(bad, draw);
      const ParsedCode p = ParseShareCode(bad, check);
      if (!p.game) {
        ++refused;
        EXPECT_NE(p.error, "");
        continue;
      }
      EXPECT_EQ(EncodeShareCode(*p.game), bad);  // the edits undid themselves
    }
  }
  EXPECT_GT(refused, 3900);
}

TEST(DamageSoakTest, AStoredListIsReadWholeOrRefused) {
  std::vector<Record> list;
  for (uint64_t g = 0; g < 6; ++g)
    list.push_back(RecordOf(PlayOut(g % 2 ? solver::Mode::kChess : solver::Mode::kNormal, g, g + 1, 3 + g * 5)));
  list.push_back({testing::EndlessSample(99), 1234, Ending::kGivenUp, 1798214400});
  const std::string text = EncodeRecords(list);
  SeededDraw draw(7);
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string bad = Damaged(text, draw);
    std::string why;
    const std::optional<std::vector<Record>> back = DecodeRecords(bad, &why);
    if (!back) {
      ++refused;
      EXPECT_NE(why, "");
      continue;
    }
    for (const Record& r : *back) EXPECT_EQ(Invalid(r), std::nullopt);
    // Read whole: a cut at a line's end drops whole records, anything else
    // that reads writes back as it was.
    const std::string again = EncodeRecords(*back);
    EXPECT_TRUE(again == bad || text.substr(0, again.size()) == again) << bad;
  }
  EXPECT_GT(refused, 2000);
}

}  // namespace
}  // namespace zorvat::records
