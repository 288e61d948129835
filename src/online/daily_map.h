#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/records/daily.h"
#include "online/ranking_rows.h"

namespace zorvat {

// The 每日一局 screen: the date, today's ranked attempt (open, or its
// result), practice, the day's top ten and the player's own place. A result
// the ranking has not taken yet is sent first.
class DailyMap : public eng::Component {
 public:
  eng::Handle<eng::Label> dateText;
  eng::Handle<eng::Label> attemptText;
  eng::Handle<eng::Label> submitText;
  eng::Handle<eng::Label> codeText;  // the share code, when there is no clipboard
  eng::Handle<eng::Button> startButton;     // 开始今日挑战
  eng::Handle<eng::Button> practiceButton;  // 练习
  eng::Handle<eng::Button> copyButton;      // 复制棋谱码
  std::vector<eng::ObjectHandle> numberList;
  eng::ObjectHandle numberMine;
  online::LoadStatus status;

  void Start() override;
  void LateUpdate() override;

  void GoBack();
  // The day's board in the chess scene: ranked while today's attempt is
  // open, practice after.
  void Play();
  void CopyCode();

  records::Date day() const { return day_; }

 private:
  void ShowAttempt();
  void LoadAll();
  void LoadTop();
  void LoadMine();

  records::Date day_;
  bool waitingForLogin_ = false;
  online::LoadingRows loading_;
};

}  // namespace zorvat
