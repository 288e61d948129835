#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/achievements/achievements.h"
#include "game/board/game_record.h"
#include "game/board/game_state.h"
#include "game/board/modes.h"
#include "game/records/game_log.h"
#include "game/records/replay.h"
#include "engine/random.h"

namespace zorvat {

class Qizi;
class HintControl;
class KeyboardPlay;

// The pieces' objects, [x][y]: the view of the controller's position. An
// empty cell is an empty hole. Putting a piece into a cell by hand (a board
// laid out for a test or a tool) puts it into the position too, with its
// kind, level and kill count; the controller's own view code only shows
// what the position already says.
class PieceGrid {
 public:
  class Cell {
   public:
    Cell& operator=(eng::GameObject* o) {
      Put(o);
      return *this;
    }
    Cell& operator=(const eng::ObjectHandle& h) { return *this = h.get(); }
    Cell& operator=(const Cell& c) { return *this = c.get(); }
    // Off the board, in the position too.
    void reset();
    eng::GameObject* get() const { return h_.get(); }
    explicit operator bool() const { return bool(h_); }
    eng::GameObject* operator->() const { return h_.get(); }
    // The view alone.
    void Show(eng::GameObject* o) { h_ = o; }
    void Hide() { h_.reset(); }

   private:
    friend class PieceGrid;
    void Put(eng::GameObject* o);
    eng::ObjectHandle h_;
    GameController* gc_ = nullptr;
    int x_ = 0, y_ = 0;
  };
  explicit PieceGrid(GameController* gc);
  PieceGrid(const PieceGrid&) = delete;
  PieceGrid& operator=(const PieceGrid&) = delete;
  std::array<Cell, 7>& operator[](int x) { return cells_[x]; }
  const std::array<Cell, 7>& operator[](int x) const { return cells_[x]; }
  auto begin() { return cells_.begin(); }
  auto end() { return cells_.end(); }

 private:
  std::array<std::array<Cell, 7>, 7> cells_;
};

// How a game scene's game begins, set before the scene loads.
struct GameStart {
  std::optional<uint64_t> seed;      // null: a seed of its own
  std::vector<records::Step> steps;  // played from the opening at once: a 棋谱 played on
  // False for a game played on from a 棋谱: its moves before the player's
  // were not the player's, so it raises no best, earns no achievement and
  // is not kept as the player's 棋谱.
  bool counted = true;
  bool daily = false;  // 每日一局: 重新开始 keeps the day's board; never kept for 继续上局
  // A 棋谱 to watch step by step instead of a game to play (its seed and
  // steps, not the two above): nothing can be played, nothing is stored.
  std::optional<records::Game> replay{};
};

// Runs one game scene. It owns the game: the current position and the
// positions before it (undo), after it (redo); a move is played by one
// transition of the position (game_state.h), and the pieces, tokens, score
// and commentary line then show what it did. Set-up per mode, the stored
// best score, kept games.
class GameController : public eng::Component {
  board::GameState state_;  // first: `score` below refers into it

 public:
  static eng::Handle<GameController> Instance;
  static GameController* Get() { return Instance.get(); }

  PieceGrid qiziLists{this};
  std::array<eng::ObjectHandle, 3> dianjianglingLists{};

  eng::Template qiziPrefab;
  eng::Template xiangqizi1Prefab, xiangqizi2Prefab, xiangqizi3Prefab;
  // Every kind's piece, by kind (the kinds' table); the four above among them.
  std::vector<eng::Template> kindPrefabs;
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

  int& score = state_.score;  // the position's
  int mode = 0;
  std::string scorePrefix = "积分：";
  std::string bestScorePrefix = "最高分：";

  // The promoted kinds' lines are in their rows (kinds.h); a soldier shows
  // one of its mode's lines.
  std::vector<std::string> tucaoMode3;
  std::vector<std::string> tucaoMode2;
  std::vector<std::string> tucaoMode1;

  GameController();

  // The next game scene begins so; one scene takes it, later ones begin fresh.
  static void SetNextStart(GameStart start);
  // What the next game scene will begin from, if set: its builder's view.
  static const GameStart* NextStart();
  const GameStart& Origin() const { return origin_; }
  uint64_t Seed() const { return seed_; }
  // What the player did since the opening, as a 棋谱 holds it.
  const std::vector<records::Step>& Steps() const { return steps_; }
  // The draws of this game: its opening, promotions and refills, and nothing
  // else, so its seed and steps replay it.
  board::Draw GameDraw();
  // A watched video's 点将令, as a step of the game.
  void GrantVideoToken();
  // Once a game ends (one piece, no move, given up after a move), after
  // its 棋谱 is kept: the scene's own use of it (每日一局's ranking).
  std::function<void(const records::Record&)> onGameEnd;
  // Each time a new game is on the board (the scene's first, and after each
  // 重新开始), once it is shown: 每日一局 tells its ranked attempt from
  // practice by it.
  std::function<void()> onGameBegin;

