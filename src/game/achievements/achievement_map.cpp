/*
 * Gives entries not yet earned their dimmed look once, when the screen starts. Earned entries are
 * left untouched and nothing here restores the look, so the scene must supply its entries in the
 * earned state.
 */
#include "game/achievements/achievement_map.h"
#include "contract/scene_names.h"
#include "contract/child_paths.h"

namespace zorvat {

void AchievementMap::Awake() {
  if (backButton) backButton->AddListener([this] { GoBack(); });
}

void AchievementMap::Start() { InitAchievements(); }

void AchievementMap::GoBack() { eng::Engine::Get().LoadScene(scene::kMainPage); }

void AchievementMap::RefreshAchievementExplain(const std::string& explain) {
  if (tucaoText) tucaoText->text = explain;
}

void AchievementMap::InitAchievements() {
  auto& prefs = eng::Engine::Get().prefs();
  for (const auto& entry : gameObject()->children()) {
    // Only a stored 1 counts as earned, the value GameController::Award writes.
    if (prefs.GetInt(entry->name) == 1) continue;
    if (eng::GameObject* mark = entry->Find(child::kEarnedMark)) mark->SetActive(false);
    if (auto* image = entry->GetComponent<eng::UiImage>()) image->color.a = 0.5f;
    if (styleUnearned) styleUnearned(*entry);
  }
}

}  // namespace zorvat
