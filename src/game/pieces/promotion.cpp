#include <string>

#include "engine/random.h"
#include "engine/ui.h"
#include "game/board/game_controller.h"
#include "game/board/kinds.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"
#include "settings/sound_manager.h"
#include "contract/child_paths.h"

namespace zorvat {
namespace {

// Trail start colour of each level from 2 on.
eng::Color LevelColor(int level) {
  switch (level) {
    case 2: return {0, 0, 1, 1};
    case 3: return {0, 1, 0, 1};
    case 4: return {1, 235 / 255.0f, 4 / 255.0f, 1};
    default: return {1, 0, 0, 1};
  }
}

void SetLabel(eng::GameObject* root, std::string_view path, const std::string& text) {
  if (eng::GameObject* o = root->Find(path))
    if (auto* l = o->GetComponent<eng::Label>()) l->text = text;
}

}  // namespace

void Qizi::RefreshKillNumberAndLevel() {
  ++killNumer;
  const PieceKind* kind = FindKind(type);
  if (killNumer == 3 && kind && kind->promotable) Dianjiang();

  // Runs on every kill from the tenth on, so each of them plays the sound.
  if (killNumer >= 10) {
    level = rules::LevelForKills(killNumer);
    if (eng::Trail* trail = myTrail.get()) trail->startColor = LevelColor(level);
    sound::Bianshen();
    if (killNumer < 20)
      if (eng::GameObject* fx = gameObject()->Find(child::kLevelGlow)) fx->SetActive(true);
  }

  SetLabel(gameObject(), child::kPieceLevel, "等级：" + std::to_string(level));
  SetLabel(gameObject(), child::kPieceKillNumber, "杀敌数：" + std::to_string(killNumer));
}

void Qizi::SetProgress(int newLevel, int kills) {
  level = newLevel;
  killNumer = kills;
  if (level >= 2)
    if (eng::Trail* trail = myTrail.get()) trail->startColor = LevelColor(level);
  // The glow lights at the tenth kill and stays.
  if (eng::GameObject* fx = gameObject()->Find(child::kLevelGlow)) fx->SetActive(killNumer >= 10);
  SetLabel(gameObject(), child::kPieceLevel, "等级：" + std::to_string(level));
  SetLabel(gameObject(), child::kPieceKillNumber, "杀敌数：" + std::to_string(killNumer));
}

void Qizi::Dianjiang() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  sound::Bianshen();
  PlayFireCircleSpecialEffect();

  const int r = eng::RandomInt(1, 3);
  const eng::Template& prefab =
      r == 1 ? gc->xiangqizi1Prefab : r == 2 ? gc->xiangqizi2Prefab : gc->xiangqizi3Prefab;
  const eng::Vec3 at = gameObject()->position();
  eng::GameObject* promoted =
      eng::Engine::Get().Instantiate(prefab, gc->gameObject(), {at.x, at.y, 0}, gameObject()->name);
  if (Qizi* q = promoted->GetComponent<Qizi>()) q->SetIndexs(indexX, indexY);

  if (!rules::IsHole(indexX, indexY)) {  // not on the board: nothing to replace in the grid
    eng::Engine::Get().Destroy(gameObject());
    return;
  }
  // The soldier leaves the grid in the same step as the newcomer takes its cell.
  eng::ObjectHandle& cell = gc->qiziLists[indexX][indexY];
  if (eng::GameObject* old = cell.get()) eng::Engine::Get().Destroy(old);
  cell = promoted;
}

}  // namespace zorvat