  // ---- watching a 棋谱 (GameStart::replay)
  bool Replaying() const { return origin_.replay.has_value(); }
  // Steps shown so far, of ReplayLength().
  int ReplayAt() const { return replayAt_; }
  int ReplayLength() const { return int(replay_.steps.size()); }
  // The next step, shown as the game shows a move; false at the end.
  bool ReplayForward();
  // The board before the last step shown; false at the opening.
  bool ReplayBack();
  // The 棋谱 watched, and how a new game plays on from the step shown.
  const records::Game* ReplayGame() const { return origin_.replay ? &*origin_.replay : nullptr; }
  GameStart PlayOnFromHere() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Reset();
  void ResetCore();
  void GoBack();
  void Exit();
  void InitQizis();
  void ClearQizis();
  bool IsOutOfRange4InitQizis(int x, int y) const;
  bool IsOutOfRange4Luozi(int x, int y) const;
  // Points onto the position's score, with its labels and the best.
  void AddScore(int scoreToAdd);
  // The position's refill on its own, and the new soldiers shown.
  void SupplyQizis();
  int GetLeftQiziNumber() const;
  Qizi* GetLeftQizi() const;
  void ClearDianjiangling();
  // Adds up to `number` tokens to the free slots, and as many to the position.
  void InitDianjianglings(int number);
  void InitTucao(int type);
  void ShowCongratuatePanel(const std::string& congratuateValue);
  void ClickRecordRankingListButton();

  // The game as it stands, read by the adviser, the keys, undo and kept games.
  const board::GameState& Current() const { return state_; }
  // Takes a transition's position as the current one; its events are the
  // caller's to show.
  const board::Events& Commit(const board::Transition& t);
  // One move of the player (pointer or keys): false when the rules do not
  // allow it here, and nothing changes.
  bool Play(const solver::Move& m);
  // A token dropped on hole `at`: false when nothing there takes it.
  bool SpendToken(rules::Cell at);
  // The achievements a kill reached, awarded once for good.
  void Award(const achievements::KillFacts& facts);
  // The position's cell where this piece stands on the board, else null.
  solver::Piece* ModelPieceOf(const Qizi* q);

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
  // 重做: the move undo took back, again, until a new move is made.
  void Redo();
  bool CanRedo() const { return !future_.empty(); }
  eng::Handle<eng::Button> redoButton;  // beside 悔棋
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
  // The best-score label shows the best that is stored.
  void ShowBestScore();
  // The piece in cell (x, y), or null (also off the grid).
  Qizi* At(int x, int y) const;
  // The row of this scene's mode; null for a number no mode has.
  const ModeRow* Row() const { return FindMode(mode); }

 private:
  friend class PieceGrid;
  solver::Piece* ModelPieceAt(int x, int y);
  void OfferKeptGame();
  void OfferUnsentBest();
  void RefreshControls();
  bool AtOpening(const GameRecord& r) const;
  enum class Pending { kNone, kRestart, kExit };
  void Ask(Pending what);
  Pending pending_ = Pending::kNone;
  bool played_ = false;
  int bestScore = 0;
  // Shows a kill the position already holds: score, pieces, sounds, awards.
  void ShowKill(const board::Events& ev);
  void ShowRefill(const std::vector<rules::Cell>& holes);
  void ShowScore();
  // Everything one move writes to the store goes through StoreMove, so that
  // the writes can become one transaction of the store.
  struct MoveWrites {
    bool best = false;
    std::vector<std::string> awards;
  };
  void StoreMove();
  bool inMove_ = false;
  MoveWrites writes_;
  std::vector<GameRecord> history_;
  std::vector<GameRecord> future_;
  std::optional<GameRecord> offered_;
  std::vector<GameRecord> offeredPast_;  // the offered game's way back
  std::string lineBeforeTake_;

  // The game as a 棋谱: how it began, its draws and its steps.
  void BeginGame();
  bool PlayOnFromSteps();
  void KeepEnd(records::Ending ending);
  void KeepEndIfOver();
  void GiveUp();
  void KeepGameLog();
  bool RestoreGameLog(const GameRecord& kept);
  GameStart origin_;
  uint64_t seed_ = 0;
  eng::Random draws_{0};
  std::vector<records::Step> steps_, redoSteps_;
  bool recordable_ = true;             // false: how it began is not known
  std::optional<records::Game> recorded_;  // what its last 棋谱 held
  void BeginReplay();
  void ShowReplayed(const board::GameState& s);
  records::StepByStep replay_;
  int replayAt_ = 0;
};

}  // namespace zorvat
