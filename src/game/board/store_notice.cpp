#include "game/board/store_notice.h"

#include "game/board/game_controller.h"

namespace zorvat {

// Two lines of the commentary panel at most.
const char* StoreTroubleLine(eng::Prefs::Trouble t) {
  switch (t) {
    case eng::Prefs::Trouble::kFull:
      return "启禀主公，磁盘已满，刚才的存档没能写下；腾出空间后下一步补存";
    case eng::Prefs::Trouble::kFailed:
      return "启禀主公，存档写不进去，刚才的改动没能存下；下一步再试";
    case eng::Prefs::Trouble::kNotKept:
      return "启禀主公，存档打不开，本次所得不会存下，详情见日志";
    case eng::Prefs::Trouble::kRecovered:
      return "启禀主公，存档又能写入了，先前没存下的都已补上";
  }
  return "";
}

void ListenToTheStore(eng::Prefs& prefs) {
  prefs.SetOnTrouble([](eng::Prefs::Trouble t) {
    GameController* gc = GameController::Get();
    if (!gc) return;
    // Whatever write caught up, the best it stored shows now.
    if (t == eng::Prefs::Trouble::kRecovered) gc->ShowBestScore();
    eng::Label* line = gc->tucaoText.get();
    if (!line) return;
    line->text = StoreTroubleLine(t);
    if (eng::GameObject* panel = line->gameObject()->parent()) panel->SetActive(true);
  });
}

}  // namespace zorvat
