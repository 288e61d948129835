#include "game/pieces/dianjiangling.h"

#include "engine/modal.h"
#include "engine/ui.h"
#include "game/board/board_space.h"
#include "game/board/game_controller.h"
#include "game/board/kinds.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"
#include "settings/sound_manager.h"

namespace zorvat {
namespace {

constexpr int kSlots = 3;

Dianjiangling* TokenIn(GameController* gc, int slot) {
  eng::GameObject* o = gc->dianjianglingLists[slot].get();
  return o ? o->GetComponent<Dianjiangling>() : nullptr;
}

// Moves the token of slot `from` into slot `to` and empties `from`.
void MoveSlot(GameController* gc, int from, int to) {
  Dianjiangling* t = TokenIn(gc, from);
  if (!t) return;
  t->RefreshIndexAndPostion(to);
  gc->dianjianglingLists[to] = gc->dianjianglingLists[from];
  gc->dianjianglingLists[from].reset();
}

}  // namespace

eng::Vec3 Dianjiangling::SlotPosition() const {
  // The offset is formed in double and narrowed before the add, so slot
  // positions are the same floats however they are reached.
  const float offset = static_cast<float>(0.7 * index);
  return {firstPositionX + offset, firstPositionY, 0};
}

void Dianjiangling::RefreshIndexAndPostion(int i) {
  index = i;
  gameObject()->SetPosition(SlotPosition());
}

void Dianjiangling::OnPointerDown() {
  // Unlike a piece, a token is taken even where a widget covers the pointer,
  // but never through a panel that covers the board.
  if (eng::AnyModalOpen(eng::Engine::Get())) return;
  GameController* gc = GameController::Get();
  if (gc && (gc->KeyboardHolds() || gc->Replaying())) return;
  isClick = true;
  Take();
}

void Dianjiangling::Take() {
  GameController* gc = GameController::Get();
  if (gc && gc->tucaoText && gc->tucaoMode3.size() > 1) gc->tucaoText->text = gc->tucaoMode3[1];
}

void Dianjiangling::KeyTake() {
  keyHeld = true;
  Take();
}

void Dianjiangling::KeyCarry(rules::Cell over) {
  if (keyHeld) gameObject()->SetPosition(HolePosition(over));
}

void Dianjiangling::KeyPutBack() {
  if (!keyHeld) return;
  keyHeld = false;
  gameObject()->SetPosition(SlotPosition());
  sound::Huizi();
}

void Dianjiangling::KeyLetGo() {
  if (!keyHeld) return;
  keyHeld = false;
  LetGo();
}

void Dianjiangling::Update() {
  if (isClick) gameObject()->SetPosition(PointerOnBoardPlane());
}

void Dianjiangling::OnPointerUp() {
  if (!isClick) return;
  // Judge the drop where the pointer let go, even if no frame saw that spot.
  Update();
  isClick = false;
  LetGo();
}

void Dianjiangling::LetGo() {
  GameController* gc = GameController::Get();
  const eng::Vec3 at = gameObject()->position();
  const rules::Cell hole = rules::TokenDropCell(at.x, at.y);

  // The controller promotes what the position holds there, or nothing.
  if (!gc || gc->IsOutOfRange4Luozi(hole.x, hole.y) || !gc->SpendToken(hole)) {
    gameObject()->SetPosition(SlotPosition());
    sound::Huizi();
    return;
  }

  if (index >= 0 && index < kSlots) gc->dianjianglingLists[index].reset();
  ShowAd();
  TidyDianjianglingList();
  eng::Engine::Get().Destroy(gameObject());
  gc->AfterMove();
}

void Dianjiangling::ShowAd() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  // Slots fill from 0 without gaps, so this is the last token going.
  if (index == 0 && !gc->dianjianglingLists[1])
    if (eng::GameObject* ad = gc->adController.get()) ad->SetActive(true);
}

void Dianjiangling::TidyDianjianglingList() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  switch (index) {
    case 0:
      MoveSlot(gc, 1, 0);
      MoveSlot(gc, 2, 1);
      break;
    case 1:
      MoveSlot(gc, 2, 1);
      break;
    default:
      break;
  }
}

}  // namespace zorvat
