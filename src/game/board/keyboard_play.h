#pragma once
#include "engine/engine.h"
#include "game/board/rules.h"

namespace zorvat {

class Qizi;
class Dianjiangling;

// Play without a pointer: the arrows move a cursor over the holes, Enter or
// Space takes the piece under it and lets it go on the hole under it, T
// takes the first token, U undoes, R redoes, H asks the adviser.
class KeyboardPlay : public eng::Component {
 public:
  eng::Template cursorTemplate;

  void OnKey(eng::Engine::KeyPress k);
  // Escape: puts back what the keys hold; false when they hold nothing.
  bool PutBack();
  bool holding() const { return piece_ || token_; }
  rules::Cell cursor() const { return cursor_; }

 private:
  void MoveCursor(int dx, int dy);
  void Confirm();
  void TakeToken();
  void Carry();
  void Release();

  rules::Cell cursor_{3, 3};
  eng::ObjectHandle cursorMark_;
  eng::Handle<Qizi> piece_;
  eng::Handle<Dianjiangling> token_;
};

}  // namespace zorvat
