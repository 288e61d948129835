// The held piece's information panel never covers one of its markers.
#include <sstream>

#include "engine/sprite.h"
#include "pieces_fixture.h"

namespace zorvat::piecetest {
namespace {

struct Box {
  float x0, y0, x1, y1;
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.x0 << "," << b.y0 << " .. " << b.x1 << "," << b.y1 << "]";
}

class InfoPanelTest : public PiecesTest {
 protected:
  Box PanelBox(const Qizi& q) const {
    eng::GameObject* c = q.gameObject()->Find("Canvas");
    const auto* canvas = c->GetComponent<eng::Canvas>();
    const eng::Rect r = c->GetComponent<eng::RectTransform>()->rect;
    const eng::Vec3 p = c->position();
    const float hw = r.w / canvas->pixelsPerUnit / 2, hh = r.h / canvas->pixelsPerUnit / 2;
    return {p.x - hw, p.y - hh, p.x + hw, p.y + hh};
  }
  static Box SpriteBox(const eng::GameObject* o) {
    const eng::Vec2 s = o->GetComponent<eng::SpriteRenderer>()->size;
    const eng::Vec3 p = o->position();
    return {p.x - s.x / 2, p.y - s.y / 2, p.x + s.x / 2, p.y + s.y / 2};
  }
  // Every marker the held piece shows, its own-hole ring first.
  static std::vector<Box> MarkerBoxes(const Qizi& q) {
    std::vector<Box> out;
    if (q.currentSelecte) out.push_back(SpriteBox(q.currentSelecte.get()));
    for (const auto& m : q.selectedList)
      if (m) out.push_back(SpriteBox(m.get()));
    return out;
  }
  // Fails with where the panel and the covered marker were.
  void ExpectClear(const Qizi& q, const std::string& where) {
    eng::GameObject* c = q.gameObject()->Find("Canvas");
    ASSERT_TRUE(c && c->activeInHierarchy()) << where;
    const Box panel = PanelBox(q);
    for (const Box& m : MarkerBoxes(q)) EXPECT_FALSE(panel.Overlaps(m)) << where << " panel " << panel << " marker " << m;
    const eng::Camera& cam = app.engine().camera();
    const float halfW = cam.orthoSize * cam.screenSize.x / cam.screenSize.y;
    EXPECT_GE(panel.x0, cam.position.x - halfW) << where;
    EXPECT_LE(panel.x1, cam.position.x + halfW) << where;
  }
};

TEST_F(InfoPanelTest, HeldPanelCoversNoMarkerAnywhereOnTheBoardWhileDragged) {
  Load(3);
  eng::SeedRandom(11);
  constexpr float kPx = 1.0f / 64;  // one screen pixel in world units at the default window
  const eng::Vec2 drags[] = {{0, 40 * kPx}, {0, -40 * kPx}, {40 * kPx, 0}, {-40 * kPx, 0}, {30 * kPx, 30 * kPx}};
  // Boards of every kind: a full board around the centre, then random boards
  // of mixed kinds and crowding.
  for (int board = 0; board < 12; ++board) {
    std::vector<Put> puts;
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) {
        if (!rules::IsHole(x, y)) continue;
        if (board == 0 ? (x == 3 && y == 3) : eng::RandomInt(0, 99) >= 35 + board * 4) continue;
        puts.push_back({board == 0 ? 0 : eng::RandomInt(0, 3), {x, y}});
      }
    auto pieces = Lay(puts);
    for (size_t i = 0; i < pieces.size(); ++i) {
      Qizi* q = pieces[i];
      const rules::Cell at = puts[i].at;
      std::ostringstream where;
      where << "board " << board << " kind " << q->type << " at " << at.x << "," << at.y;
      app.PressWorld(World(at));
      ASSERT_TRUE(q->isClick) << where.str();
      ExpectClear(*q, where.str() + " on press");
      // 40 pixels of drag each way, then half way to each landing.
      std::vector<eng::Vec3> stops;
      for (eng::Vec2 d : drags) stops.push_back({World(at).x + d.x, World(at).y + d.y, 0});
      for (const auto& m : q->selectedList) {
        const eng::Vec3 p = m->position();
        stops.push_back({(World(at).x + p.x) / 2, (World(at).y + p.y) / 2, 0});
      }
      for (const eng::Vec3& s : stops) {
        app.MoveWorld(s);
        std::ostringstream w;
        w << where.str() << " dragged to " << s.x << "," << s.y;
        ExpectClear(*q, w.str());
      }
      app.ReleaseWorld(World(at));  // on its own hole: nothing moves
      app.Step();
      ASSERT_EQ(At(at), q);
    }
  }
}

}  // namespace
}  // namespace zorvat::piecetest
