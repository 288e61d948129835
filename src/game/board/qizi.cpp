#include "game/board/qizi.h"

#include <algorithm>
#include <cmath>

#include "engine/modal.h"
#include "engine/ui.h"
#include "game/board/game_controller.h"
#include "settings/sound_manager.h"

namespace zorvat {
namespace {

constexpr float kMatchWindow = 0.5f;
constexpr float kMaxTrailStep = 0.066f;
constexpr float kFireCircleLife = 1.2f;
constexpr int kHeldOrder = 2;
constexpr int kRestingOrder = 1;

eng::Vec3 HolePosition(int x, int y) { return {float(x - 3), float(y - 3), 0}; }

rules::Cell MarkerHole(const eng::GameObject* marker) {
  const eng::Vec3 p = marker->position();
  return {static_cast<int>(std::trunc(p.x)) + 3, static_cast<int>(std::trunc(p.y)) + 3};
}

const char* KindTitle(int type) {
  switch (type) {
    case 1: return "兵种：车";
    case 2: return "兵种：马";
    case 3: return "兵种：炮";
    default: return "兵种：卒";
  }
}

}  // namespace

void Qizi::Awake() { InitPropertiesPanel(); }

void Qizi::SetIndexs(int x, int y) {
  indexX = x;
  indexY = y;
}

void Qizi::InitPropertiesPanel() {
  if (eng::GameObject* o = gameObject()->Find("Canvas/Panel_info/Text_Title"))
    if (auto* l = o->GetComponent<eng::Label>()) l->text = KindTitle(type);
}

void Qizi::ShowPropertiesPanel() {
  if (eng::GameObject* c = gameObject()->Find("Canvas")) c->SetActive(true);
}

void Qizi::HidePropertiesPanel() {
  if (eng::GameObject* c = gameObject()->Find("Canvas")) c->SetActive(false);
}

void Qizi::OnPointerDown() {
  if (AvoidEventWhenUICover()) return;
  GameController* gc = GameController::Get();
  if (!gc) return;

  isClick = true;
  if (auto* sr = gameObject()->GetComponent<eng::SpriteRenderer>()) sr->sortingOrder = kHeldOrder;
  currentSelecte =
      eng::Engine::Get().Instantiate(selectedPrefab, gc->gameObject(), HolePosition(indexX, indexY), "Selected");

  switch (type) {
    case 0: AnalyzeTargetSelectedForZu(); break;
    case 1: AnalyzeTargetSelectedForJu(); break;
    case 2:
      // The horse is offered its own moves first, then the soldier's jumps.
      AnalyzeTargetSelectedForMa();
      AnalyzeTargetSelectedForZu();
      break;
    case 3: AnalyzeTargetSelectedForPao(); break;
    default: break;
  }

  if (gc->mode == 3) ShowPropertiesPanel();
  gc->InitTucao(type);
}

eng::Vec3 PointerOnBoardPlane() {
  eng::Engine& e = eng::Engine::Get();
  const eng::Vec2 p = e.pointerPosition();
  eng::Vec3 world = e.camera().ScreenToWorld({p.x, p.y, 0});
  world.z -= e.camera().position.z;
  return world;
}

void Qizi::Update() {
  if (isClick) gameObject()->SetPosition(PointerOnBoardPlane());
}

void Qizi::OnPointerUp() {
  if (!isClick) return;
  // The move judges the piece where the pointer let it go, also when the
  // release comes before any frame saw the last pointer position.
  Update();
  isClick = false;
  if (auto* sr = gameObject()->GetComponent<eng::SpriteRenderer>()) sr->sortingOrder = kRestingOrder;

  moveAction();

  eng::Engine& e = eng::Engine::Get();
  if (eng::GameObject* own = currentSelecte.get()) e.Destroy(own);
  currentSelecte.reset();
  for (eng::ObjectHandle& m : selectedList)
    if (eng::GameObject* o = m.get()) e.Destroy(o);
  selectedList.clear();

  GameController* gc = GameController::Get();
  if (gc && gc->mode == 3) HidePropertiesPanel();
}

void Qizi::LateUpdate() {
  eng::Trail* trail = myTrail.get();
  if (!trail) return;
  eng::Engine& e = eng::Engine::Get();
  t = std::clamp(e.deltaTime(), 0.0f, kMaxTrailStep);
  if (!(t > 0)) return;
  const float now = e.time();
  while (tempT < t) {
    tempT += animationIncrement;
    if (trail->duration > 0)
      trail->AddSample(now - t + tempT);
    else
      trail->Clear();
  }
  // The remainder keeps the samples evenly spaced across frames.
  tempT -= t;
  if (trail->duration > 0) trail->UpdateTrail(now, t);
}

bool Qizi::AvoidEventWhenUICover() const {
  eng::Engine& e = eng::Engine::Get();
  if (e.IsPointerOverWidget() || eng::AnyModalOpen(e)) return true;
  return IsPointerOverGameObject(e.pointerPosition());
}

bool Qizi::IsPointerOverGameObject(eng::Vec2 screenPosition) const {
  return !eng::Engine::Get().RaycastAll(screenPosition).empty();
}

bool Qizi::InRange4Luozi(int x, int y) const {
  GameController* gc = GameController::Get();
  return gc ? !gc->IsOutOfRange4Luozi(x, y) : rules::IsHole(x, y);
}

void Qizi::CreateTargetSelected(int x, int y) {
  GameController* gc = GameController::Get();
  if (!gc) return;
  selectedList.push_back(
      eng::Engine::Get().Instantiate(selected2Prefab, gc->gameObject(), HolePosition(x, y), "Selected2"));
}

void Qizi::moveAction() {
  switch (type) {
    case 0: moveZuAction(); break;
    case 1: moveJuAction(); break;
    case 2: moveMaAction(); break;
    case 3: movePaoAction(); break;
    default: break;
  }
}

void Qizi::PlayFireCircleSpecialEffect() {
  GameController* gc = GameController::Get();
  if (!gc || !gc->fireCirclePrefab) return;
  eng::Engine& e = eng::Engine::Get();
  const eng::Vec3 at = gameObject()->position();
  // Owned by the controller, not the piece: it outlives a piece captured at once.
  eng::GameObject* fx = e.Instantiate(gc->fireCirclePrefab, gc->gameObject(), at, "FireCircle");
  e.Destroy(fx, kFireCircleLife);
}

void Qizi::AnalyzeTargetSelectedForZu() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  constexpr rules::Cell kDirs[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  for (rules::Cell d : kDirs) {
    const int lx = indexX + 2 * d.x, ly = indexY + 2 * d.y;
    if (InRange4Luozi(lx, ly) && gc->At(indexX + d.x, indexY + d.y) && !gc->At(lx, ly))
      CreateTargetSelected(lx, ly);
  }
}

void Qizi::moveZuAction() {
  eng::GameObject* marker = MatchingMarker();
  if (!marker) {
    ReturnToOwnHole();
    return;
  }
  const rules::Cell to = MarkerHole(marker);
  rules::Cell victim;
  if (to.x == indexX)
    victim = {to.x, (indexY + to.y) / 2};
  else if (to.y == indexY)
    victim = {(indexX + to.x) / 2, to.y};
  else {
    ReturnToOwnHole();
    return;
  }
  CaptureOnto(marker, victim, /*addLevel=*/false);
}

void Qizi::AddScoreOnBeEated() {
  if (GameController* gc = GameController::Get()) gc->AddScore(type == 0 ? 1 : 3);
}

void Qizi::KillEnemy() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  if (gc->mode == 3) {
    RefreshKillNumberAndLevel();
    gc->SupplyQizis();
  }
  AchivementProcess();
}

