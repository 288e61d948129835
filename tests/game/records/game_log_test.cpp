// The kept list of finished games: whole records in, whole records out, and
// a damaged list never half-read.
#include "game/records/game_log.h"

#include <gtest/gtest.h>

#include "contract/pref_keys.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "played_games.h"

namespace zorvat::records {
namespace {

using testing::EndlessSample;
using testing::PlayOut;
using testing::RecordOf;

// The score doubles as the argument of EndlessSample, so that records with different scores can
// hold different games; -1 wraps to the largest 64-bit value.
Record Endless(int score, Ending e, int64_t date = 1798214400) {
  return {EndlessSample(uint64_t(score)), score, e, date};
}

// Newest first by place in the list, not by date. Tests below lean on the order and the values:
// index 1 is a chess game with the largest 64-bit seed and date 0, index 3 has the last second of
// the year 9999, and the last one stops after five moves, leaving 27 pieces.
std::vector<Record> SampleList() {
  return {RecordOf(PlayOut(solver::Mode::kNormal, 0, 1)),
          RecordOf(PlayOut(solver::Mode::kChess, UINT64_MAX, 2), 0),
          Endless(57, Ending::kGivenUp),
          Endless(0, Ending::kNoMove, 253402300799),
          RecordOf(PlayOut(solver::Mode::kChess, 8, 3, 5))};
}

TEST(GameLogTest, WhatTheGameCouldWriteIsValid) {
  // 31 moves leave 32 - 31 = 1 piece, which must go with kOnePiece. The added moves are copies of
  // the first, so a valid record is one whose steps and count fit, not one that has been played
  // through.
  Record won = RecordOf(PlayOut(solver::Mode::kNormal, 0, 1));
  won.game.steps.resize(31, won.game.steps[0]);
  won.result = 1;
  won.ending = Ending::kOnePiece;
  Record quit = RecordOf(PlayOut(solver::Mode::kChess, 3, 1, 4));
  ASSERT_EQ(quit.ending, Ending::kGivenUp);
  for (const Record& r : {won, quit, Endless(0, Ending::kNoMove), Endless(kMaxScore, Ending::kGivenUp)})
    EXPECT_EQ(Invalid(r), std::nullopt);

  // Each case built with this alters a copy of a valid record with four moves and 28 pieces left,
  // so the refusal comes from that change.
  auto with = [&](auto change) {
    Record r = quit;
    change(r);
    return r;
  };
  const struct {
    const char* name;
    Record record;
  } cases[] = {
      {"no step", with([](Record& r) { r.game.steps.clear(), r.result = 32; })},
      {"pieces left not 32 less the moves", with([](Record& r) { r.result += 1; })},
      {"one piece left but not won", with([](Record& r) {
         r.game.steps.resize(31, r.game.steps[0]);
         r.result = 1;
       })},
      {"won with pieces left", with([](Record& r) { r.ending = Ending::kOnePiece; })},
      {"a token in the chess mode", with([](Record& r) {
         // The token counts as a fifth step and the result drops to 27, so the sum still fits and
         // the token itself is what is refused.
         r.game.steps.push_back(Step::Token({3, 3}));
         r.result -= 1;
       })},
      {"a step the game cannot make", with([](Record& r) { r.game.steps[0].jump.victim = {0, 0}; })},
      {"no such mode", with([](Record& r) { r.game.mode = static_cast<solver::Mode>(0); })},
      {"a date before 1970", with([](Record& r) { r.date = -1; })},
      {"a date after 9999", with([](Record& r) { r.date = 253402300800; })},
      {"endless won by one piece", Endless(30, Ending::kOnePiece)},
      {"endless negative score", Endless(-1, Ending::kGivenUp)},
      {"endless score past the bound", Endless(kMaxScore + 1, Ending::kGivenUp)},
  };
  for (const auto& c : cases) EXPECT_NE(Invalid(c.record), std::nullopt) << c.name;
}

TEST(GameLogTest, TheListRoundTripsNewestFirst) {
  const std::vector<Record> list = SampleList();
  for (const Record& r : list) ASSERT_EQ(Invalid(r), std::nullopt);
  const std::string text = EncodeRecords(list);
  std::string why;
  EXPECT_EQ(DecodeRecords(text, &why), list) << why;
  EXPECT_EQ(DecodeRecords(EncodeRecords({}), &why), std::vector<Record>{});
  EXPECT_EQ(DecodeRecords("", &why), std::vector<Record>{});  // never written
}

TEST(GameLogTest, AddNewestKeepsTheNewestHundred) {
  std::vector<Record> list;
  // Scores 0 to 129 go in, each at the front. Past 100 the oldest drop off the end, so 129 down to
  // 30 remain.
  for (int i = 0; i < 130; ++i) ASSERT_TRUE(AddNewest(list, Endless(i, Ending::kGivenUp, i)));
  ASSERT_EQ(list.size(), kKeptRecords);
  EXPECT_EQ(list.front().result, 129);
  EXPECT_EQ(list.back().result, 30);
  // An endless game cannot end with one piece, so the record is refused and the full list loses
  // nothing to it.
  EXPECT_FALSE(AddNewest(list, Endless(5, Ending::kOnePiece)));
  EXPECT_EQ(list.front().result, 129);
  std::string why;
  EXPECT_EQ(DecodeRecords(EncodeRecords(list), &why), list) << why;
}

TEST(GameLogTest, ADamagedListIsRefusedWhole) {
  const std::string good = EncodeRecords(SampleList());
  // The line break before the second record, the first line being the header. Replacements search
  // from here on, so the first record stays readable and the test shows that it is not returned
  // alone.
  const size_t second = good.find('\n', good.find('\n') + 1);
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    const size_t at = s.find(from, second);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  // Two cases sit right at a limit: a seed one above the largest 64-bit value must be refused, not
  // wrap to 0, and result 26 does not fit the five moves that leave 27. The NUL case gives the
  // length 7, since a plain literal would end before the NUL.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"another version", "zorvat-records 2" + good.substr(good.find('\n'))},
      {"not a list", "hello"},
      {"cut in a line", good.substr(0, good.size() - 3)},
      {"cut at a field", good.substr(0, good.rfind(";moves="))},
      {"a trailing line break", good + "\n"},
      {"an empty line", replaced("\n", "\n\n")},
      {"a field missing", replaced(";end=", ";")},
      {"fields swapped", replaced("mode=2;seed=", "seed=2;mode=")},
      {"an extra field", replaced(";moves=", ";x=1;moves=")},
      {"an unknown ending", replaced("end=quit", "end=lost")},
      {"a negative seed", replaced("seed=", "seed=-")},
      {"a seed past 64 bits", replaced("seed=18446744073709551615", "seed=18446744073709551616")},
      {"a sign before a number", replaced("result=", "result=+")},
      {"a space in a number", replaced("result=", "result= ")},
      {"a mode that does not exist", replaced("mode=2", "mode=4")},
      {"a move cut in half", replaced(";moves=", ";moves=A")},
      {"a move no game makes", replaced(";moves=", ";moves=__")},
      {"result not matching the moves", replaced("result=27;", "result=26;")},
      {"a NUL inside", replaced("mode=2", std::string("mode=2\0", 7))},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(DecodeRecords(c.text, &why), std::nullopt) << c.name;
    EXPECT_NE(why, "") << c.name;
  }
}

TEST(GameLogTest, ALongerListIsReadToItsNewestHundred) {
  std::vector<Record> list;
  for (int i = 0; i < 100; ++i) list.push_back(Endless(i, Ending::kGivenUp));
  // The 101st line could not be read as a record, yet does no harm, because reading stops after a
  // hundred.
  const std::string text = EncodeRecords(list) + "\nmode=3;older=lines";  // written by a version keeping more
  std::string why;
  EXPECT_EQ(DecodeRecords(text, &why), list) << why;
}

TEST(GameLogTest, TheStoreKeepsEachFinishedGame) {
  eng::Prefs prefs;
  eng::log::Capture log;
  EXPECT_TRUE(LoadRecords(prefs).empty());
  const std::vector<Record> sample = SampleList();
  // Oldest first, since each kept record goes to the front.
  for (auto it = sample.rbegin(); it != sample.rend(); ++it) ASSERT_TRUE(KeepRecord(prefs, *it));
  EXPECT_EQ(LoadRecords(prefs), sample);
  EXPECT_FALSE(KeepRecord(prefs, Endless(1, Ending::kOnePiece)));
  EXPECT_EQ(LoadRecords(prefs), sample);
  // Neither the absent list nor the refused record counts as damage, so nothing is logged or put
  // aside.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(prefs.GetText(prefkey::kGameRecordsDamaged), "");
}

TEST(GameLogTest, ALaterEndOfTheSameGameReplacesItsRecord) {
  eng::Prefs prefs;
  const std::vector<Record> sample = SampleList();
  for (auto it = sample.rbegin(); it != sample.rend(); ++it) ASSERT_TRUE(KeepRecord(prefs, *it));
  // The second newest is continued and ends later: it leaves its place.
  Record later = sample[1];
  later.ending = Ending::kNoMove;
  later.date += 60;
  // The third argument names the game whose old record gives way. The list stays at five: the
  // record at index 1 goes and the later one enters at the front, whatever its date, which is only
  // 60 here.
  ASSERT_TRUE(KeepRecord(prefs, later, &sample[1].game));
  std::vector<Record> expected = sample;
  expected.erase(expected.begin() + 1);
  expected.insert(expected.begin(), later);
  EXPECT_EQ(LoadRecords(prefs), expected);
  // A game the list does not hold is only added.
  Record other = Endless(77, Ending::kGivenUp);
  const Game absent = Endless(78, Ending::kGivenUp).game;
  ASSERT_TRUE(KeepRecord(prefs, other, &absent));
  EXPECT_EQ(LoadRecords(prefs).size(), expected.size() + 1);
}

TEST(GameLogTest, ADamagedStoredListIsOneErrorLineAndIsKeptAside) {
  eng::Prefs prefs;
  const std::string damaged = EncodeRecords(SampleList()).substr(0, 200);
  prefs.SetText(prefkey::kGameRecords, damaged);
  eng::log::Capture log;
  EXPECT_TRUE(LoadRecords(prefs).empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].level, eng::log::Level::Error);
  EXPECT_EQ(prefs.GetText(prefkey::kGameRecords), damaged);  // reading changes nothing

  const Record next = Endless(12, Ending::kGivenUp);
  // Keeping meets the damaged list first, which logs the second line, then saves its text under
  // kGameRecordsDamaged and starts a new list with this record alone.
  ASSERT_TRUE(KeepRecord(prefs, next));
  EXPECT_EQ(prefs.GetText(prefkey::kGameRecordsDamaged), damaged);
  EXPECT_EQ(LoadRecords(prefs), std::vector<Record>{next});
  EXPECT_EQ(log.lines().size(), 2u);  // the keep's own line; the new list reads clean
}

}  // namespace
}  // namespace zorvat::records
