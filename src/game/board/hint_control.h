#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/solver/adviser.h"

namespace zorvat {

// The adviser's line for an answer of the solver; `moverKind` is the kind
// of the piece the answer moves.
std::string HintLine(const solver::Hint& h, int mode, int moverKind);

// The 提示 control: asks the solver off the main thread and shows its move
// in the commentary line and on the board, until the board changes.
class HintControl : public eng::Component {
 public:
  eng::Handle<eng::Button> button;
  eng::Handle<eng::Label> caption;  // the button's own text
  eng::Template markTemplate;       // drawn on the piece to take and on its landing
  // A search that runs this long is given up, and the adviser says so.
  float giveUpSeconds = 30;

  ~HintControl() override;
  void Awake() override;
  void OnDestroy() override;

  void Ask();
  // The board moved on: marks go, and an answer still coming is dropped.
  void Forget();
  bool thinking() const { return thinking_; }
  // The last move shown on the board, for the keyboard and for tests.
  bool hasMove() const { return hasMove_; }
  solver::Move move() const { return move_; }

 private:
  void StopWorker();
  void Show(const solver::Hint& h, double ms);
  void SetThinking(bool on);

  std::thread worker_;
  std::shared_ptr<solver::CancelFlag> cancel_;
  long generation_ = 0;
  bool thinking_ = false;
  bool hasMove_ = false;
  solver::Move move_{};
  eng::ObjectHandle pieceMark_, landingMark_;
};

}  // namespace zorvat
