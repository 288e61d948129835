// The three game scenes: board, controller with its templates, and the
// screen around the board (score, adviser line, buttons, panels).
#include <string>

#include "ads/ad_core.h"
#include "assets/art.h"
#include "engine/log.h"
#include "engine/modal.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "game/board/congratulate.h"
#include "game/board/game_controller.h"
#include "game/board/hint_control.h"
#include "game/board/keyboard_play.h"
#include "game/board/kinds.h"
#include "game/board/modes.h"
#include "game/board/replay_control.h"
#include "online/daily_ranking.h"
#include "scenes/piece_templates.h"
#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "contract/child_paths.h"
#include "contract/screen.h"

namespace zorvat::scenes {
namespace {

using art::ButtonStyle;
using art::PanelStyle;
namespace pal = ui::palette;

constexpr float kScreenW = screen::kWidth;
constexpr float kScreenH = screen::kHeight;
// The visible world at the default camera: 15 units high, centred at y 0.5.
constexpr float kWorldW = kScreenW / 64.0f;
constexpr float kWorldH = kScreenH / 64.0f;
constexpr float kBoardSize = 7.6f;

const char* ModeTitle(int mode) {
  const ModeRow* row = FindMode(mode);
  return row ? row->title : "";
}

bool HasTokens(int mode) {
  const ModeRow* row = FindMode(mode);
  return row && row->tokens();
}

void AddWorldSprite(eng::GameObject& root, const std::string& name, eng::ImagePtr image, eng::Vec2 size,
                    eng::Vec3 at, int order) {
  eng::GameObject* o = root.CreateChild(name);
  o->localPosition = at;
  auto* sr = o->AddComponent<eng::SpriteRenderer>();
  sr->image = std::move(image);
  sr->size = size;
  sr->sortingOrder = order;
}

void BuildTopBar(eng::GameObject* canvas, GameController* gc, int mode) {
  eng::GameObject* bar = ui::MakeGroup(canvas, "TopBar", {0, 10, kScreenW, 60});
  gc->backButton = ui::MakeButton(bar, "BackButton", {10, 0, 110, 60}, "返回", ButtonStyle::Secondary, 26);
  eng::Label* title = ui::MakeLabel(bar, "ModeTitle", {130, 0, 280, 60}, ModeTitle(mode), 34, pal::kIvory);
  title->bold = true;
  title->serif = true;
  title->shadow = true;
  // The day's board is played in the chess scene, which then says so.
  if (const ModeRow* row = FindMode(mode); row && row->mode == solver::Mode::kChess)
    gc->gameObject()->AddComponent<online::DailyGame>()->title = title;
}

void BuildScorePanel(eng::GameObject* canvas, GameController* gc) {
  eng::GameObject* panel = ui::MakePanel(canvas, child::kScorePanel, {20, 75, 500, 50}, PanelStyle::Dark);
  gc->scoreText = ui::MakeLabel(panel, "ScoreText", {20, 0, 230, 50}, gc->scorePrefix + "0", 26, pal::kIvory,
                                eng::Label::Align::Left);
  gc->scoreText->bold = true;
  gc->bestScoreText = ui::MakeLabel(panel, "BestScoreText", {250, 0, 230, 50}, gc->bestScorePrefix + "0", 26,
                                    pal::kGold, eng::Label::Align::Right);
  gc->bestScoreText->bold = true;
}

constexpr eng::Rect kTucaoPanel{20, 130, 500, 75};

void BuildTucaoPanel(eng::GameObject* canvas, GameController* gc, bool replay) {
  eng::GameObject* panel = ui::MakePanel(canvas, child::kTucaoPanel, kTucaoPanel, PanelStyle::Paper);
  gc->zorvatButton = ui::MakeButton(panel, "ZorvatButton", {6, 6, 63, 63}, "谋", ButtonStyle::Icon, 32);
  eng::Label* line = ui::MakeLabel(panel, "TucaoText", {78, 4, 344, 67}, "", 19, pal::kInk,
                                   eng::Label::Align::Left);
  line->wrap = true;
  // Three lines of the longest texts fit only smaller; nothing leaves the panel.
  line->minFontSize = 14;
  gc->tucaoText = line;
  if (replay) return;  // a 棋谱 has nothing to advise on

  // The adviser's hint, at the other end of the line it speaks in. A control
  // of its own, beside the panel rather than in it: hiding the commentary
  // panel leaves it (and H) working.
  eng::Button* ask = ui::MakeButton(canvas, "HintButton", {kTucaoPanel.x + 431, kTucaoPanel.y + 6, 63, 63}, "提示",
                                    ButtonStyle::Icon, 21);
  auto* hint = gc->gameObject()->AddComponent<HintControl>();
  hint->button = ask;
  if (eng::GameObject* c = ask->gameObject()->Find(child::kButtonCaption)) hint->caption = c->GetComponent<eng::Label>();
  hint->markTemplate = HintMarkTemplate();
  gc->hint = hint;
}

// Between the commentary line and the board: 继续上局 while a kept game is
// offered, and 重做 and 悔棋 where the mode allows them. In the endless mode the tokens
// hold the left end, so the offer stands at the right.
void BuildGameControls(eng::GameObject* canvas, GameController* gc, int mode) {
  const eng::Rect offer = HasTokens(mode) ? eng::Rect{330, 214, 190, 50} : eng::Rect{20, 214, 190, 50};
  eng::Button* cont = ui::MakeButton(canvas, "ContinueButton", offer, "继续上局", ButtonStyle::Primary, 24);
  cont->gameObject()->SetActive(false);
  gc->continueButton = cont;
  const ModeRow* row = FindMode(mode);
  if (!row || !row->undo) return;
  gc->undoButton = ui::MakeButton(canvas, "UndoButton", {400, 214, 120, 50}, "悔棋", ButtonStyle::Secondary, 24);
  gc->redoButton = ui::MakeButton(canvas, "RedoButton", {272, 214, 120, 50}, "重做", ButtonStyle::Secondary, 24);
}

void BuildBottomButtons(eng::GameObject* canvas, GameController* gc) {
  gc->restetButton =
      ui::MakeButton(canvas, "RestartButton", {30, 800, 230, 72}, "重新开始", ButtonStyle::Primary, 30);
  gc->exitButton = ui::MakeButton(canvas, "ExitButton", {280, 800, 230, 72}, "退出游戏", ButtonStyle::Danger, 30);

  eng::Button* rank =
      ui::MakeButton(canvas, "RecordRankingListButton", {120, 884, 300, 62}, "提交排行榜", ButtonStyle::Secondary, 28);
  eng::Handle<GameController> h(gc);
  rank->AddListener([h] {
    if (h) h->ClickRecordRankingListButton();
  });
  rank->gameObject()->SetActive(false);  // AddScore shows it for a good endless score
  gc->recordRankingListButton = rank;
}

// In place of the game's own controls while a 棋谱 is watched: the step
// counter above the board, the steps and the ways on below it.
ReplayControl* BuildReplayControls(eng::GameObject* canvas, GameController* gc) {
  auto* rc = gc->gameObject()->AddComponent<ReplayControl>();
  rc->game = gc;
  eng::Label* counter = ui::MakeLabel(canvas, "ReplayCounter", {20, 214, 500, 50}, "", 28, pal::kIvory);
  counter->bold = true;
  counter->shadow = true;
  rc->counter = counter;
  eng::Handle<ReplayControl> h(rc);
  auto button = [&](const char* name, eng::Rect r, const char* text, ButtonStyle style, float size, auto f) {
    eng::Button* b = ui::MakeButton(canvas, name, r, text, style, size);
    b->AddListener([h, f] {
      if (h) f(*h);
    });
    return b;
  };
  rc->backButton = button("ReplayBack", {20, 800, 150, 72}, "后退", ButtonStyle::Secondary, 30,
                          [](ReplayControl& c) { c.Back(); });
  eng::Button* play = button("ReplayPlay", {195, 800, 150, 72}, "播放", ButtonStyle::Primary, 30,
                             [](ReplayControl& c) { c.TogglePlay(); });
  if (eng::GameObject* cap = play->gameObject()->Find(child::kButtonCaption)) rc->playCaption = cap->GetComponent<eng::Label>();
  rc->forwardButton = button("ReplayForward", {370, 800, 150, 72}, "前进", ButtonStyle::Secondary, 30,
                             [](ReplayControl& c) { c.Forward(); });
  button("ReplayPlayOn", {20, 884, 240, 62}, "从此续下", ButtonStyle::Primary, 28, [](ReplayControl& c) { c.PlayOn(); });
  button("ReplayCopy", {280, 884, 240, 62}, "复制棋谱码", ButtonStyle::Secondary, 28, [](ReplayControl& c) { c.Copy(); });
  return rc;
}

void BuildAdControl(eng::GameObject* canvas, GameController* gc, int mode) {
  // Stands where the tokens were; shown once the last token is used.
  eng::GameObject* ad = ui::MakeGroup(canvas, "AdController", {20, 210, 280, 54});
  eng::Button* watch =
      ui::MakeButton(ad, "WatchAdButton", {0, 0, 280, 54}, "观看视频 获得点将令", ButtonStyle::Secondary, 22);
  ad->SetActive(false);
  gc->adController = ad;
  if (!HasTokens(mode)) return;  // only a mode with tokens has tokens to win back

  // Beside the control, and outside it, so the reward's line stays readable
  // after the control hides.
  eng::Label* info =
      ui::MakeLabel(canvas, "AdInformation", {306, 206, 218, 62}, "", 15, pal::kIvory, eng::Label::Align::Left);
  info->shadow = true;
  auto* core = canvas->parent()->CreateChild("AdCore")->AddComponent<AdCore>();
  core->information = info;
  eng::Handle<AdCore> h(core);
  watch->AddListener([h] {
    if (h) h->ShowRewardAd();
  });
}

void BuildCongratulatePanel(eng::GameObject* canvas, GameController* gc) {
  eng::GameObject* panel = ui::MakeGroup(canvas, child::kCongratulatePanel, {0, 0, kScreenW, kScreenH});
  auto* closer = panel->AddComponent<Congratulate>();
  eng::Handle<Congratulate> h(closer);
  eng::Handle<GameController> g(gc);
  auto close = [h, g] {
    if (h) h->UnActiveSelf();
    if (g) g->SayWhenStuck();  // a board left without a move is said next
  };

  // Tapping anywhere closes it, and nothing under it is picked up meanwhile.
  eng::UiImage* dim = ui::MakeImage(panel, "Backdrop", {0, 0, kScreenW, kScreenH}, nullptr, {0, 0, 0, 0.45f});
  dim->gameObject()->AddComponent<eng::Button>()->AddListener(close);

  eng::GameObject* image = ui::MakePanel(panel, child::kCongratulateImage, {60, 350, 420, 260}, PanelStyle::Lacquer);
  eng::Label* head = ui::MakeLabel(image, "Title", {0, 18, 420, 50}, "恭喜主公", 34, pal::kGold);
  head->bold = true;
  head->serif = true;
  eng::Label* text = ui::MakeLabel(image, child::kCongratulateText, {24, 72, 372, 96}, "", 30, pal::kIvory);
  text->bold = true;
  text->shadow = true;
  eng::Button* ok = ui::MakeButton(image, "CloseButton", {130, 180, 160, 60}, "好的", ButtonStyle::Primary, 28);
  ok->AddListener(close);
  panel->AddComponent<eng::ModalPanel>()->closeButton = ok;
  panel->SetActive(false);
}

// Asks before 重新开始 or 退出游戏 throw a game in progress away; the
// controller fills in which.
void BuildConfirmPanel(eng::GameObject* canvas, GameController* gc) {
  eng::GameObject* panel = ui::MakeGroup(canvas, "ConfirmPanel", {0, 0, kScreenW, kScreenH});
  eng::Handle<GameController> h(gc);
  auto cancel = [h] {
    if (h) h->CancelConfirm();
  };
  eng::UiImage* dim = ui::MakeImage(panel, "Backdrop", {0, 0, kScreenW, kScreenH}, nullptr, {0, 0, 0, 0.45f});
  dim->gameObject()->AddComponent<eng::Button>()->AddListener(cancel);

  constexpr eng::Rect kBox{60, 340, 420, 280};
  eng::GameObject* box = ui::MakePanel(panel, "Panel", kBox, PanelStyle::Paper);
  eng::Label* title = ui::MakeLabel(box, "Title", {0, 16, kBox.w, 56}, "", 34);
  title->bold = true;
  title->serif = true;
  eng::Label* text = ui::MakeLabel(box, "Text", {30, 80, kBox.w - 60, 100}, "", 24, pal::kInk,
                                   eng::Label::Align::Left);
  text->wrap = true;
  eng::Button* yes =
      ui::MakeButton(box, "ConfirmButton", {30, kBox.h - 84, 170, 60}, "确定", ButtonStyle::Danger, 26);
  yes->AddListener([h] {
    if (h) h->Confirm();
  });
  eng::Button* no =
      ui::MakeButton(box, "CloseButton", {kBox.w - 200, kBox.h - 84, 170, 60}, "取消", ButtonStyle::Primary, 26);
  no->AddListener(cancel);
  panel->AddComponent<eng::ModalPanel>()->closeButton = no;
  panel->SetActive(false);

  gc->confirmPanel = panel;
  gc->confirmTitle = title;
  gc->confirmText = text;
}

}  // namespace

void BuildGameScene(eng::GameObject& root, int mode) {
  AddWorldSprite(root, "Backdrop", art::Background(int(kScreenW), int(kScreenH)), {kWorldW, kWorldH},
                 {0, 0.5f, 0}, -100);
  AddWorldSprite(root, "Board", art::Board(), {kBoardSize, kBoardSize}, {0, 0, 0}, -50);

  // Every piece, marker, token and effect is created under this object, so
  // it stays at the origin: scene and local positions are the same.
  eng::GameObject* gcObj = root.CreateChild("GameController");
  auto* gc = gcObj->AddComponent<GameController>();
  gc->mode = mode;
  gc->qiziPrefab = PieceTemplate(0);
  gc->xiangqizi1Prefab = PieceTemplate(1);
  gc->xiangqizi2Prefab = PieceTemplate(2);
  gc->xiangqizi3Prefab = PieceTemplate(3);
  for (const PieceKind& k : PieceKinds()) {
    if (k.kind >= int(gc->kindPrefabs.size())) gc->kindPrefabs.resize(k.kind + 1);
    gc->kindPrefabs[k.kind] = PieceTemplate(k.kind);
  }
  gc->dianjianglingPrefab = TokenTemplate();
  gc->fireCirclePrefab = FireCircleTemplate();

  eng::GameObject* canvas = ui::MakeCanvas(&root);
  gc->canvas = canvas;
  const GameStart* next = GameController::NextStart();
  const bool replay = next && next->replay;
  BuildTopBar(canvas, gc, mode);
  BuildScorePanel(canvas, gc);
  BuildTucaoPanel(canvas, gc, replay);
  ReplayControl* replayControl = nullptr;
  if (replay) {
    replayControl = BuildReplayControls(canvas, gc);
  } else {
    BuildGameControls(canvas, gc, mode);
    BuildAdControl(canvas, gc, mode);
    BuildBottomButtons(canvas, gc);
  }
  BuildCongratulatePanel(canvas, gc);
  BuildConfirmPanel(canvas, gc);

  AddSettingsPanel(canvas);
  AddSoundManager(&root);

  eng::Handle<GameController> h(gc);
  if (replayControl) {
    // The arrows step, the space bar plays and pauses; Escape goes back to the list.
    eng::Handle<ReplayControl> rc(replayControl);
    eng::Engine::Get().SetKeyAction([rc](eng::Engine::KeyPress press) {
      if (!rc || eng::AnyModalOpen(eng::Engine::Get())) return;
      using Key = eng::Engine::Key;
      if (press.key == Key::kLeft) rc->Back();
      if (press.key == Key::kRight) rc->Forward();
      if (press.key == Key::kSpace || press.key == Key::kEnter) rc->TogglePlay();
    });
    eng::Engine::Get().SetBackAction([h] {
      if (eng::CloseTopmostModal(eng::Engine::Get())) return;
      if (h) h->GoBack();
    });
    return;
  }

  auto* keys = gcObj->AddComponent<KeyboardPlay>();
  keys->cursorTemplate = KeyCursorTemplate();
  gc->keyboard = keys;
  eng::Handle<KeyboardPlay> k(keys);
  eng::Engine::Get().SetKeyAction([k](eng::Engine::KeyPress press) {
    if (k) k->OnKey(press);
  });

  // An open panel goes first, then what the keys hold; the game is left
  // only when nothing covers it and nothing is held.
  eng::Engine::Get().SetBackAction([h, k] {
    if (eng::CloseTopmostModal(eng::Engine::Get())) return;
    if (k && k->PutBack()) return;
    if (h) h->GoBack();
  });
}

}  // namespace zorvat::scenes
