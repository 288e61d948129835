/*
 * Opens recorded games for watching and drives their playback. The replay functions check a game,
 * leave it with GameController as the next start, then ask for its scene. In that scene
 * ReplayControl keeps only the playing flag and the wait; the position belongs to the controller,
 * and Refresh reads it back after each step to set the counter, caption and buttons.
 */
#include "game/board/replay_control.h"

#include "contract/scene_names.h"
#include "engine/log.h"
#include "game/board/game_controller.h"
#include "game/records/replay.h"
#include "game/records/share_code.h"
#include "settings/sound_manager.h"

namespace zorvat {

namespace replay {

namespace {

std::optional<std::string> Prepare(const records::Game& g, const char** scene) {
  const records::StepByStep steps = records::ReplaySteps(g);
  if (!steps.ok()) return steps.error;
  *scene = scene::ForMode(static_cast<int>(g.mode));
  if (!*scene) return std::string("棋谱的模式不存在");
  GameStart start;
  start.replay = g;
  // Comes after both checks, so a refused game leaves the next start as it was.
  GameController::SetNextStart(std::move(start));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Open(const records::Game& g) {
  const char* scene = nullptr;
  if (std::optional<std::string> why = Prepare(g, &scene)) return why;
  eng::Engine::Get().LoadScene(scene);
  return std::nullopt;
}

std::optional<std::string> PrepareCode(const std::string& code, const char** scene) {
  const records::ParsedCode parsed = records::ParseShareCode(code, records::StandardCheck());
  if (!parsed.game) return parsed.error;
  return Prepare(*parsed.game, scene);
}

std::optional<std::string> OpenCode(const std::string& code) {
  const char* scene = nullptr;
  if (std::optional<std::string> why = PrepareCode(code, &scene)) return why;
  eng::Engine::Get().LoadScene(scene);
  return std::nullopt;
}

void CopyCode(const records::Game& g, std::function<void(const std::string& line)> say) {
  // Both outcomes end here: a game that can't be encoded is answered at once with false, otherwise
  // the clipboard calls it.
  auto answer = [say = std::move(say)](bool ok) {
    if (!ok) eng::log::Error("the 棋谱 code was not copied to the clipboard");
    if (say) say(ok ? kCopiedLine : kCopyFailedLine);
  };
  const std::optional<std::string> code = records::EncodeShareCode(g);
  if (!code) {
    answer(false);
    return;
  }
  eng::Engine::Get().clipboard().Write(*code, std::move(answer));
}

}  // namespace replay

void ReplayControl::Start() { Refresh(); }

void ReplayControl::Update() {
  if (!playing_) return;
  eng::Engine::Get().KeepAwake();
  wait_ -= eng::Engine::Get().deltaTime();
  if (wait_ > 0) return;
  // Set to a full step, not added to what is left, so a long frame plays one step and doesn't rush
  // to catch up.
  wait_ = kStepSeconds;
  GameController* gc = game.get();
  if (!gc || !gc->ReplayForward()) playing_ = false;
  // Stops in the same frame as the last step; otherwise the caption would offer a pause for
  // another 0.8 seconds.
  if (gc && gc->ReplayAt() == gc->ReplayLength()) playing_ = false;
  Refresh();
}

void ReplayControl::Back() {
  // Stepping by hand ends automatic play, so the timer can't move the position again right after.
  playing_ = false;
  if (GameController* gc = game.get()) gc->ReplayBack();
  Refresh();
}

void ReplayControl::Forward() {
  playing_ = false;
  if (GameController* gc = game.get()) gc->ReplayForward();
  Refresh();
}

void ReplayControl::TogglePlay() {
  sound::Click();
  GameController* gc = game.get();
  if (!gc) return;
  if (playing_) {
    playing_ = false;
  } else if (gc->ReplayLength() > 0) {
    // From the end, playing starts again at the opening.
    if (gc->ReplayAt() == gc->ReplayLength())
      while (gc->ReplayBack()) {
      }
    playing_ = true;
    wait_ = 0;  // the first step at once
  }
  Refresh();
}

void ReplayControl::PlayOn() {
  GameController* gc = game.get();
  const records::Game* g = gc ? gc->ReplayGame() : nullptr;
  const char* scene = g ? scene::ForMode(static_cast<int>(g->mode)) : nullptr;
  if (!scene) return;
  sound::Click();
  // PlayOnFromHere is asked only once the scene is known to exist, so no start is left waiting
  // without a scene to use it.
  GameController::SetNextStart(gc->PlayOnFromHere());
  eng::Engine::Get().LoadScene(scene);
}

void ReplayControl::Copy() {
  GameController* gc = game.get();
  const records::Game* g = gc ? gc->ReplayGame() : nullptr;
  if (!g) return;
  sound::Click();
  // Captures the label's handle and not `this`, so a late answer doesn't depend on this component
  // still being there.
  replay::CopyCode(*g, [line = gc->tucaoText](const std::string& said) {
    if (eng::Label* l = line.get()) l->text = said;
  });
}

void ReplayControl::Refresh() {
  const GameController* gc = game.get();
  if (!gc) return;
  // `at` runs from 0, the opening, to `n`, the end; a game without steps disables both buttons.
  const int at = gc->ReplayAt(), n = gc->ReplayLength();
  if (eng::Label* l = counter.get()) l->text = "第 " + std::to_string(at) + " / " + std::to_string(n) + " 步";
  if (eng::Label* l = playCaption.get()) l->text = playing_ ? "暂停" : "播放";
  if (eng::Button* b = backButton.get()) b->interactable = at > 0;
  if (eng::Button* b = forwardButton.get()) b->interactable = at < n;
}

}  // namespace zorvat
