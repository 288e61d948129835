/*
 * Flattens the scene tree into draw items in screen pixels, starting from an empty list on each
 * build. One walk collects sprites and trails with their sorting order, a sort puts them in
 * painter's order, and the emit functions project them through the engine's camera. The canvas
 * walk then appends widgets and clip markers, so widgets come out on top of the world.
 */
#include "engine/draw_list.h"

#include <algorithm>
#include <functional>

#include "engine/engine.h"
#include "engine/sprite.h"
#include "engine/trail.h"
#include "engine/ui.h"
#include "engine/ui_walk.h"

namespace eng {

// Floats compare exactly, so the smallest movement counts as a change. A new DrawItem field has to
// be compared here too, or two frames that differ only in it count as equal.
bool DrawItem::operator==(const DrawItem& o) const {
  return kind == o.kind && dest == o.dest && image == o.image && color == o.color && text == o.text &&
         fontSize == o.fontSize && align == o.align && valign == o.valign && wrap == o.wrap &&
         bold == o.bold && serif == o.serif && shadow == o.shadow && points == o.points &&
         widths == o.widths && colors == o.colors;
}

namespace {

Color Mul(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }
Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One thing to draw: either sprite or trail is set and the other is null, so an object with both
// gives two entries.
struct WorldItem {
  int order;
  size_t seq;
  GameObject* obj;
  const SpriteRenderer* sprite;
  const Trail* trail;
};

void EmitTrail(const Engine& e, const Trail& t, DrawList& out) {
  if (!t.Visible()) return;
  const Camera& cam = e.camera();
  float ppu = cam.PixelsPerUnit();
  DrawItem d;
  d.kind = DrawItem::Ribbon;
  auto& s = t.samples();
  float newest = s.back().time;
  for (size_t i = 0; i < s.size(); ++i) {
    // Drop samples that coincide with the previous one; they add nothing.
    if (i > 0 && s[i].position == s[i - 1].position) continue;
    // Age runs from 0 at the newest sample to 1 at `duration` behind it. With duration 0.5, a
    // sample 0.1 s older has age 0.2; at width 1 and 40 pixels per unit its half width is 1 * 40 *
    // 0.5 * 0.8 = 16. A duration of zero gives age 1 throughout.
    float age = t.duration > 0 ? std::clamp((newest - s[i].time) / t.duration, 0.0f, 1.0f) : 1.0f;
    d.points.push_back(cam.WorldToScreen(s[i].position));
    d.widths.push_back(t.width * ppu * 0.5f * (1.0f - age));
    d.colors.push_back(Lerp(t.startColor, t.endColor, age));
  }
  if (d.points.size() >= 2) out.items.push_back(std::move(d));
}

void EmitSprite(const Engine& e, const GameObject& o, const SpriteRenderer& s, DrawList& out) {
  const Camera& cam = e.camera();
  float ppu = cam.PixelsPerUnit();
  Vec3 scale = o.lossyScale();
  Vec2 c = cam.WorldToScreen(o.position());
  float w = s.size.x * scale.x * ppu, h = s.size.y * scale.y * ppu;
  // A sprite without an image is a solid rectangle, left out when fully transparent; its glyph is
  // still handled below.
  if (s.image || s.color.a > 0) {
    DrawItem d;
    d.kind = DrawItem::Quad;
    d.dest = {c.x - w / 2, c.y - h / 2, w, h};
    d.image = s.image;
    d.color = s.color;
    out.items.push_back(std::move(d));
  }
  if (!s.glyph.empty()) {
    DrawItem g;
    g.kind = DrawItem::Text;
    g.dest = {c.x - w / 2, c.y - h / 2, w, h};
    g.text = s.glyph;
    g.fontSize = s.glyphSize * scale.y * ppu;
    // The glyph takes only the sprite's alpha, so it fades along with the sprite but keeps its own
    // colour when the sprite is tinted.
    g.color = Mul(s.glyphColor, {1, 1, 1, s.color.a});
    g.bold = true;
    g.serif = s.glyphSerif;
    out.items.push_back(std::move(g));
  }
}

struct DrawVisitor : detail::UiVisitor {
  DrawList* out;
  const TextMetrics* metrics;
  void Node(GameObject* obj, const detail::Placement& p) override {
    if (auto* img = obj->GetComponent<UiImage>()) {
      Color c = img->color;
      // The two tints multiply: a button both pressed and not interactable ends at 0.82 * 0.6 =
      // 0.492 of its colour, with alpha unchanged.
      if (auto* b = obj->GetComponent<Button>(); b && b->pressed()) c = Mul(c, {0.82f, 0.82f, 0.82f, 1});
      if (auto* b = obj->GetComponent<Button>(); b && !b->interactable) c = Mul(c, {0.6f, 0.6f, 0.6f, 1});
      if (img->picture() || c.a > 0) {
        DrawItem d;
        d.kind = DrawItem::Quad;
        d.dest = p.rect;
        d.image = img->image;
        d.color = c;
        out->items.push_back(std::move(d));
      }
    }
    if (auto* l = obj->GetComponent<Label>(); l && !l->text.empty()) {
      DrawItem d;
      d.kind = DrawItem::Text;
      d.dest = p.rect;
      d.text = BoundedLabelText(l->text);
      d.fontSize = l->fontSize * p.ky;
      if (l->wrap && l->minFontSize > 0) {
        // Measured in screen pixels, as the renderer breaks and draws it.
        FittedText fit = FitWrapped(d.text, d.fontSize, l->minFontSize * p.ky, p.rect.w, p.rect.h, l->bold, *metrics);
        d.text = std::move(fit.text);
        d.fontSize = fit.fontSize;
      }
      d.color = l->color;
      d.align = int(l->align);
      d.valign = int(l->valign);
      d.wrap = l->wrap;
      d.bold = l->bold;
      d.serif = l->serif;
      d.shadow = l->shadow;
      out->items.push_back(std::move(d));
    }
  }
  void PushClip(const Rect& r) override {
    DrawItem d;
    d.kind = DrawItem::ClipPush;
    d.dest = r;
    out->items.push_back(std::move(d));
  }
  void PopClip() override {
    DrawItem d;
    d.kind = DrawItem::ClipPop;
    out->items.push_back(std::move(d));
  }
};

}  // namespace

void BuildDrawList(const Engine& engine, DrawList& out) {
  out.items.clear();
  GameObject* root = engine.sceneRoot();
  if (!root) return;

  std::vector<WorldItem> world;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    if (!o->activeSelf() || o->destroyPending()) return;
    // Returning here also leaves out everything below the canvas object.
    if (o->GetComponent<Canvas>()) return;  // widgets are drawn below
    auto* sr = o->GetComponent<SpriteRenderer>();
    int order = sr ? sr->sortingOrder : 0;
    // The size before the push serves as the sequence number, so `seq` follows tree order.
    if (auto* t = o->GetComponent<Trail>()) world.push_back({order, world.size(), o, nullptr, t});
    if (sr) world.push_back({order, world.size(), o, sr, nullptr});
    for (size_t i = 0; i < o->children().size(); ++i) walk(o->children()[i].get());
  };
  walk(root);
  // Trails sit under every sprite of their layer so a ribbon never covers a piece.
  std::stable_sort(world.begin(), world.end(), [](const WorldItem& a, const WorldItem& b) {
    // With sprite A, then sprite B and its trail, all in layer 1, the result is B's trail, A, B.
    if (a.order != b.order) return a.order < b.order;
    bool at = a.trail != nullptr, bt = b.trail != nullptr;
    if (at != bt) return at;
    return a.seq < b.seq;
  });
  for (auto& w : world) {
    if (w.trail) EmitTrail(engine, *w.trail, out);
    if (w.sprite) EmitSprite(engine, *w.obj, *w.sprite, out);
  }

  DrawVisitor v;
  v.out = &out;
  v.metrics = &engine.textMetrics();
  detail::WalkCanvases(engine, v);
}

}  // namespace eng
