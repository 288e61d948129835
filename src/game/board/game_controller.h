#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/board/game_record.h"
#include "game/board/modes.h"

namespace zorvat {

class Qizi;
class HintControl;
class KeyboardPlay;

// Runs one game scene: the 7 x 7 board, set-up per mode, score and the
// mode's stored best score, the endless refill and the token slots.
class GameController : public eng::Component {
 public:
  static eng::Handle<GameController> Instance;
  static GameController* Get() { return Instance.get(); }

  // The board, [x][y]; an empty handle is an empty cell.
  std::array<std::array<eng::ObjectHandle, 7>, 7> qiziLists{};
  std::array<eng::ObjectHandle, 3> dianjianglingLists{};

  eng::Template qiziPrefab;
  eng::Template xiangqizi1Prefab, xiangqizi2Prefab, xiangqizi3Prefab;
  eng::Template dianjianglingPrefab;
  eng::Template fireCirclePrefab;

  eng::Handle<eng::Label> scoreText;  // optional
  eng::Handle<eng::Label> bestScoreText;
  eng::Handle<eng::Label> tucaoText;
  eng::Handle<eng::Button> zorvatButton;
  eng::Handle<eng::Button> restetButton;
  eng::Handle<eng::Button> exitButton;
  eng::Handle<eng::Button> backButton;
  eng::Handle<eng::Button> recordRankingListButton;
  eng::ObjectHandle canvas;
  eng::ObjectHandle adController;
  eng::Handle<eng::Button> undoButton;      // normal and chess modes
  eng::Handle<eng::Button> continueButton;  // shown while a kept game is offered
  eng::Handle<HintControl> hint;
  const eng::Template& PrefabFor(int kind) const;
  eng::Handle<KeyboardPlay> keyboard;
  // While the keyboard holds a piece or token, the pointer takes none.
  bool KeyboardHolds() const;

  int score = 0;
  int mode = 0;
  std::string scorePrefix = "积分：";
  std::string bestScorePrefix = "最高分：";

  // The promoted kinds' lines are in their rows (kinds.h); a soldier shows
  // one of its mode's lines.
  std::vector<std::string> tucaoMode3;
  std::vector<std::string> tucaoMode2;
  std::vector<std::string> tucaoMode1;

  GameController();

  void Awake() override;
  void Start() override;

  void Reset();
  void ResetCore();
  void GoBack();
  void Exit();
  void InitQizis();
  void ClearQizis();
  bool IsOutOfRange4InitQizis(int x, int y) const;
  bool IsOutOfRange4Luozi(int x, int y) const;
  void AddScore(int scoreToAdd);
  void SupplyQizis();
  int GetLeftQiziNumber() const;
  Qizi* GetLeftQizi() const;
  void ClearDianjiangling();
  void InitDianjianglings(int number);
  void InitTucao(int type);
  void ShowCongratuatePanel(const std::string& congratuateValue);
  void ClickRecordRankingListButton();

  // The game as a value, and back: pieces with levels and kill counts,
  // score, tokens and the commentary line. The best score is not touched.
  GameRecord Record() const;
  void Restore(const GameRecord& r);
  // Around every change a player makes to the board: a kill, a token spent.
  void BeforeMove();
  void AfterMove();
  // A piece is taken: the commentary line it replaces is what undo restores.
  void NotePieceTaken();
  // Writes the game as it stands to the store, for the next run.
  void KeepGame();
  // 悔棋: back to the board before the last move; normal and chess modes.
  void Undo();
  bool CanUndo() const { return !history_.empty(); }
  // 继续上局: the kept unfinished game of this mode, offered until the
  // first move of the new one.
  void ContinueKeptGame();
  bool KeptGameOffered() const { return offered_.has_value(); }

  // 重新开始 and 退出游戏: while a game is in progress (a move made, a move
  // still possible) the confirmation panel asks first.
  eng::ObjectHandle confirmPanel;
  eng::Handle<eng::Label> confirmTitle;
  eng::Handle<eng::Label> confirmText;
  void AskRestart();
  void AskExit();
  void Confirm();
  void CancelConfirm();
  bool InProgress() const;
  // With no move left on a board of two pieces or more, the commentary line
  // says so and what the player can do.
  void SayWhenStuck();
  bool CongratulationShown() const;

  int bestScoreValue() const { return bestScore; }
  // The piece in cell (x, y), or null (also off the grid).
  Qizi* At(int x, int y) const;
  // The row of this scene's mode; null for a number no mode has.
  const ModeRow* Row() const { return FindMode(mode); }

 private:
  void ShowBestScore();
  void OfferKeptGame();
  void RefreshControls();
  bool AtOpening(const GameRecord& r) const;
  enum class Pending { kNone, kRestart, kExit };
  void Ask(Pending what);
  Pending pending_ = Pending::kNone;
  bool played_ = false;
  int bestScore = 0;
  std::vector<GameRecord> history_;
  std::optional<GameRecord> offered_;
  std::vector<GameRecord> offeredPast_;  // the offered game's way back
  std::string lineBeforeTake_;
};

}  // namespace zorvat
