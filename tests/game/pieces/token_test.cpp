/*
 * Drags promotion tokens from their slots onto the board in mode 3 and checks what each release
 * does. A test lays a few pieces and calls DropToken, which presses the token and releases it at
 * the target; the sounds counted by Played are those since Mark. A drop on a soldier uses the
 * token up, and tokens behind it move up so that the slots stay filled from 0; other drops send it
 * back to its slot. The ad object shows once no token is left.
 */
#include <gtest/gtest.h>

#include "engine/ui.h"
#include "pieces_fixture.h"

namespace zorvat::piecetest {
namespace {

using rules::Cell;
using rules::kJu;
using rules::kMa;
using rules::kPao;
using rules::kZu;

class Tokens : public PiecesTest {
 protected:
  void SetUp() override { Load(3); }

  Dianjiangling* Slot(int i) const {
    eng::GameObject* o = gc->dianjianglingLists[i].get();
    return o ? o->GetComponent<Dianjiangling>() : nullptr;
  }
  // Slots are 0.7 apart: x is -3, -2.3 and -1.6. The product is formed in double and narrowed
  // before the -3 is added; positions are compared exactly, so another order of rounding could
  // fail by a last bit.
  static eng::Vec3 SlotWorld(int i) { return {-3 + float(0.7 * i), 4.3f, 0}; }
  bool AdShown() const { return gc->adController && gc->adController->activeInHierarchy(); }

  // Presses the token of slot `slot` and drops it at `to`.
  void DropToken(int slot, eng::Vec3 to) {
    ASSERT_NE(Slot(slot), nullptr) << slot;
    app.DragWorld(Slot(slot)->gameObject()->position(), to);
  }
};

TEST_F(Tokens, GameStartsWithTwoTokensInTheFirstSlots) {
  ASSERT_NE(Slot(0), nullptr);
  ASSERT_NE(Slot(1), nullptr);
  EXPECT_EQ(Slot(2), nullptr);
  EXPECT_EQ(CountTokens(), 2);
  for (int i : {0, 1}) {
    EXPECT_EQ(Slot(i)->index, i);
    EXPECT_EQ(Slot(i)->gameObject()->position(), SlotWorld(i));
  }
  EXPECT_EQ(SlotWorld(1).x, -2.3f);
  EXPECT_EQ(SlotWorld(2).x, -3 + float(0.7 * 2));
  EXPECT_FALSE(AdShown());
}

TEST_F(Tokens, DropOnASoldierPromotesItAndTidiesTheSlots) {
  Lay({{kZu, {3, 1}}, {kZu, {4, 4}}});
  // Kept to show that the same object moves from slot 1 to slot 0, rather than a new one being
  // made.
  Dianjiangling* second = Slot(1);
  const int score = gc->score;
  Mark();
  DropToken(0, World({3, 1}));
  const Qizi* p = At({3, 1});
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->type, kZu);
  EXPECT_EQ(p->level, 1);
  EXPECT_EQ(p->killNumer, 0);
  EXPECT_EQ(KindAt({4, 4}), kZu);
  EXPECT_EQ(Played(sounds::Bianshen()), 1);
  EXPECT_EQ(Played(sounds::Huizi()), 0);
  EXPECT_EQ(CountChildren("FireCircle"), 1);
  EXPECT_EQ(gc->score, score);
  // The second token moved up into slot 0; the used one is gone.
  EXPECT_EQ(Slot(0), second);
  EXPECT_EQ(second->index, 0);
  EXPECT_EQ(second->gameObject()->position(), SlotWorld(0));
  EXPECT_EQ(Slot(1), nullptr);
  EXPECT_EQ(CountTokens(), 1);
  EXPECT_FALSE(AdShown());

