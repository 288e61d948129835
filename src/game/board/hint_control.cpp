/*
 * Runs the adviser's search on a thread of its own and shows the answer as a line of commentary
 * and two marks. Ask drops the previous search, copies the position, starts the thread and sets a
 * time limit; the worker posts its answer to the engine's queue, where Show joins the thread and
 * displays it. generation_ ties these together: Forget raises it, so a timer or an answer from an
 * earlier ask finds another number and does nothing.
 */
#include "game/board/hint_control.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "engine/log.h"
#include "game/board/board_space.h"
#include "game/board/game_controller.h"
#include "game/board/kinds.h"
#include "game/board/modes.h"
#include "game/board/qizi.h"
#include "settings/sound_manager.h"

namespace zorvat {
namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kThinkingCaption = "思考中";
constexpr const char* kThinkingLine = "启禀主公，容臣思量片刻……";
constexpr const char* kGaveUpLine = "启禀主公，此局变化太多，臣一时算不尽，请主公自行定夺";

// The player waits on a hint, so it may have the machine's cores; the
// browser's pool has six workers, of which the cloud queue keeps one.
int Searchers() {
#ifdef __EMSCRIPTEN__
  constexpr unsigned kMost = 4;
#else
  constexpr unsigned kMost = 8;
#endif
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that one
  // searcher. A machine with 16 gets 8 here, or 4 in the browser.
  return int(std::clamp(std::thread::hardware_concurrency(), 1u, kMost));
}

std::string Glyph(int kind) {
  const PieceKind* k = FindKind(kind);
  return k ? k->glyph : "卒";
}

// An expected value as a player says it: a whole number, "约" when it was
// rounded to one.
std::string About(double v) {
  // Halves go up: 6.4 reads 约6 and 6.5 reads 约7. A value within a millionth of a whole number
  // counts as exact, so floating-point noise does not add the 约.
  const double whole = std::floor(v + 0.5);
  const std::string n = std::to_string(static_cast<long long>(whole));
  return std::fabs(v - whole) < 1e-6 ? n : "约" + n;
}

}  // namespace

std::string HintLine(const solver::Hint& h, int mode, int moverKind) {
  const std::string take = "可令此" + Glyph(moverKind) + "吃之";
  switch (h.verdict) {
    case solver::Verdict::kNoMoveLeft:
      return "启禀主公，棋盘上已无子可走";
    case solver::Verdict::kCancelled:
      return kGaveUpLine;
    case solver::Verdict::kNoMoveHelps:
      return "启禀主公，无论怎么走，最后都剩" + std::to_string(h.outcome.piecesLeft) + "颗子，" + take;
    case solver::Verdict::kMove:
      break;
  }
  // Where the board refills, a final count of pieces means little, so the line gives expected
  // kills and score up to the next refill. An unknown mode falls through to the plain lines.
  if (const ModeRow* row = FindMode(mode); row && row->adviserToRefill)
    return "启禀主公，" + take + "。臣只算到下次补子（至多" + std::to_string(h.outcome.lookahead) +
           "步）：可再杀敌" + About(h.outcome.kills) + "人，得" + About(h.outcome.score) + "分";
  if (h.outcome.piecesLeft <= 1) return "启禀主公，" + take + "，照此走下去可杀到只剩一颗子";
  return "启禀主公，" + take + "，照此走下去最少剩" + std::to_string(h.outcome.piecesLeft) + "颗子";
}

HintControl::~HintControl() { StopWorker(); }

void HintControl::OnDestroy() { StopWorker(); }

void HintControl::Awake() {
  // The listener holds a handle and tests it at each click, so it does nothing once this component
  // is gone.
  eng::Handle<HintControl> self(this);
  if (eng::Button* b = button.get()) b->AddListener([self] {
      if (self) self->Ask();
    });
}

// The flag goes up before the join; otherwise the caller would block until the search ended by
// itself. A second call finds no flag and no joinable thread, so the destructor may follow
// OnDestroy.
void HintControl::StopWorker() {
  if (cancel_) cancel_->store(true);
  if (worker_.joinable()) worker_.join();
  cancel_.reset();
}

void HintControl::SetThinking(bool on) {
  thinking_ = on;
  if (eng::Label* l = caption.get()) l->text = on ? kThinkingCaption : kCaption;
}

void HintControl::Forget() {
  // Raised before the join, because the worker may still post an answer while it is being stopped.
  // An answer asked for at generation 5 then meets 6 and is dropped.
  ++generation_;
  StopWorker();
  SetThinking(false);
  hasMove_ = false;
  eng::Engine& e = eng::Engine::Get();
  for (eng::ObjectHandle* m : {&pieceMark_, &landingMark_}) {
    if (eng::GameObject* o = m->get()) e.Destroy(o);
    m->reset();
  }
}

