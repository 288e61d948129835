#pragma once
#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace zorvat {

// The achievement screen. Its object's direct children are the twelve
// entries, each named after its stored key, with an image and a "GetImage"
// earned mark.
class AchievementMap : public eng::Component {
 public:
  eng::Handle<eng::Label> tucaoText;
  eng::Handle<eng::Button> backButton;
  // The scene's own look for an entry not yet earned, applied after its
  // mark is hidden and its image dimmed.
  std::function<void(eng::GameObject& entry)> styleUnearned;

  void Awake() override;
  void Start() override;

  void GoBack();
  void RefreshAchievementExplain(const std::string& explain);

 private:
  void InitAchievements();
};

}  // namespace zorvat
