#pragma once
#include "engine/engine.h"

// The templates a game scene hands its controller: pieces, markers, the
// placement token and the fire-circle burst. Shared so tests and other scenes
// build exactly what the game builds.
namespace zorvat::scenes {

// A piece of a kind in kinds.h, drawn as its row says.
eng::Template PieceTemplate(int type);
eng::Template OwnHoleMarkerTemplate();
eng::Template LandingMarkerTemplate();
eng::Template TokenTemplate();
// The adviser's marks on a piece and its landing; the keyboard's cursor.
eng::Template HintMarkTemplate();
eng::Template KeyCursorTemplate();
eng::Template FireCircleTemplate();

// Grows and fades the fire-circle sprite over its short life.
class FireCircleBurst : public eng::Component {
 public:
  float life = 1.2f;
  float startScale = 0.45f;
  float endScale = 1.25f;
  float age() const { return age_; }

  void Awake() override;
  void Update() override;

 private:
  void Apply();
  float age_ = 0;
};

// Closes in on its hole: from a little larger and faint to its own size, then
// stands still (no frame is asked for after that).
class MarkArrival : public eng::Component {
 public:
  float life = 0.25f;
  float startScale = 1.35f;

  void Awake() override;
  void Update() override;

 private:
  void Apply();
  float age_ = 0;
};

}  // namespace zorvat::scenes