  // Slot 0 again, as the second token is there now. With it goes the last token, and only then
  // does the ad appear.
  DropToken(0, World({4, 4}));
  EXPECT_NE(KindAt({4, 4}), kZu);
  EXPECT_EQ(Slot(0), nullptr);
  EXPECT_EQ(CountTokens(), 0);
  EXPECT_TRUE(AdShown());
}

TEST_F(Tokens, UsingTheSecondTokenFirstLeavesTheFirstInPlace) {
  Lay({{kZu, {3, 1}}});
  Dianjiangling* first = Slot(0);
  DropToken(1, World({3, 1}));
  EXPECT_NE(KindAt({3, 1}), kZu);
  EXPECT_EQ(Slot(0), first);
  EXPECT_EQ(first->gameObject()->position(), SlotWorld(0));
  EXPECT_EQ(Slot(1), nullptr);
  EXPECT_FALSE(AdShown());
}

TEST_F(Tokens, RefusedDropsReturnTheTokenAndChangeNothing) {
  // The last two cases fall outside the indexes 0 to 6: with 3 added to the rounded coordinates,
  // (-3.9, 1.2) gives column -1 and (-1.6, 4.3) gives row 7.
  struct Case {
    const char* name;
    eng::Vec3 at;
  } cases[] = {
      {"chariot", World({3, 1})},
      {"horse", World({2, 2})},
      {"cannon", World({4, 4})},
      {"empty hole", World({3, 3})},
      {"cut corner", World({0, 0})},
      {"cut corner near the tokens", World({1, 5})},
      {"outside the grid", {-3.9f, 1.2f, 0}},
      {"among the tokens", SlotWorld(2)},
  };
  Lay({{kJu, {3, 1}}, {kMa, {2, 2}}, {kPao, {4, 4}}, {kZu, {0, 3}}});
  for (int slot : {0, 1})
    for (const Case& c : cases) {
      Dianjiangling* t = Slot(slot);
      Mark();
      DropToken(slot, c.at);
      EXPECT_EQ(Slot(slot), t) << c.name;
      EXPECT_FALSE(t->isClick) << c.name;
      EXPECT_EQ(t->gameObject()->position(), SlotWorld(slot)) << c.name;
      EXPECT_EQ(Played(sounds::Huizi()), 1) << c.name;
      EXPECT_EQ(Played(sounds::Bianshen()), 0) << c.name;
      EXPECT_EQ(KindAt({3, 1}), kJu);
      EXPECT_EQ(KindAt({2, 2}), kMa);
      EXPECT_EQ(KindAt({4, 4}), kPao);
      EXPECT_EQ(KindAt({0, 3}), kZu);
      EXPECT_EQ(CountTokens(), 2);
      EXPECT_FALSE(AdShown());
    }
}

// The hole under a token rounds half to even, so a release right between two
// holes picks the even coordinate.
TEST_F(Tokens, DropHoleRoundsHalfToEven) {
  // The column is the rounded x plus 3. 2.5 goes to 2 and column 5, -0.5 to 0 and column 3;
  // rounding halves away from zero would give columns 6 and 2, the spared soldiers.
  struct Case {
    float x;
    Cell promoted, spared;
  } cases[] = {
      {1.5f, {5, 3}, {4, 3}},
      {2.5f, {5, 3}, {6, 3}},
      {-0.5f, {3, 3}, {2, 3}},
      {-1.5f, {1, 3}, {2, 3}},
  };
  for (const Case& c : cases) {
    Lay({{kZu, c.promoted}, {kZu, c.spared}});
    // The case before used up its token, so each case starts from cleared slots with one new token
    // in slot 0.
    gc->ClearDianjiangling();
    gc->InitDianjianglings(1);
    app.Step();
    DropToken(0, {c.x, 0, 0});
    EXPECT_NE(KindAt(c.promoted), kZu) << c.x;
    EXPECT_EQ(KindAt(c.spared), kZu) << c.x;
    EXPECT_EQ(Slot(0), nullptr) << c.x;
  }
}

TEST_F(Tokens, TidyingThreeSlots) {
  struct Case {
    int used;
    std::vector<int> fromSlots;  // what slots 0 and 1 hold afterwards, by old slot
  } cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}};
  for (const Case& c : cases) {
    Lay({{kZu, {3, 1}}});
    gc->ClearDianjiangling();
    gc->InitDianjianglings(3);
    app.Step();
    // Taken before the drop, because the comparison is by object. With slot 1 used, slot 0 keeps
    // its token and slot 1 gets the one from slot 2.
    Dianjiangling* before[3] = {Slot(0), Slot(1), Slot(2)};
    DropToken(c.used, World({3, 1}));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(Slot(i), before[c.fromSlots[i]]) << "used " << c.used << " slot " << i;
      ASSERT_NE(Slot(i), nullptr);
      EXPECT_EQ(Slot(i)->index, i);
      EXPECT_EQ(Slot(i)->gameObject()->position(), SlotWorld(i));
    }
    EXPECT_EQ(Slot(2), nullptr);
    EXPECT_FALSE(AdShown());
  }
}

TEST_F(Tokens, RestartBringsBackExactlyTwoAndHidesTheAd) {
  Lay({{kZu, {3, 1}}, {kZu, {4, 4}}});
  DropToken(0, World({3, 1}));
  DropToken(0, World({4, 4}));
  ASSERT_TRUE(AdShown());
  // The first round starts with no tokens, the next two with two, so a restart that added tokens
  // without clearing the old ones would show up as too many or as a filled slot 2.
  for (int round = 0; round < 3; ++round) {
    gc->Reset();
    app.Step();
    EXPECT_EQ(CountTokens(), 2) << round;
    ASSERT_NE(Slot(0), nullptr);
    ASSERT_NE(Slot(1), nullptr);
    EXPECT_EQ(Slot(2), nullptr);
    EXPECT_FALSE(AdShown());
  }
}

TEST_F(Tokens, PressShowsTheTokenHintEvenUnderAWidget) {
  gc->tucaoText->text = "";
  // A widget lying over the token does not stop the press (it would stop a piece).
  eng::GameObject* canvas = gc->canvas.get();
  ASSERT_NE(canvas, nullptr);
  eng::GameObject* cover = canvas->CreateChild("Cover");
  const eng::Vec2 s = app.engine().camera().WorldToScreen(SlotWorld(0));
  cover->AddComponent<eng::RectTransform>()->rect = {s.x - 20, s.y - 20, 40, 40};
  cover->AddComponent<eng::UiImage>()->color = {1, 1, 1, 0.01f};
  app.Step();
  // Proves that the cover is really hit at the token's point; without this the press below would
  // show nothing about widgets.
  ASSERT_FALSE(app.engine().RaycastAll(s).empty());

  app.PressWorld(SlotWorld(0));
  EXPECT_TRUE(Slot(0)->isClick);
  EXPECT_EQ(gc->tucaoText->text, "将左上角的点将令拖到普通棋子上，会随机进阶为车马炮");
  const eng::Vec3 offBoard{-2.25f, 2.125f, 0};  // over the cut corner (1, 5)
  app.MoveWorld(offBoard);
  EXPECT_EQ(Slot(0)->gameObject()->position(), offBoard);
  app.ReleaseWorld(offBoard);
  EXPECT_EQ(Slot(0)->gameObject()->position(), SlotWorld(0));
}

}  // namespace
}  // namespace zorvat::piecetest