eng::GameObject* Qizi::MatchingMarker() const {
  const eng::Vec3 p = gameObject()->position();
  for (const eng::ObjectHandle& h : selectedList) {
    eng::GameObject* m = h.get();
    if (!m) continue;
    const eng::Vec3 q = m->position();
    if (std::fabs(q.x - p.x) < kMatchWindow && std::fabs(q.y - p.y) < kMatchWindow) return m;
  }
  return nullptr;
}

void Qizi::CaptureOnto(eng::GameObject* marker, rules::Cell victim, bool addLevel) {
  GameController* gc = GameController::Get();
  Qizi* prey = gc ? gc->At(victim.x, victim.y) : nullptr;
  // No piece to kill means no move: a landing is only ever earned by a kill.
  if (!marker || !prey || prey == this) {
    ReturnToOwnHole();
    return;
  }
  const rules::Cell to = MarkerHole(marker);
  if (!InRange4Luozi(to.x, to.y)) {
    ReturnToOwnHole();
    return;
  }

  prey->AddScoreOnBeEated();
  eng::Engine::Get().Destroy(prey->gameObject());
  gc->qiziLists[victim.x][victim.y].reset();

  gc->qiziLists[indexX][indexY].reset();
  gc->qiziLists[to.x][to.y] = gameObject();
  SetIndexs(to.x, to.y);
  const eng::Vec3 m = marker->position();
  gameObject()->SetPosition({m.x, m.y, 0});

  if (addLevel) gc->AddScore(level);
  sound::Luozi();
  KillEnemy();
}

void Qizi::ReturnToOwnHole() {
  sound::Huizi();
  gameObject()->SetPosition(HolePosition(indexX, indexY));
}

rules::Board Qizi::KindBoard() const {
  rules::Board b = rules::EmptyBoard();
  GameController* gc = GameController::Get();
  if (!gc) return b;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (const Qizi* q = gc->At(x, y)) b[x][y] = q->type;
  return b;
}

}  // namespace zorvat
