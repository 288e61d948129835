#include "scenes/piece_templates.h"

#include <algorithm>
#include <string>

#include "assets/art.h"
#include "engine/sprite.h"
#include "engine/trail.h"
#include "engine/ui.h"
#include "game/board/kinds.h"
#include "game/board/qizi.h"
#include "game/pieces/dianjiangling.h"
#include "scenes/ui_kit.h"
#include "contract/child_paths.h"

namespace zorvat::scenes {
namespace {

namespace pal = ui::palette;

constexpr float kDiscSize = 0.9f;
constexpr float kDiscRadius = 0.45f;
constexpr int kRestingOrder = 1;
constexpr int kMarkerOrder = -1;
constexpr int kGlowOrder = 0;
constexpr int kTokenOrder = 3;
constexpr int kEffectOrder = 4;

// The info panel is laid out in screen pixels at the default window.
constexpr float kPanelPixelsPerUnit = 64;
// Under a hole high, so it fits between the piece's cell and the markers two
// holes away; the piece places it beside itself while it is held.
constexpr eng::Rect kPanelRect{0, 0, 114, 60};
constexpr float kPanelLift = 1.0f;  // world units above the piece's centre, at rest

void AddInfoPanel(eng::GameObject& piece) {
  eng::GameObject* canvasObj = piece.CreateChild(child::kPieceCanvas);
  canvasObj->localPosition = {0, kPanelLift, 0};
  auto* canvas = canvasObj->AddComponent<eng::Canvas>();
  canvas->worldSpace = true;
  canvas->pixelsPerUnit = kPanelPixelsPerUnit;
  canvas->sortingOrder = 5;
  canvasObj->AddComponent<eng::RectTransform>()->rect = kPanelRect;

  eng::GameObject* info = canvasObj->CreateChild(child::kPanelInfo);
  info->AddComponent<eng::RectTransform>()->rect = kPanelRect;
  auto* bg = info->AddComponent<eng::UiImage>();
  bg->makeImage = [] { return art::Panel(int(kPanelRect.w) * 2, int(kPanelRect.h) * 2, art::PanelStyle::Dark); };
  bg->raycastTarget = false;  // never blocks the board while a piece is held
  bg->color = {1, 1, 1, 0.88f};

  struct Line {
    const char* name;
    eng::Rect rect;
    const char* text;
    float size;
    eng::Color color;
  };
  const Line lines[] = {
      {child::kTextTitle, {5, 2, 104, 21}, PieceKinds()[rules::kZu].title, 19, pal::kGold},
      {child::kTextLevel, {5, 22, 104, 18}, "等级：1", 16, pal::kIvory},
      {child::kTextKillNumber, {5, 40, 104, 18}, "杀敌数：0", 16, pal::kIvory},
  };
  for (const Line& l : lines) {
    eng::GameObject* o = info->CreateChild(l.name);
    o->AddComponent<eng::RectTransform>()->rect = l.rect;
    auto* label = o->AddComponent<eng::Label>();
    label->text = l.text;
    label->fontSize = l.size;
    label->color = l.color;
    label->bold = std::string(l.name) == child::kTextTitle;
    label->wrap = false;
  }
  canvasObj->SetActive(false);
}

void AddLevelGlow(eng::GameObject& piece) {
  eng::GameObject* glow = piece.CreateChild(child::kLevelGlow);
  auto* sr = glow->AddComponent<eng::SpriteRenderer>();
  sr->image = art::LevelGlow();
  sr->size = {1.4f, 1.4f};
  sr->sortingOrder = kGlowOrder;
  glow->SetActive(false);
}

eng::Template MarkerTemplate(eng::ImagePtr (*image)(), int order = kMarkerOrder) {
  return [image, order](eng::GameObject& self) {
    auto* sr = self.AddComponent<eng::SpriteRenderer>();
    sr->image = image();
    sr->size = {1, 1};
    sr->sortingOrder = order;
  };
}

eng::ImagePtr HintMarks() { return art::CornerMarks(false); }
eng::ImagePtr CursorMarks() { return art::CornerMarks(true); }

}  // namespace

eng::Template OwnHoleMarkerTemplate() { return MarkerTemplate(&art::OwnHoleMarker); }
eng::Template LandingMarkerTemplate() { return MarkerTemplate(&art::LandingMarker); }
// Above the resting pieces: the brackets stand round the discs, not under them.
eng::Template HintMarkTemplate() {
  return [](eng::GameObject& self) {
    MarkerTemplate(&HintMarks, kGlowOrder)(self);
    self.AddComponent<MarkArrival>();
  };
}
eng::Template KeyCursorTemplate() { return MarkerTemplate(&CursorMarks, kTokenOrder); }

eng::Template PieceTemplate(int type) {
  return [type](eng::GameObject& self) {
    // A value no kind has looks like a soldier.
    const PieceKind* row = FindKind(type);
    const PieceKind& kind = row ? *row : PieceKinds()[rules::kZu];
    auto* sr = self.AddComponent<eng::SpriteRenderer>();
    sr->image = art::PieceDisc(kind.look.red ? art::DiscRing::Red : art::DiscRing::Ink);
    sr->size = {kDiscSize, kDiscSize};
    sr->sortingOrder = kRestingOrder;
    sr->glyph = kind.glyph;
    sr->glyphSize = 0.52f;
    sr->glyphColor = kind.look.red ? pal::kRed : pal::kInk;
    sr->glyphSerif = true;

    auto* col = self.AddComponent<eng::Collider>();
    col->shape = eng::Collider::Shape::Circle;
    col->radius = kDiscRadius;

    // Every piece carries a trail, switched off where its kind draws none;
    // the others draw theirs in the level colour the promotion rules set.
    auto* trail = self.AddComponent<eng::Trail>();
    trail->width = 0.42f;
    if (!kind.look.trail) {
      trail->duration = 0;
    } else {
      trail->duration = 0.3f;
      trail->startColor = {pal::kGold.r, pal::kGold.g, pal::kGold.b, 0.85f};
      trail->endColor = {pal::kGold.r, pal::kGold.g, pal::kGold.b, 0};
    }

    AddLevelGlow(self);
    AddInfoPanel(self);

    // Added last, so the panel it titles at wake is already there.
    auto* q = self.AddComponent<Qizi>();
    q->type = type;
    q->selectedPrefab = OwnHoleMarkerTemplate();
    q->selected2Prefab = LandingMarkerTemplate();
    q->myTrail = trail;
  };
}

eng::Template TokenTemplate() {
  return [](eng::GameObject& self) {
    auto* sr = self.AddComponent<eng::SpriteRenderer>();
    sr->image = art::TokenTablet();
    sr->size = {0.64f, 0.88f};
    sr->sortingOrder = kTokenOrder;
    sr->glyph = "令";
    sr->glyphSize = 0.44f;
    sr->glyphColor = pal::kGold;
    sr->glyphSerif = true;
    auto* col = self.AddComponent<eng::Collider>();
    col->shape = eng::Collider::Shape::Box;
    col->size = {0.7f, 1.0f};  // a little larger than the tablet: easy to grab on a phone
    self.AddComponent<Dianjiangling>();
  };
}

eng::Template FireCircleTemplate() {
  return [](eng::GameObject& self) {
    auto* sr = self.AddComponent<eng::SpriteRenderer>();
    sr->image = art::FireCircle();
    sr->size = {2, 2};
    sr->sortingOrder = kEffectOrder;
    self.AddComponent<FireCircleBurst>();
  };
}

void FireCircleBurst::Awake() { Apply(); }

void FireCircleBurst::Update() {
  age_ += eng::Engine::Get().deltaTime();
  Apply();
  if (age_ < life) eng::Engine::Get().KeepAwake();
}

void FireCircleBurst::Apply() {
  const float k = life > 0 ? std::clamp(age_ / life, 0.0f, 1.0f) : 1.0f;
  const float ease = 1 - (1 - k) * (1 - k);  // fast out, slow settle
  const float s = startScale + (endScale - startScale) * ease;
  gameObject()->localScale = {s, s, 1};
  if (auto* sr = gameObject()->GetComponent<eng::SpriteRenderer>()) sr->color.a = 1 - k * k;
}

void MarkArrival::Awake() { Apply(); }

void MarkArrival::Update() {
  if (age_ >= life) return;
  age_ += eng::Engine::Get().deltaTime();
  Apply();
  eng::Engine::Get().KeepAwake();
}

void MarkArrival::Apply() {
  const float k = life > 0 ? std::clamp(age_ / life, 0.0f, 1.0f) : 1.0f;
  const float ease = 1 - (1 - k) * (1 - k);
  const float s = startScale + (1 - startScale) * ease;
  gameObject()->localScale = {s, s, 1};
  if (auto* sr = gameObject()->GetComponent<eng::SpriteRenderer>()) sr->color.a = 0.3f + 0.7f * ease;
}

}  // namespace zorvat::scenes
