/*
 * Turns key presses into the same taking, carrying and letting go that a pointer does. Whatever
 * the keys hold follows cursor_: Confirm or TakeToken picks up, MoveCursor carries, and a second
 * Confirm or PutBack lets go through Release. A piece and a token are not held together, because
 * both are picked up just when nothing is held.
 */
#include "game/board/keyboard_play.h"

#include "engine/modal.h"
#include "game/board/board_space.h"
#include "game/board/game_controller.h"
#include "game/board/hint_control.h"
#include "game/board/qizi.h"
#include "game/pieces/dianjiangling.h"

namespace zorvat {

void KeyboardPlay::OnKey(eng::Engine::KeyPress k) {
  eng::Engine& e = eng::Engine::Get();
  GameController* gc = GameController::Get();
  // Keys wait while a panel covers the board or the pointer holds something.
  if (!gc || eng::AnyModalOpen(e) || e.pointerHeld()) return;
  using Key = eng::Engine::Key;
  // Shown once the keys start to move things; asking the adviser or undoing
  // needs no cursor.
  const bool moves = k.key != Key::kLetter || k.letter == 't';
  if (moves && !cursorMark_)
    cursorMark_ = e.Instantiate(cursorTemplate, gc->gameObject(), HolePosition(cursor_), "KeyCursor");
  switch (k.key) {
    case Key::kLeft: MoveCursor(-1, 0); break;
    case Key::kRight: MoveCursor(1, 0); break;
    case Key::kUp: MoveCursor(0, 1); break;  // y grows up the screen
    case Key::kDown: MoveCursor(0, -1); break;
    case Key::kEnter:
    case Key::kSpace: Confirm(); break;
    case Key::kLetter:
      // Letters do nothing while something is held, so undo or redo cannot change the board under
      // a carried piece.
      if (holding()) break;
      if (const ModeRow* row = gc->Row(); k.letter == 't' && row && row->tokenKey) TakeToken();
      if (k.letter == 'u') gc->Undo();
      if (k.letter == 'r') gc->Redo();
      if (k.letter == 'h')
        if (HintControl* h = gc->hint.get()) h->Ask();
      break;
  }
}

// Starts one step away and keeps going until a hole turns up. From x = 6 to the right the first
// candidate is 7, the loop does not run, and the cursor stays.
void KeyboardPlay::MoveCursor(int dx, int dy) {
  // To the next hole that way, across the gaps of the cross; none: stay.
  for (rules::Cell c{cursor_.x + dx, cursor_.y + dy}; c.x >= 0 && c.x < 7 && c.y >= 0 && c.y < 7;
       c = {c.x + dx, c.y + dy})
    if (rules::IsHole(c.x, c.y)) {
      cursor_ = c;
      break;
    }
  if (eng::GameObject* m = cursorMark_.get()) m->SetPosition(HolePosition(cursor_));
  Carry();
}

void KeyboardPlay::Carry() {
  if (Qizi* q = piece_.get()) q->KeyCarry(cursor_);
  if (Dianjiangling* t = token_.get()) t->KeyCarry(cursor_);
}

void KeyboardPlay::Confirm() {
  GameController* gc = GameController::Get();
  if (holding()) {
    Release();
    return;
  }
  // The hole needs a piece both in the board value and in the scene's grid before it can be taken.
  if (gc->Current().board.cells[cursor_.x][cursor_.y].kind == rules::kEmpty) return;
  Qizi* q = gc->At(cursor_.x, cursor_.y);
  if (!q) return;
  piece_ = q;
  q->KeyTake();
}

void KeyboardPlay::TakeToken() {
  GameController* gc = GameController::Get();
  // Just the first slot is looked at; if it holds no token, nothing is taken.
  eng::GameObject* o = gc->dianjianglingLists[0].get();
  Dianjiangling* t = o ? o->GetComponent<Dianjiangling>() : nullptr;
  if (!t) return;
  token_ = t;
  t->KeyTake();
  // A piece is already under the cursor when taken, but a token has to be brought there from its
  // slot.
  t->KeyCarry(cursor_);
}

void KeyboardPlay::Release() {
  // Both handles are read out and cleared first, because letting go may play a move that replaces
  // the piece. holding() is already false by then.
  Qizi* q = piece_.get();
  Dianjiangling* t = token_.get();
  piece_.reset();
  token_.reset();
  if (q) q->KeyLetGo();
  if (t) t->KeyLetGo();
}

bool KeyboardPlay::PutBack() {
  if (!holding()) return false;
  // Over its own hole the piece matches no landing marker, so the release that follows sends it
  // home and plays no move.
  if (Qizi* q = piece_.get()) q->KeyCarry({q->indexX, q->indexY});
  if (Dianjiangling* t = token_.get()) t->KeyPutBack();
  Release();
  return true;
}

}  // namespace zorvat
