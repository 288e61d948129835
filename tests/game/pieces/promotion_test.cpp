/*
 * Checks how kills turn a soldier into a promoted piece and then raise that piece's level, with
 * the labels, trail colour, effect and sound that go with it. Tests usually preset killNumer just
 * below a threshold, then cross it with a real drag or by calling the kill report directly.
 * Promotion replaces the soldier's whole object, so a pointer taken before it must not be followed
 * afterwards; the tests look the newcomer up by its hole instead. Mode 3 is loaded throughout, and
 * larger boards are padded with filler soldiers to keep refills out of the results.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/ui.h"
#include "pieces_fixture.h"

namespace zorvat::piecetest {
namespace {

using rules::Cell;
using rules::kJu;
using rules::kMa;
using rules::kPao;
using rules::kZu;

// Soldiers on the left and top arms keep the endless board above the refill
// threshold, away from the holes the tests play on.
std::vector<Put> Filler() {
  std::vector<Put> out;
  for (Cell c : {Cell{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 4}, {2, 5}, {2, 6}, {4, 5}, {4, 6}, {3, 6}})
    out.push_back({kZu, c});
  return out;
}

// The test's own pieces stay ahead of the filler, so front() on Lay's result is the piece under
// test.
std::vector<Put> With(std::vector<Put> pieces) {
  auto f = Filler();
  pieces.insert(pieces.end(), f.begin(), f.end());
  return pieces;
}

// A missing object or label gives a marker text instead of a null access, so a comparison with
// real text fails readably.
std::string PanelText(const Qizi* q, const char* label) {
  eng::GameObject* o = q->gameObject()->Find(std::string("Canvas/Panel_info/") + label);
  auto* l = o ? o->GetComponent<eng::Label>() : nullptr;
  return l ? l->text : "<missing>";
}

// A piece without the effect child counts as having the effect off.
bool EffectOn(const Qizi* q) {
  eng::GameObject* fx = q->gameObject()->Find("levelSpecialEffect");
  return fx && fx->activeSelf();
}

class Promotion : public PiecesTest {};

TEST_F(Promotion, ThirdKillOfASoldierPromotesItInItsLandingHole) {
  Load(3);
  Qizi* zu = Lay(With({{kZu, {3, 1}}, {kZu, {3, 2}}})).front();
  zu->killNumer = 2;
  // Kept only to compare addresses; the object may be destroyed by the time of the comparison.
  eng::GameObject* old = zu->gameObject();
  Mark();
  Drag({3, 1}, {3, 3});
  const Qizi* now = At({3, 3});
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now->gameObject(), old);
  // The new kind is drawn at random, so the test can only rule out a soldier.
  EXPECT_NE(now->type, kZu);
  EXPECT_EQ(now->indexX, 3);
  EXPECT_EQ(now->indexY, 3);
  EXPECT_EQ(now->level, 1);
  EXPECT_EQ(now->killNumer, 0);
  EXPECT_EQ(now->gameObject()->position(), World({3, 3}));
  EXPECT_EQ(now->gameObject()->parent(), gc->gameObject());
  EXPECT_EQ(Played(sounds::Bianshen()), 1);
  EXPECT_EQ(CountChildren("FireCircle"), 1);
  EXPECT_EQ(gc->score, 1);  // the soldier's kill: victim only
  // Two pieces plus ten fillers make 12; the capture removes one and the promotion swaps one for
  // one, leaving 11.
  EXPECT_EQ(gc->GetLeftQiziNumber(), 11);
  // The soldier itself is gone once the frame is over.
  int soldiersOnTheHole = 0;
  // Walks the controller's children instead of the board grid, because a soldier left behind under
  // the newcomer would not show up in the grid.
  for (const auto& c : gc->gameObject()->children())
    if (auto* q = c->GetComponent<Qizi>(); q && q->indexX == 3 && q->indexY == 3) ++soldiersOnTheHole;
  EXPECT_EQ(soldiersOnTheHole, 1);
}

TEST_F(Promotion, FirstAndSecondKillsOnlyCount) {
  Load(3);
  Qizi* zu = Lay(With({{kZu, {3, 0}}, {kZu, {3, 1}}, {kZu, {3, 3}}})).front();
  Drag({3, 0}, {3, 2});
  EXPECT_EQ(At({3, 2}), zu);
  EXPECT_EQ(zu->killNumer, 1);
  EXPECT_EQ(PanelText(zu, "Text_KillNumber"), "杀敌数：1");
  Drag({3, 2}, {3, 4});
  EXPECT_EQ(At({3, 4}), zu);
  EXPECT_EQ(zu->type, kZu);
  EXPECT_EQ(zu->killNumer, 2);
  EXPECT_EQ(PanelText(zu, "Text_Level"), "等级：1");
}

TEST_F(Promotion, PromotedPieceStartsOverAndScoresItsOwnLevel) {
  Load(3);
  Qizi* zu = Lay(With({{kZu, {3, 1}}, {kZu, {3, 2}}, {kZu, {4, 3}}})).front();
  zu->killNumer = 2;
  Drag({3, 1}, {3, 3});
  Qizi* p = At({3, 3});
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->type, kZu);
  // Every promoted kind can take (4, 3) -> (5, 3) in this layout.
  CloseCongratulations();
  // Pressing and releasing on the piece's own hole shows the markers without making a move.
  app.PressWorld(World({3, 3}));
  const auto holes = MarkerHoles(*p);
  app.ReleaseWorld(World({3, 3}));
  ASSERT_NE(std::find(holes.begin(), holes.end(), Cell{5, 3}), holes.end()) << p->type;
  const int before = gc->score;
  Drag({3, 3}, {5, 3});
  EXPECT_EQ(At({5, 3}), p);
  EXPECT_EQ(p->killNumer, 1);
  EXPECT_EQ(p->level, 1);
  // The soldier's value 1 plus level 1. The promoting kill was scored earlier and is already part
  // of before.
  EXPECT_EQ(gc->score - before, 2);
  EXPECT_EQ(PanelText(p, "Text_KillNumber"), "杀敌数：1");
}

// The tenth kill is still scored at level 1; the eleventh at level 2.
TEST_F(Promotion, TenthKillRaisesTheLevelForTheNextOne) {
  Load(3);
  Qizi* ju = Lay(With({{kJu, {3, 0}}, {kZu, {3, 2}}, {kZu, {4, 3}}})).front();
  // The first drag makes the tenth kill, scored 1 + 1 = 2 before the level rises; the second
  // scores 1 + 2 = 3.
  ju->killNumer = 9;
  Mark();
  Drag({3, 0}, {3, 3});
  EXPECT_EQ(gc->score, 2);
  EXPECT_EQ(ju->level, 2);
  EXPECT_TRUE(EffectOn(ju));
  EXPECT_EQ(ju->myTrail->startColor, (eng::Color{0, 0, 1, 1}));
  EXPECT_EQ(Played(sounds::Bianshen()), 1);
  Drag({3, 3}, {5, 3});
  EXPECT_EQ(gc->score, 2 + 3);
  EXPECT_EQ(ju->killNumer, 11);
  // The record is not cleared between the drags, so the eleventh kill played the sound again
  // although the level stayed at 2.
  EXPECT_EQ(Played(sounds::Bianshen()), 2);
}

// The level rule over the kill count, applied by the kill report itself.
TEST_F(Promotion, LevelsColoursEffectAndSoundByKillCount) {
  // A colour that no level assigns, so any write to the trail shows.
  const eng::Color unchanged{0.25f, 0.5f, 0.75f, 1};
  const eng::Color blue{0, 0, 1, 1}, green{0, 1, 0, 1}, yellow{1, 235 / 255.0f, 4 / 255.0f, 1}, red{1, 0, 0, 1};
  // The sound is expected on each report from level 2 up, the effect only for counts at level 2.
  // Rows from 20 up expect no effect because their fresh piece skips the counts that would switch
  // it on.
  struct Case {
    int killsAfter, level;
    eng::Color colour;
    bool effect, sound;
  } cases[] = {
      {1, 1, unchanged, false, false},  {9, 1, unchanged, false, false}, {10, 2, blue, true, true},
      {11, 2, blue, true, true},        {19, 2, blue, true, true},       {20, 3, green, false, true},
      {29, 3, green, false, true},      {30, 4, yellow, false, true},    {39, 4, yellow, false, true},
      {40, 5, red, false, true},        {41, 5, red, false, true},       {77, 5, red, false, true},
  };
  Load(3);
  for (int kind : {kJu, kMa, kPao})
    for (const Case& c : cases) {
      // A new piece for each row keeps the level and effect of the previous row from leaking in.
      Qizi* q = Lay({{kind, {3, 3}}}).front();
      ASSERT_TRUE(q->myTrail) << kind;
      q->myTrail->startColor = unchanged;
      // The report adds the kill itself, so the preset is one lower: 9 for the row that checks 10.
      q->killNumer = c.killsAfter - 1;
      Mark();
      q->RefreshKillNumberAndLevel();
      const std::string at = "kind " + std::to_string(kind) + " kill " + std::to_string(c.killsAfter);
      EXPECT_EQ(q->killNumer, c.killsAfter) << at;
      EXPECT_EQ(q->level, c.level) << at;
      EXPECT_EQ(q->myTrail->startColor, c.colour) << at;
      EXPECT_EQ(EffectOn(q), c.effect) << at;
      EXPECT_EQ(Played(sounds::Bianshen()), c.sound ? 1 : 0) << at;
      EXPECT_EQ(PanelText(q, "Text_Level"), "等级：" + std::to_string(c.level)) << at;
      EXPECT_EQ(PanelText(q, "Text_KillNumber"), "杀敌数：" + std::to_string(c.killsAfter)) << at;
    }
}

TEST_F(Promotion, EffectOnceOnStaysOnAndLevelsNeverDrop) {
  Load(3);
  Qizi* q = Lay({{kPao, {3, 3}}}).front();
  q->killNumer = 9;
  int lastLevel = 1;
  // k is the kill count after the call. The same piece goes from 10 to 45 kills, crossing the
  // thresholds at 20, 30 and 40.
  for (int k = 10; k <= 45; ++k) {
    q->RefreshKillNumberAndLevel();
    EXPECT_TRUE(EffectOn(q)) << k;
    EXPECT_GE(q->level, lastLevel) << k;
    lastLevel = q->level;
  }
  EXPECT_EQ(q->level, 5);
}

TEST_F(Promotion, AllThreeKindsAboutEquallyOften) {
  Load(3);
  // Seeded after the scene is loaded, so draws made during loading cannot shift the sequence
  // counted below.
  eng::SeedRandom(424242);
  std::map<int, int> kinds;
  constexpr int kRuns = 600;
  for (int i = 0; i < kRuns; ++i) {
    Qizi* zu = Lay({{kZu, {2, 2}}}).front();
    // The soldier is destroyed by the step: only a handle may look at it after.
    eng::ObjectHandle soldier(zu->gameObject());
    // Promotes directly, with no capture or kill count involved.
    zu->Dianjiang();
    app.Step();
    ASSERT_EQ(soldier.get(), nullptr);
    const Qizi* p = At({2, 2});
    ASSERT_NE(p, nullptr);
    ++kinds[p->type];
  }
  // Must come before the lookups below, since indexing the map would insert a missing kind with a
  // count of zero.
  ASSERT_EQ(kinds.size(), 3u);
  for (int kind : {kJu, kMa, kPao}) {
    // 200 expected, sd about 11.5: five sd either side.
    EXPECT_GT(kinds[kind], 142) << kind;
    EXPECT_LT(kinds[kind], 258) << kind;
  }
}

// The kill report concerns the replaced soldier; nothing reaches the newcomer.
TEST_F(Promotion, NewcomerKeepsTemplateLabels) {
  Load(3);
  Qizi* zu = Lay(With({{kZu, {3, 1}}, {kZu, {3, 2}}})).front();
  zu->killNumer = 2;
  Drag({3, 1}, {3, 3});
  Qizi* p = At({3, 3});
  ASSERT_NE(p, nullptr);
  // The kind is random, so the reference is built from the template of whichever kind came up. It
  // takes no part in the game, and its labels keep the template's text.
  auto fresh = std::make_shared<eng::GameObject>("probe");
  TemplateOf(p->type)(*fresh);
  auto label = [](eng::GameObject* root, const char* name) {
    eng::GameObject* o = root->Find(std::string("Canvas/Panel_info/") + name);
    auto* l = o ? o->GetComponent<eng::Label>() : nullptr;
    return l ? l->text : "<missing>";
  };
  EXPECT_EQ(PanelText(p, "Text_KillNumber"), label(fresh.get(), "Text_KillNumber"));
  EXPECT_EQ(PanelText(p, "Text_Level"), label(fresh.get(), "Text_Level"));
  EXPECT_FALSE(EffectOn(p));
}

}  // namespace
}  // namespace zorvat::piecetest
