#include "game/board/game_controller.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/log.h"
#include "engine/random.h"
#include "game/board/board_space.h"
#include "game/board/hint_control.h"
#include "game/board/keyboard_play.h"
#include "game/board/kinds.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"
#include "game/board/store_notice.h"
#include "game/pieces/dianjiangling.h"
#include "game/records/replay.h"
#include "game/records/share_code.h"
#include "settings/set_controller.h"
#include "settings/sound_manager.h"
#include "contract/child_paths.h"
#include "contract/pref_keys.h"
#include "contract/scene_names.h"

namespace zorvat {

eng::Handle<GameController> GameController::Instance;

namespace {

constexpr int kGrid = 7;
constexpr int kSlots = 3;
constexpr int kRankingScore = 20;
constexpr int kOpeningPieces = 32;
constexpr const char* kRestoredLine = "启禀主公，上局棋盘已复原，请继续";
// The adviser's own words for a board without a move, and what is left to do.
constexpr const char* kStuckLine = "启禀主公，棋盘上已无子可走。可悔棋再试，或重新开始";
constexpr const char* kStuckWithTokenLine = "启禀主公，棋盘上已无子可走。可用点将令进阶一子再试，或重新开始";
constexpr const char* kStuckEndlessLine = "启禀主公，棋盘上已无子可走，请重新开始";
constexpr const char* kAskRestartText = "主公，此局尚未下完。重新开始，此局便不再保留。";
constexpr const char* kAskExitText = "主公，此局已为您保存，下次进入可继续上局。";
constexpr const char* kPlayedOnLine = "从棋谱续下的一局，不计最高分与成就";
constexpr const char* kReplayLine = "棋谱回放：可后退、前进或播放，也可从任一步续下";
constexpr const char* kReplayEndLine = "棋谱已到最后一步";
constexpr const char* kReplayRefusedLine = "此棋谱无法回放：";

Qizi* QiziOf(eng::GameObject* o) { return o ? o->GetComponent<Qizi>() : nullptr; }

// Before the code in the kept game's log of a game played on from a 棋谱;
// a space is in no code.
constexpr std::string_view kUncountedLog = "uncounted ";

std::optional<GameStart>& PendingStart() {
  static std::optional<GameStart> start;
  return start;
}

// From the run's own draws, so `--seed N` still replays a whole run.
uint64_t FreshSeed() {
  const auto half = [] { return uint64_t(uint32_t(eng::RandomInt(INT32_MIN, INT32_MAX))); };
  const uint64_t high = half();
  return high << 32 | half();
}


}  // namespace

PieceGrid::PieceGrid(GameController* gc) {
  for (int x = 0; x < kGrid; ++x)
    for (int y = 0; y < kGrid; ++y) {
      Cell& c = cells_[x][y];
      c.gc_ = gc;
      c.x_ = x;
      c.y_ = y;
    }
}

void PieceGrid::Cell::Put(eng::GameObject* o) {
  const Qizi* q = o ? o->GetComponent<Qizi>() : nullptr;
  // Read before the cell holds it: until then the piece keeps its own values.
  const solver::Piece p = q ? solver::Piece{q->type, q->level, q->killNumer} : solver::Piece{};
  h_ = o;
  if (solver::Piece* cell = gc_ && rules::IsHole(x_, y_) ? gc_->ModelPieceAt(x_, y_) : nullptr) *cell = p;
}

void PieceGrid::Cell::reset() {
  h_.reset();
  if (solver::Piece* cell = gc_ && rules::IsHole(x_, y_) ? gc_->ModelPieceAt(x_, y_) : nullptr) *cell = {};
}

GameController::GameController()
    : tucaoMode3{
          "此乃无尽战场，棋子减少到7颗时会自动补充随机1到3颗",
          "将左上角的点将令拖到普通棋子上，会随机进阶为车马炮",
          "普通棋子在杀敌数到达3时，会随机进阶为车马炮",
          "车马炮每杀敌10人后会升1级，升级后杀敌得到的积分会更多",
      },
      tucaoMode2{
          "车马炮各自有各自的能力，且杀敌或被杀时有更多的积分",
          "欢迎来到象棋模式，不用怀疑，咱们还是在玩Zorvat",
          "车马炮可以留到最后再杀",
          "当杀到棋盘上只剩一颗子时即获胜",
      },
      tucaoMode1{
          "Zorvat规则与跳棋有一定类似，可以通过跳过某个棋子将其杀掉，并移动当前棋子位置",
          "欢迎来到Zorvat的世界，我们的敌人始终只有自己一个人",
          "一个人的游戏，孤独让我快乐",
          "当杀到棋盘上只剩一颗子时即获胜",
      } {}

void GameController::SetNextStart(GameStart start) { PendingStart() = std::move(start); }

const GameStart* GameController::NextStart() { return PendingStart() ? &*PendingStart() : nullptr; }

board::Draw GameController::GameDraw() {
  return [self = eng::Handle<GameController>(this)](int lo, int hi) { return self ? self->draws_(lo, hi) : lo; };
}

void GameController::Awake() {
  Instance = this;
  if (PendingStart()) origin_ = std::move(*PendingStart());
  PendingStart().reset();
  if (const ModeRow* row = Row()) state_.mode = row->mode;
  dianjianglingLists = {};
  bestScore = eng::Engine::Get().prefs().GetInt(prefkey::BestScore(mode));
  ShowBestScore();
  ListenToTheStore(eng::Engine::Get().prefs());

  // Listeners hold a handle: a button may outlive this component by a frame.
  eng::Handle<GameController> self(this);
  // A game in progress asks first; an untouched or finished one does not.
  if (restetButton) restetButton->AddListener([self] { if (self) self->AskRestart(); });
  if (exitButton) exitButton->AddListener([self] { if (self) self->AskExit(); });
  if (backButton) backButton->AddListener([self] { if (self) self->GoBack(); });
  if (zorvatButton) zorvatButton->AddListener([self] { if (self) self->InitTucao(0); });
  if (undoButton) undoButton->AddListener([self] { if (self) self->Undo(); });
  if (redoButton) redoButton->AddListener([self] { if (self) self->Redo(); });
  if (continueButton) continueButton->AddListener([self] { if (self) self->ContinueKeptGame(); });
}

void GameController::Start() {
  if (Replaying()) {
    BeginReplay();
    return;
  }
  ResetCore();
  // A game played on from a 棋谱 has its moves already: nothing to offer over it.
  if (origin_.steps.empty()) OfferKeptGame();
  OfferUnsentBest();
  if (SetController* sc = SetController::Get()) {
    sc->InitScorePanel();
    sc->InitTucaoPanel();
  }
}

// A best of the ranking's size that was never sent (an older one, a failed
// submission, or one left on screen) can still be sent.
void GameController::OfferUnsentBest() {
  if (mode != 3 || bestScore < kRankingScore) return;
  if (bestScore <= eng::Engine::Get().prefs().GetInt(prefkey::kRankingSentScore)) return;
  if (eng::Button* b = recordRankingListButton.get()) b->gameObject()->SetActive(true);
}

void GameController::Reset() {
  if (Replaying()) return;
  sound::Click();
  // The game given up is kept as a 棋谱 and forgotten for 继续上局 in one
  // write of the store, whose trouble, if any, is said after the new board.
  eng::Prefs& prefs = eng::Engine::Get().prefs();
  prefs.BeginBatch();
  GiveUp();
  // A game played on from a 棋谱 starts over as a game of the player's own.
  origin_ = origin_.daily ? GameStart{origin_.seed, {}, true, true} : GameStart{};
  ResetCore();
  // A game given up is not offered again; the day's game was never kept.
  if (!origin_.daily) {
    prefs.DeleteKey(prefkey::KeptGame(mode));
    prefs.DeleteKey(prefkey::KeptGameLog(mode));
  }
  prefs.EndBatch();
}

bool GameController::KeyboardHolds() const {
  const KeyboardPlay* k = keyboard.get();
  return k && k->holding();
}

void GameController::ResetCore() {
  played_ = false;
  history_.clear();
  future_.clear();
  offered_.reset();
  if (HintControl* h = hint.get()) h->Forget();
  if (KeyboardPlay* k = keyboard.get()) k->PutBack();  // its markers go with it
  ClearQizis();
  BeginGame();
  InitQizis();
  InitTucao(0);
  if (const ModeRow* row = Row(); row && row->tokens()) {
    ClearDianjiangling();
    InitDianjianglings(row->startTokens);
    if (eng::GameObject* ad = adController.get()) ad->SetActive(false);
  }
  state_.score = 0;
  // After the opening's score, not before: the steps played on keep theirs.
  if (!origin_.steps.empty() && !PlayOnFromSteps()) {
    ClearQizis();
    BeginGame();
    InitQizis();
    state_.score = 0;
  }
  ShowScore();
  if (!origin_.counted && tucaoText) tucaoText->text = kPlayedOnLine;
  RefreshControls();
  if (onGameBegin) onGameBegin();
}

const eng::Template& GameController::PrefabFor(int kind) const {
  if (kind >= 0 && kind < int(kindPrefabs.size()) && kindPrefabs[kind]) return kindPrefabs[kind];
  switch (kind) {
    case rules::kJu: return xiangqizi1Prefab;
    case rules::kMa: return xiangqizi2Prefab;
    case rules::kPao: return xiangqizi3Prefab;
    default: return qiziPrefab;
  }
}

GameRecord GameController::Record() const {
  GameRecord r;
  static_cast<board::GameState&>(r) = state_;
  if (tucaoText) r.commentary = tucaoText->text;
  return r;
}

solver::Piece* GameController::ModelPieceAt(int x, int y) {
  return x >= 0 && x < kGrid && y >= 0 && y < kGrid ? &state_.board.cells[x][y] : nullptr;
}

solver::Piece* GameController::ModelPieceOf(const Qizi* q) {
  if (!q || !rules::IsHole(q->indexX, q->indexY)) return nullptr;
  if (qiziLists[q->indexX][q->indexY].get() != q->gameObject()) return nullptr;
  return &state_.board.cells[q->indexX][q->indexY];
}

const board::Events& GameController::Commit(const board::Transition& t) {
  state_ = t.next;
  return t.events;
}

bool GameController::Play(const solver::Move& m) {
  const board::Transition t = board::Play(state_, m, GameDraw());
  if (!t.events.moved) return false;
  BeforeMove();
  steps_.push_back(records::Step::Jump(m));
  ShowKill(Commit(t));
  AfterMove();
  return true;
}

void GameController::ShowKill(const board::Events& ev) {
  const rules::Cell from = ev.move.from, to = ev.move.to, victim = ev.move.victim;
  Qizi* mover = At(from.x, from.y);
  ShowScore();
  if (Qizi* prey = At(victim.x, victim.y)) eng::Engine::Get().Destroy(prey->gameObject());
  qiziLists[victim.x][victim.y].Hide();
  qiziLists[from.x][from.y].Hide();
  if (mover) {
    qiziLists[to.x][to.y].Show(mover->gameObject());
    mover->SetIndexs(to.x, to.y);
    mover->gameObject()->SetPosition(HolePosition(to));
  }
  sound::Luozi();
  if (mover) mover->ShowKill(ev);
  ShowRefill(ev.refilled);
  Award(ev.facts);
}

bool GameController::SpendToken(rules::Cell at) {
  const board::Transition t = board::UseToken(state_, at, GameDraw());
  if (!t.events.tokenUsed) return false;
  Qizi* target = At(at.x, at.y);
  BeforeMove();
  steps_.push_back(records::Step::Token(at));
  const board::Events& ev = Commit(t);
  if (target && ev.promoted) target->ShowPromotion(ev.promoted->kind);
  return true;
}

void GameController::Award(const achievements::KillFacts& facts) {
  if (Replaying() || !origin_.counted) return;  // not the player's own kills
  auto& prefs = eng::Engine::Get().prefs();
  for (const auto& a : achievements::kAll) {
    if (a.mode != mode) continue;
    const std::string key(a.key);
    if (prefs.GetInt(key) == 1) continue;  // earned for good: no second congratulation
    if (!a.reached(facts)) continue;
    if (inMove_)
      writes_.awards.push_back(key);
    else
      prefs.SetInt(key, 1);
    if (tucaoText) tucaoText->text = std::string(a.line);
    ShowCongratuatePanel(std::string(a.title));
    sound::Congratulate();
  }
}

void GameController::Restore(const GameRecord& r) {
  if (HintControl* h = hint.get()) h->Forget();
  if (KeyboardPlay* k = keyboard.get()) k->PutBack();  // its markers go with it
  ClearQizis();
  state_.board = r.board;
  eng::Engine& e = eng::Engine::Get();
  for (int x = 0; x < kGrid; ++x)
    for (int y = 0; y < kGrid; ++y) {
      const solver::Piece& p = r.board.cells[x][y];
      if (p.kind == rules::kEmpty || IsOutOfRange4Luozi(x, y)) {
        state_.board.cells[x][y] = {};
        continue;
      }
      eng::GameObject* obj = e.Instantiate(PrefabFor(p.kind), gameObject(), HolePosition(x, y), "Qizi");
      qiziLists[x][y].Show(obj);
      if (Qizi* q = obj->GetComponent<Qizi>()) {
        q->SetIndexs(x, y);
        q->SetProgress(p.level, p.kills);
      }
    }
  state_.score = r.score;
  ShowScore();
  if (const ModeRow* row = Row(); row && row->tokens()) {
    ClearDianjiangling();
    InitDianjianglings(r.tokens);
    if (eng::GameObject* ad = adController.get()) ad->SetActive(r.tokens == 0 && !Replaying());
  }
  if (tucaoText && !r.commentary.empty()) tucaoText->text = r.commentary;
  RefreshControls();
}

void GameController::NotePieceTaken() {
  lineBeforeTake_ = tucaoText ? tucaoText->text : std::string();
}

void GameController::StoreMove() {
  auto& prefs = eng::Engine::Get().prefs();
  if (writes_.best) prefs.RaiseInt(prefkey::BestScore(mode), bestScore);
  for (const std::string& key : writes_.awards) prefs.SetInt(key, 1);
  KeepGame();
  KeepEndIfOver();
  writes_ = {};
  inMove_ = false;
}

void GameController::BeforeMove() {
  // One move is one store transaction: its best score, achievements and the
  // kept game go to disk together when AfterMove ends it.
  eng::Engine::Get().prefs().BeginBatch();
  inMove_ = true;
  if (HintControl* h = hint.get()) h->Forget();
  offered_.reset();
  future_.clear();
  redoSteps_.clear();
  if (const ModeRow* row = Row(); !row || !row->undo) return;  // drawn at random: no way back
  GameRecord before = Record();
  if (!lineBeforeTake_.empty()) before.commentary = lineBeforeTake_;
  history_.push_back(std::move(before));
}

void GameController::AfterMove() {
  played_ = true;
  StoreMove();
  eng::Engine::Get().prefs().EndBatch();
  ShowBestScore();
  SayWhenStuck();
  RefreshControls();
}

void GameController::SayWhenStuck() {
  // An award of this move speaks first; this line follows when its panel closes.
  if (CongratulationShown()) return;
  const GameRecord now = Record();
  if (now.board.Count() <= 1 || !IsFinished(now) || !tucaoText) return;
  const ModeRow* row = Row();
  tucaoText->text = row && row->undo ? kStuckLine : now.tokens > 0 ? kStuckWithTokenLine : kStuckEndlessLine;
}

bool GameController::InProgress() const {
  if (!played_) return false;
  const GameRecord now = Record();
  return !AtOpening(now) && !IsFinished(now);
}

void GameController::AskRestart() { Ask(Pending::kRestart); }

void GameController::AskExit() { Ask(Pending::kExit); }

void GameController::Ask(Pending what) {
  if (!InProgress() || !confirmPanel) {
    pending_ = what;
    Confirm();
    return;
  }
  sound::Click();
  pending_ = what;
  const bool restart = what == Pending::kRestart;
  if (eng::Label* l = confirmTitle.get()) l->text = restart ? "重新开始" : "退出游戏";
  if (eng::Label* l = confirmText.get()) l->text = restart ? kAskRestartText : kAskExitText;
  if (eng::GameObject* p = confirmPanel.get()) p->SetActive(true);
}

void GameController::Confirm() {
  const Pending what = pending_;
  pending_ = Pending::kNone;
  if (eng::GameObject* p = confirmPanel.get()) p->SetActive(false);
  if (what == Pending::kRestart) Reset();
  if (what == Pending::kExit) Exit();
}

void GameController::CancelConfirm() {
  if (pending_ == Pending::kNone) return;
  pending_ = Pending::kNone;
  sound::Click();
  if (eng::GameObject* p = confirmPanel.get()) p->SetActive(false);
}

void GameController::KeepGame() {
  if (!Row() || Replaying()) return;
  eng::Prefs& prefs = eng::Engine::Get().prefs();
  const GameRecord now = Record();
  // The day's game is the day's, not the chess mode's to continue; the
  // chess game kept for 继续上局 stays as it was.
  if (origin_.daily) return;
  // Undone back to its opening, the game is a new one: nothing to continue.
  if (AtOpening(now)) {
    prefs.DeleteKey(prefkey::KeptGame(mode));
    prefs.DeleteKey(prefkey::KeptGameLog(mode));
    return;
  }
  prefs.SetText(prefkey::KeptGame(mode), EncodeKept(now, mode, history_));
  KeepGameLog();
}

void GameController::KeepGameLog() {
  eng::Prefs& prefs = eng::Engine::Get().prefs();
  const ModeRow* row = Row();
  std::optional<std::string> code;
  if (row && recordable_) code = records::EncodeShareCode({row->mode, seed_, steps_});
  if (!code) {
    prefs.DeleteKey(prefkey::KeptGameLog(mode));
    return;
  }
  prefs.SetText(prefkey::KeptGameLog(mode), (origin_.counted ? "" : std::string(kUncountedLog)) + *code);
}

// The kept game's way from its opening, when its log leads exactly to it;
// else it goes on as a game whose beginning is not known, kept as no 棋谱.
bool GameController::RestoreGameLog(const GameRecord& kept) {
  std::string text = eng::Engine::Get().prefs().GetText(prefkey::KeptGameLog(mode));
  recordable_ = false;
  if (text.empty()) return false;
  // A game played on from a 棋谱 stays uncounted when it is continued.
  const bool uncounted = text.starts_with(kUncountedLog);
  if (uncounted) text.erase(0, kUncountedLog.size());
  const records::ParsedCode parsed = records::ParseShareCode(text, records::StandardCheck());
  if (!parsed.game || static_cast<int>(parsed.game->mode) != mode) {
    eng::log::Error("kept game's 棋谱 of mode " + std::to_string(mode) + " ignored: " + parsed.error);
    return false;
  }
  records::SeededDraw draws(parsed.game->seed);
  const records::StepByStep replay = records::ReplaySteps(*parsed.game, draws);
  const board::GameState& end = replay.End();
  if (!replay.ok() || end.board != kept.board || end.score != kept.score || end.tokens != kept.tokens) {
    eng::log::Error("kept game's 棋谱 of mode " + std::to_string(mode) + " ignored: it does not lead to the game");
    return false;
  }
  seed_ = parsed.game->seed;
  draws_ = draws;
  steps_ = parsed.game->steps;
  redoSteps_.clear();
  recordable_ = true;
  if (uncounted) origin_.counted = false;
  // Kept as given up when it was left: its end replaces that 棋谱.
  recorded_ = *parsed.game;
  return true;
}

void GameController::BeginGame() {
  seed_ = origin_.seed ? *origin_.seed : FreshSeed();
  draws_.Seed(seed_);
  steps_.clear();
  redoSteps_.clear();
  recordable_ = true;
  recorded_.reset();
}

bool GameController::PlayOnFromSteps() {
  const ModeRow* row = Row();
  if (!row) return false;
  const records::Game g{row->mode, seed_, origin_.steps};
  records::SeededDraw draws(seed_);
  const records::StepByStep replay = records::ReplaySteps(g, draws);
  if (!replay.ok()) {
    eng::log::Error("cannot play on from the 棋谱: " + replay.error);
    return false;
  }
  GameRecord r;
  static_cast<board::GameState&>(r) = replay.End();
  Restore(r);
  draws_ = draws;
  steps_ = origin_.steps;
  played_ = !steps_.empty();
  return true;
}

void GameController::GrantVideoToken() {
  InitDianjianglings(1);
  steps_.push_back(records::Step::VideoToken());
  KeepGame();  // a token won is not lost with the window
}

void GameController::KeepEndIfOver() {
  const ModeRow* row = Row();
  if (!row || !board::LegalMoves(state_).empty()) return;
  // A token in its slot can still promote a soldier and go on.
  if (state_.tokens > 0)
    for (int x = 0; x < kGrid; ++x)
      for (int y = 0; y < kGrid; ++y)
        if (board::UseToken(state_, {x, y}, [](int lo, int) { return lo; }).events.tokenUsed) return;
  KeepEnd(state_.board.Count() == 1 ? records::Ending::kOnePiece : records::Ending::kNoMove);
}

void GameController::GiveUp() {
  if (!steps_.empty()) KeepEnd(records::Ending::kGivenUp);
}

void GameController::KeepEnd(records::Ending ending) {
  const ModeRow* row = Row();
  if (!row || !recordable_ || !origin_.counted || Replaying()) return;
  records::Game g{row->mode, seed_, steps_};
  if (recorded_ && *recorded_ == g) return;  // kept as it stands
  records::Record r;
  r.game = std::move(g);
  r.result = row->mode == solver::Mode::kEndless ? state_.score : state_.board.Count();
  r.ending = ending;
  r.date = int64_t(std::time(nullptr));
  if (!records::KeepRecord(eng::Engine::Get().prefs(), r, recorded_ ? &*recorded_ : nullptr)) {
    eng::log::Error("the game's 棋谱 was not kept");
    return;
  }
  recorded_ = r.game;
  if (onGameEnd) onGameEnd(r);
}

bool GameController::AtOpening(const GameRecord& r) const {
  // Where nothing refills, every move takes a piece and none comes back.
  const ModeRow* row = Row();
  return row && !row->refill && r.board.Count() == kOpeningPieces;
}

void GameController::Undo() {
  if (history_.empty() || KeyboardHolds()) return;
  sound::Click();
  future_.push_back(Record());
  const GameRecord before = std::move(history_.back());
  history_.pop_back();
  if (!steps_.empty()) {
    redoSteps_.push_back(steps_.back());
    steps_.pop_back();
  }
  Restore(before);
  if (AtOpening(before)) played_ = false;
  KeepGame();
  RefreshControls();
}

void GameController::Redo() {
  if (future_.empty() || KeyboardHolds()) return;
  sound::Click();
  GameRecord now = Record();
  history_.push_back(std::move(now));
  const GameRecord next = std::move(future_.back());
  future_.pop_back();
  if (!redoSteps_.empty()) {
    steps_.push_back(redoSteps_.back());
    redoSteps_.pop_back();
  }
  Restore(next);
  played_ = true;
  KeepGame();
  RefreshControls();
}

void GameController::OfferKeptGame() {
  offered_.reset();
  // On the day's board, 继续上局 would put the chess mode's game in its place.
  if (origin_.daily) return RefreshControls();
  const std::string kept = eng::Engine::Get().prefs().GetText(prefkey::KeptGame(mode));
  offeredPast_.clear();
  if (!kept.empty()) {
    std::string why;
    if (std::optional<GameRecord> r = DecodeKept(kept, mode, &why, &offeredPast_); !r)
      eng::log::Error("kept game of mode " + std::to_string(mode) + " ignored: " + why);
    else if (!IsFinished(*r) && !AtOpening(*r))
      offered_ = std::move(r);
  }
  RefreshControls();
}

void GameController::ContinueKeptGame() {
  if (!offered_) return;
  sound::Click();
  GameRecord r = std::move(*offered_);
  offered_.reset();
  history_ = std::move(offeredPast_);
  offeredPast_.clear();
  future_.clear();
  played_ = true;
  r.commentary = kRestoredLine;
  RestoreGameLog(r);  // first: whether the score shown counts for the best
  Restore(r);
}

void GameController::RefreshControls() {
  if (eng::Button* b = undoButton.get()) b->interactable = !history_.empty();
  if (eng::Button* b = redoButton.get()) b->interactable = !future_.empty();
  if (eng::Button* b = continueButton.get()) b->gameObject()->SetActive(offered_.has_value());
}

void GameController::GoBack() { eng::Engine::Get().LoadScene(Replaying() ? scene::kRecords : scene::kMainPage); }

// However the scene goes (返回, 退出游戏, the ranking, the window closed), a
// game left after a move is kept as given up.
void GameController::OnDestroy() { GiveUp(); }

void GameController::Exit() { eng::Engine::Get().Quit(); }

void GameController::InitQizis() {
  const ModeRow* row = Row();
  if (!row) return;
  const board::GameState opening = board::Opening(*row, GameDraw());
  state_.board = opening.board;
  eng::Engine& e = eng::Engine::Get();
  for (int x = 0; x < kGrid; ++x)
    for (int y = 0; y < kGrid; ++y) {
      const int kind = opening.board.cells[x][y].kind;
      if (kind == rules::kEmpty) continue;
      eng::GameObject* obj = e.Instantiate(PrefabFor(kind), gameObject(), HolePosition(x, y), "Qizi");
      if (Qizi* q = obj->GetComponent<Qizi>()) q->SetIndexs(x, y);
      qiziLists[x][y].Show(obj);
    }
}

void GameController::ClearQizis() {
  for (auto& column : qiziLists)
    for (PieceGrid::Cell& cell : column) {
      if (eng::GameObject* o = cell.get()) eng::Engine::Get().Destroy(o);
      cell.reset();
    }
}

bool GameController::IsOutOfRange4InitQizis(int x, int y) const { return !rules::IsStartingHole(x, y); }

bool GameController::IsOutOfRange4Luozi(int x, int y) const { return !rules::IsHole(x, y); }

void GameController::AddScore(int scoreToAdd) {
  state_.score += scoreToAdd;
  ShowScore();
}

void GameController::ShowScore() {
  if (scoreText) scoreText->text = scorePrefix + std::to_string(score);
  // A 棋谱's score is not the player's.
  if (score <= bestScore || Replaying() || !origin_.counted) return;
  if (const ModeRow* row = Row(); score >= kRankingScore && row && row->ranking)
    if (eng::Button* b = recordRankingListButton.get()) b->gameObject()->SetActive(true);
  bestScore = score;
  // Stored at once (with the move it came from): a game may end by the app
  // being killed. As the larger of the stored and this one: another writer
  // may have more.
  if (inMove_)
    writes_.best = true;
  else
    eng::Engine::Get().prefs().RaiseInt(prefkey::BestScore(mode), bestScore);
  ShowBestScore();
}

void GameController::SupplyQizis() { ShowRefill(Commit(board::Refill(state_, GameDraw())).refilled); }

void GameController::ShowRefill(const std::vector<rules::Cell>& holes) {
  eng::Engine& e = eng::Engine::Get();
  for (rules::Cell c : holes) {
    eng::GameObject* obj = e.Instantiate(qiziPrefab, gameObject(), HolePosition(c), "Qizi");
    qiziLists[c.x][c.y].Show(obj);
    if (Qizi* q = obj->GetComponent<Qizi>()) {
      q->SetIndexs(c.x, c.y);
      q->PlayFireCircleSpecialEffect();
    }
  }
}

int GameController::GetLeftQiziNumber() const { return state_.board.Count(); }

Qizi* GameController::GetLeftQizi() const {
  for (int x = 0; x < kGrid; ++x)
    for (int y = 0; y < kGrid; ++y)
      if (state_.board.cells[x][y].kind != rules::kEmpty) return At(x, y);
  return nullptr;
}

Qizi* GameController::At(int x, int y) const {
  if (x < 0 || x >= kGrid || y < 0 || y >= kGrid) return nullptr;
  return QiziOf(qiziLists[x][y].get());
}

void GameController::ClearDianjiangling() {
  for (eng::ObjectHandle& slot : dianjianglingLists) {
    if (eng::GameObject* o = slot.get()) eng::Engine::Get().Destroy(o);
    slot.reset();
  }
  state_.tokens = 0;
}

void GameController::InitDianjianglings(int number) {
  eng::Engine& e = eng::Engine::Get();
  // Into the first free slots: a video's token can arrive after a restart
  // has refilled slot 0, and overwriting it would leave a token untracked.
  for (int i = 0; i < kSlots && number > 0; ++i) {
    if (dianjianglingLists[i]) continue;
    eng::GameObject* obj = e.Instantiate(dianjianglingPrefab, gameObject(), {0, 0, 0}, "Dianjiangling");
    if (auto* d = obj->GetComponent<Dianjiangling>()) d->RefreshIndexAndPostion(i);
    dianjianglingLists[i] = obj;
    ++state_.tokens;
    --number;
  }
}

void GameController::InitTucao(int type) {
  const PieceKind* k = FindKind(type);
  if (!k) return;
  const std::string* line = nullptr;
  std::string own;
  if (k->commentary) {
    own = k->commentary;
    line = &own;
  } else {
    // Drawn also without a label, so a seeded run draws the same numbers.
    const ModeRow* row = Row();
    const std::vector<std::string>* lines = row ? &(this->*(row->lines)) : nullptr;
    if (lines && !lines->empty()) line = &(*lines)[eng::RandomInt(0, int(lines->size()) - 1)];
  }
  if (line && tucaoText) tucaoText->text = *line;
}

void GameController::ShowCongratuatePanel(const std::string& congratuateValue) {
  eng::GameObject* c = canvas.get();
  if (!c) return;
  eng::GameObject* panel = c->Find(child::kCongratulatePanel);
  if (!panel) return;
  if (eng::GameObject* t = panel->Find(child::kCongratulateImageText))
    if (auto* label = t->GetComponent<eng::Label>()) label->text = congratuateValue;
  panel->SetActive(true);
}

bool GameController::CongratulationShown() const {
  eng::GameObject* c = canvas.get();
  eng::GameObject* panel = c ? c->Find(child::kCongratulatePanel) : nullptr;
  return panel && panel->activeSelf();
}

// What is stored, which a failed write leaves below the game's own best.
void GameController::ShowBestScore() {
  const int stored = eng::Engine::Get().prefs().GetInt(prefkey::BestScore(mode));
  if (bestScoreText) bestScoreText->text = bestScorePrefix + std::to_string(stored);
}

}  // namespace zorvat

