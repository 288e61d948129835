#pragma once
// Watching a 棋谱 in the game scene: 后退, 前进, 播放/暂停 with its step
// counter, 从此续下 and 复制棋谱码; and the one way every screen opens a
// 棋谱 to watch.
#include <functional>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/records/game_log.h"

namespace zorvat {

class GameController;

namespace replay {

// Checks the game's every step and, when all are legal, makes the next
// game scene show it and loads that scene (at the end of the frame). Else
// nothing changes and the line for the player is returned.
std::optional<std::string> Open(const records::Game& g);
// The same for a share code (pasted, from the command line or a link).
std::optional<std::string> OpenCode(const std::string& code);
// Open without the loading, for the first scene: `scene` is the one to load.
std::optional<std::string> PrepareCode(const std::string& code, const char** scene);
// Copies the game's share code to the clipboard; `say` gets the line to
// show once the clipboard has answered (perhaps after the call returns).
void CopyCode(const records::Game& g, std::function<void(const std::string& line)> say);

inline constexpr const char* kCopiedLine = "已复制棋谱码";
inline constexpr const char* kCopyFailedLine = "复制失败：剪贴板不可用";

}  // namespace replay

class ReplayControl : public eng::Component {
 public:
  static constexpr float kStepSeconds = 0.8f;

  eng::Handle<GameController> game;
  eng::Handle<eng::Label> counter;      // 第 n / N 步
  eng::Handle<eng::Label> playCaption;  // 播放 or 暂停
  eng::Handle<eng::Button> backButton, forwardButton;

  void Start() override;
  void Update() override;

  void Back();
  void Forward();
  void TogglePlay();
  bool playing() const { return playing_; }
  // A new game from the step shown, not counted as the player's.
  void PlayOn();
  void Copy();

 private:
  void Refresh();
  bool playing_ = false;
  float wait_ = 0;
};

}  // namespace zorvat