void HintControl::Ask() {
  GameController* gc = GameController::Get();
  // A click during a search is ignored; it does not restart the search.
  if (!gc || thinking_) return;
  sound::Click();
  // Must come before the generation is copied below, since it raises it, and before the new
  // thread, since it joins the old one.
  Forget();
  const ModeRow* row = gc->Row();
  if (!row) return;
  const solver::Mode mode = row->mode;
  // A copy, so the board may change while the worker reads its own.
  const solver::Position position = gc->Current().board;
  cancel_ = std::make_shared<solver::CancelFlag>(false);
  const long generation = generation_;
  SetThinking(true);
  if (gc->tucaoText) gc->tucaoText->text = kThinkingLine;
  eng::Handle<HintControl> self(this);
  // A delayed call, not a check each frame: the loop sleeps while it waits.
  eng::Engine::Get().Invoke(this, giveUpSeconds, [self, generation] {
    // The timer just raises the flag; the answer still arrives through the queue. After a finished
    // search, cancel_ is empty or the generation differs, and the timer does nothing.
    if (self && self->generation_ == generation && self->cancel_) self->cancel_->store(true);
  });
  // The worker touches nothing but its copies; the answer comes back through
  // the engine's queue and is dropped if the board has moved on since.
  auto search = [self, mode, position, cancel = cancel_, generation] {
    // The lambda shares ownership of the flag, which therefore outlives a reset of cancel_.
    const auto start = std::chrono::steady_clock::now();
    solver::Hint h;
    // An exception that escaped a thread's function would end the program, so it becomes a verdict
    // here.
    try {
      h = solver::BestMove(position, mode, cancel.get(), Searchers());
    } catch (const std::exception&) {
      h.verdict = solver::Verdict::kCancelled;  // out of memory: the adviser gives up
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    eng::Engine::Get().Post([self, h, generation, ms] {
      // Tested when the queue runs the call, not on the worker, so a board change in between is
      // noticed.
      if (self && self->generation_ == generation) self->Show(h, ms);
    });
  };
  // std::thread throws when the system cannot start one. Show is then called directly, which
  // clears the thinking state and gives the player the giving-up line.
  try {
    worker_ = std::thread(std::move(search));
  } catch (const std::system_error& e) {
    eng::log::Error(std::string("adviser: no thread to think on: ") + e.what());
    solver::Hint none;
    none.verdict = solver::Verdict::kCancelled;
    Show(none, 0);
  }
}

void HintControl::Show(const solver::Hint& h, double ms) {
  // The worker has posted its answer by now, so the wait is short. It must be joined before
  // worker_ is assigned again, as assigning over a joinable thread ends the program.
  if (worker_.joinable()) worker_.join();
  cancel_.reset();
  SetThinking(false);
  GameController* gc = GameController::Get();
  if (!gc) return;
  // Without a move in the answer this cell means nothing, but the lines for those verdicts do not
  // name the mover.
  int mover = gc->Current().board.cells[h.move.from.x][h.move.from.y].kind;
  if (mover == rules::kEmpty) mover = rules::kZu;
  if (gc->tucaoText) gc->tucaoText->text = HintLine(h, gc->mode, mover);
  // When no move helps, the answer still carries one, and it is marked like any other.
  const bool moves = h.verdict == solver::Verdict::kMove || h.verdict == solver::Verdict::kNoMoveHelps;
  char what[96] = "no move";
  if (moves)
    std::snprintf(what, sizeof what, "move (%d,%d) -> (%d,%d)", h.move.from.x, h.move.from.y, h.move.to.x,
                  h.move.to.y);
  else if (h.verdict == solver::Verdict::kCancelled)
    std::snprintf(what, sizeof what, "gave up (its limit is %g s)", double(giveUpSeconds));
  eng::log::Info(std::string("adviser: ") + what + ", " + std::to_string(h.positions) + " positions in " +
                 std::to_string(int(ms)) + " ms");
  if (!moves) return;
  hasMove_ = true;
  move_ = h.move;
  eng::Engine& e = eng::Engine::Get();
  pieceMark_ = e.Instantiate(markTemplate, gc->gameObject(), HolePosition(h.move.from), "HintPiece");
  landingMark_ = e.Instantiate(markTemplate, gc->gameObject(), HolePosition(h.move.to), "HintLanding");
}

}  // namespace zorvat