namespace zorvat {

void GameController::BeginReplay() {
  const ModeRow* row = Row();
  ClearQizis();
  replayAt_ = 0;
  if (row && origin_.replay->mode == row->mode) replay_ = records::ReplaySteps(*origin_.replay);
  else replay_ = {{}, {}, "棋谱的模式与棋盘不符"};
  if (!replay_.ok()) {
    // Refused as a whole: the empty board and why, nothing half shown.
    eng::log::Error("cannot replay the 棋谱: " + replay_.error);
    replay_.steps.clear();
    if (tucaoText) tucaoText->text = kReplayRefusedLine + replay_.error;
    return;
  }
  ShowReplayed(replay_.opening);
  if (tucaoText) tucaoText->text = kReplayLine;
}

// A step's board at once, as undo shows one; the counted tokens in their slots.
void GameController::ShowReplayed(const board::GameState& s) {
  GameRecord r;
  static_cast<board::GameState&>(r) = s;
  r.commentary = tucaoText ? tucaoText->text : std::string();
  Restore(r);
  state_ = s;
}

bool GameController::ReplayForward() {
  if (!Replaying() || replayAt_ >= ReplayLength()) return false;
  const board::Transition& t = replay_.steps[size_t(replayAt_)];
  const records::Step& step = origin_.replay->steps[size_t(replayAt_)];
  ++replayAt_;
  Qizi* target = step.kind == records::Step::Kind::kToken ? At(step.at.x, step.at.y) : nullptr;
  const board::Events& ev = Commit(t);
  if (ev.moved) {
    ShowKill(ev);
  } else if (ev.tokenUsed) {
    if (target && ev.promoted) target->ShowPromotion(ev.promoted->kind);
    sound::Luozi();
  }
  // Tokens spent or granted: the slots show the position's count.
  if (const ModeRow* row = Row(); row && row->tokens()) {
    const int tokens = state_.tokens;
    ClearDianjiangling();
    InitDianjianglings(tokens);
    state_.tokens = tokens;
  }
  if (tucaoText) tucaoText->text = replayAt_ == ReplayLength() ? kReplayEndLine : kReplayLine;
  return true;
}

bool GameController::ReplayBack() {
  if (!Replaying() || replayAt_ <= 0) return false;
  --replayAt_;
  sound::Huizi();
  if (tucaoText) tucaoText->text = kReplayLine;
  ShowReplayed(replayAt_ == 0 ? replay_.opening : replay_.steps[size_t(replayAt_ - 1)].next);
  return true;
}

GameStart GameController::PlayOnFromHere() const {
  GameStart g;
  if (!origin_.replay) return g;
  g.seed = origin_.replay->seed;
  const auto& all = origin_.replay->steps;
  g.steps.assign(all.begin(), all.begin() + std::min<ptrdiff_t>(replayAt_, ptrdiff_t(all.size())));
  g.counted = false;
  return g;
}

}  // namespace zorvat
