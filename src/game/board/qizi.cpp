/*
 * A piece as the player handles it. Pointer and keyboard each have a flag and entry points of
 * their own and meet in Take and LetGo. Take marks the piece's own hole and its landings; LetGo
 * compares the piece's position with the landing markers, offers the controller a move or sends
 * the piece home, then removes the markers. Level and kills are read from the controller's board
 * while the piece stands on it, and the Show methods bring the scene into line with the events a
 * transition returned.
 */
#include "game/board/qizi.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/modal.h"
#include "engine/random.h"
#include "engine/ui.h"
#include "game/board/board_space.h"
#include "game/board/game_controller.h"
#include "game/board/kinds.h"
#include "settings/sound_manager.h"
#include "contract/child_paths.h"

namespace zorvat {
namespace {

// Half a hole each way, compared strictly, so a piece midway between two neighbouring holes
// matches neither.
constexpr float kMatchWindow = 0.5f;
// The longest time step the trail accepts from one frame, so a stall does not add a long burst of
// samples.
constexpr float kMaxTrailStep = 0.066f;
constexpr float kFireCircleLife = 1.2f;
constexpr int kHeldOrder = 2;
constexpr int kRestingOrder = 1;

bool ShowsInfoPanel() {
  const GameController* gc = GameController::Get();
  const ModeRow* row = gc ? gc->Row() : nullptr;
  return row && row->infoPanel;
}

// Trail start colour of each level from 2 on.
eng::Color LevelColor(int level) {
  // Level 5 and above share the default red.
  switch (level) {
    case 2: return {0, 0, 1, 1};
    case 3: return {0, 1, 0, 1};
    case 4: return {1, 235 / 255.0f, 4 / 255.0f, 1};
    default: return {1, 0, 0, 1};
  }
}

void SetLabel(eng::GameObject* root, std::string_view path, const std::string& text) {
  if (eng::GameObject* o = root->Find(path))
    if (auto* l = o->GetComponent<eng::Label>()) l->text = text;
}

const char* KindTitle(int type) {
  const PieceKind* k = FindKind(type);
  return k ? k->title : PieceKinds()[rules::kZu].title;
}

}  // namespace

// The board's value wins whenever the piece stands on it; the local one serves a piece that is off
// the board.
PieceStat::operator int() const {
  const solver::Piece* p = owner_->ModelPiece();
  return p ? p->*field_ : local_;
}

// Writes both places, so the number stays with the piece if it later has no cell on the board.
PieceStat& PieceStat::operator=(int v) {
  local_ = v;
  if (solver::Piece* p = owner_->ModelPiece()) p->*field_ = v;
  return *this;
}

// Looked up afresh at each use, not cached, since the controller's state is replaced by
// transitions. Null without a controller or off the board.
solver::Piece* Qizi::ModelPiece() const {
  GameController* gc = GameController::Get();
  return gc ? gc->ModelPieceOf(this) : nullptr;
}

void Qizi::Awake() { InitPropertiesPanel(); }

void Qizi::SetIndexs(int x, int y) {
  indexX = x;
  indexY = y;
}

void Qizi::InitPropertiesPanel() {
  if (eng::GameObject* o = gameObject()->Find(child::kPieceTitle))
    if (auto* l = o->GetComponent<eng::Label>()) l->text = KindTitle(type);
}

namespace {

struct Box {
  float x0, y0, x1, y1;
};

// Boxes that merely touch do not overlap. Spans 0 to 1 and 0.5 to 2 share a width of 0.5.
float OverlapArea(const Box& a, const Box& b) {
  const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > 0 && h > 0 ? w * h : 0;
}

Box BoxAround(eng::Vec3 c, eng::Vec2 half) { return {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y}; }

// The eight places beside a piece, clockwise from the right.
constexpr int kSides[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
// Half a hole: the panel clears the piece's own cell, and with it the own-hole ring.
constexpr float kCellHalf = 0.5f;
constexpr float kPanelGap = 0.03f;
// Farther places, tried when every near one covers a marker, in steps of half a hole.
constexpr int kReaches = 3;
constexpr float kReachStep = 0.5f;

}  // namespace

// Tries 24 places around the piece, eight sides at three distances, and takes the one inside the
// view that covers the least marker area; ties go to the better direction. It needs the markers to
// exist already, and without a usable canvas it does nothing.
void Qizi::PlacePropertiesPanel() {
  eng::GameObject* canvasObj = gameObject()->Find(child::kPieceCanvas);
  if (!canvasObj) return;
  auto* canvas = canvasObj->GetComponent<eng::Canvas>();
  auto* rt = canvasObj->GetComponent<eng::RectTransform>();
  // Written as a negated comparison so that zero and NaN are both refused before the division
  // below.
  if (!canvas || !rt || !(canvas->pixelsPerUnit > 0)) return;
  // Canvas pixels to world units: a panel 200 wide at 100 pixels per unit is 2 units wide, so half
  // is 1.
  const eng::Vec2 half{rt->rect.w / canvas->pixelsPerUnit / 2, rt->rect.h / canvas->pixelsPerUnit / 2};

  std::vector<Box> markers;
  auto addMarker = [&](const eng::ObjectHandle& h) {
    eng::GameObject* m = h.get();
    if (!m) return;
    eng::Vec2 size{1, 1};
    if (auto* sr = m->GetComponent<eng::SpriteRenderer>()) size = sr->size;
    markers.push_back(BoxAround(m->position(), {size.x / 2, size.y / 2}));
  };
  addMarker(currentSelecte);
  for (const auto& m : selectedList) addMarker(m);

  const eng::Vec3 at = gameObject()->position();
  // Away from the drag and from where the markers lie, both seen from the piece.
  const eng::Vec3 home = HolePosition(indexX, indexY);
  // Dragged to the right of its hole, the piece gets a negative x here, which favours the left
  // side. A landing 2 units to the right adds -0.5 to the same effect.
  eng::Vec2 away{home.x - at.x, home.y - at.y};
  for (const Box& b : markers) {
    away.x -= ((b.x0 + b.x1) / 2 - at.x) * 0.25f;
    away.y -= ((b.y0 + b.y1) / 2 - at.y) * 0.25f;
  }

  const eng::Camera& cam = eng::Engine::Get().camera();
  const float viewHalfH = cam.orthoSize;
  const float viewHalfW = cam.orthoSize * cam.screenSize.x / cam.screenSize.y;
  const Box view{cam.position.x - viewHalfW, cam.position.y - viewHalfH, cam.position.x + viewHalfW,
                 cam.position.y + viewHalfH};

  auto offsetOf = [&](int place) {
    // Place 10, for example, is side 2 at reach 1: below the piece, half a hole farther out than
    // place 2.
    const int side = place % 8, reach = place / 8;
    const float more = reach * kReachStep;
    return eng::Vec3{kSides[side][0] * (kCellHalf + half.x + kPanelGap + more),
                     kSides[side][1] * (kCellHalf + half.y + kPanelGap + more), 0};
  };
  int best = -1;
  float bestOverlap = 0, bestScore = 0;
  for (int place = 0; place < 8 * kReaches; ++place) {
    const eng::Vec3 off = offsetOf(place);
    const Box p = BoxAround({at.x + off.x, at.y + off.y, 0}, half);
    // A place that would leave the view even in part is not considered.
    if (p.x0 < view.x0 || p.x1 > view.x1 || p.y0 < view.y0 || p.y1 > view.y1) continue;
    float overlap = 0;
    for (const Box& b : markers) overlap += OverlapArea(p, b);
    // A clear place already taken stays, so the panel does not hop about.
    if (overlap == 0 && place == panelSide_) {
      best = place;
      break;
    }
    const int side = place % 8;
    // Each step outward costs 2 points. With `away` at (-0.5, 0) the near left place scores 0.5
    // and the next one out -1.5, so distance is chosen mainly to avoid markers.
    const float score = kSides[side][0] * away.x + kSides[side][1] * away.y - (place / 8) * 2.0f;
    // Less overlap comes first and the score settles equal overlaps. A full tie keeps the earlier
    // place.
    if (best < 0 || overlap < bestOverlap || (overlap == bestOverlap && score > bestScore)) {
      best = place;
      bestOverlap = overlap;
      bestScore = score;
    }
  }
  // Nothing fits in the view: the panel stays where it was.
  if (best < 0) return;
  panelSide_ = best;
  canvasObj->localPosition = offsetOf(best);
}

void Qizi::ShowPropertiesPanel() {
  if (eng::GameObject* c = gameObject()->Find(child::kPieceCanvas)) c->SetActive(true);
}

void Qizi::HidePropertiesPanel() {
  if (eng::GameObject* c = gameObject()->Find(child::kPieceCanvas)) c->SetActive(false);
}

void Qizi::OnPointerDown() {
  if (AvoidEventWhenUICover()) return;
  GameController* gc = GameController::Get();
  // One holder at a time: a press is refused while the keys hold something or a replay runs.
  if (!gc || gc->KeyboardHolds() || gc->Replaying()) return;
  isClick = true;
  Take();
}

// Shared by pointer and keyboard. The caller sets its own flag first, which decides whether Update
// or KeyCarry moves the piece.
void Qizi::Take() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  gc->NotePieceTaken();
  if (auto* sr = gameObject()->GetComponent<eng::SpriteRenderer>()) sr->sortingOrder = kHeldOrder;
  currentSelecte =
      eng::Engine::Get().Instantiate(selectedPrefab, gc->gameObject(), HolePosition(indexX, indexY), "Selected");

  // The markers must be there before the panel is placed, since the placement avoids them.
  AnalyzeTargetSelected();

  if (ShowsInfoPanel()) {
    // Forgets the place from the last pick-up, so this one is chosen afresh by overlap and score.
    panelSide_ = -1;
    PlacePropertiesPanel();
    ShowPropertiesPanel();
  }
  gc->InitTucao(type);
}

void Qizi::KeyTake() {
  // Kept apart from isClick, or Update would pull the piece to the pointer.
  keyHeld = true;
  Take();
}

void Qizi::KeyCarry(rules::Cell over) {
  if (!keyHeld) return;
  gameObject()->SetPosition(HolePosition(over));
  if (ShowsInfoPanel()) PlacePropertiesPanel();
}

void Qizi::KeyLetGo() {
  if (!keyHeld) return;
  // Cleared before the move is played, so a repeated call returns at the guard.
  keyHeld = false;
  LetGo();
}

eng::Vec3 PointerOnBoardPlane() {
  eng::Engine& e = eng::Engine::Get();
  const eng::Vec2 p = e.pointerPosition();
  eng::Vec3 world = e.camera().ScreenToWorld({p.x, p.y, 0});
  world.z -= e.camera().position.z;
  return world;
}

void Qizi::Update() {
  if (!isClick) return;
  gameObject()->SetPosition(PointerOnBoardPlane());
  if (ShowsInfoPanel()) PlacePropertiesPanel();
}

void Qizi::OnPointerUp() {
  if (!isClick) return;
  // The move judges the piece where the pointer let it go, also when the
  // release comes before any frame saw the last pointer position.
  Update();
  // Cleared after the update above, which does nothing once isClick is false.
  isClick = false;
  LetGo();
}

void Qizi::LetGo() {
  if (auto* sr = gameObject()->GetComponent<eng::SpriteRenderer>()) sr->sortingOrder = kRestingOrder;

  // Has to run before the markers are destroyed, because it finds the landing by them.
  moveAction();

  eng::Engine& e = eng::Engine::Get();
  if (eng::GameObject* own = currentSelecte.get()) e.Destroy(own);
  currentSelecte.reset();
  for (eng::ObjectHandle& m : selectedList)
    if (eng::GameObject* o = m.get()) e.Destroy(o);
  selectedList.clear();

  if (ShowsInfoPanel()) HidePropertiesPanel();
}

void Qizi::LateUpdate() {
  eng::Trail* trail = myTrail.get();
  if (!trail) return;
  eng::Engine& e = eng::Engine::Get();
  t = std::clamp(e.deltaTime(), 0.0f, kMaxTrailStep);
  if (!(t > 0)) return;
  const float now = e.time();
  // Samples are spaced by animationIncrement, which must be above zero for the loop to end. With t
  // = 0.016, an increment of 0.01 and tempT at 0, samples fall at 0.01 and 0.02 from the frame's
  // start, and 0.004 is carried to the next frame.
  while (tempT < t) {
    tempT += animationIncrement;
    if (trail->duration > 0)
      trail->AddSample(now - t + tempT);
    else
      trail->Clear();
  }
  // The remainder keeps the samples evenly spaced across frames.
  tempT -= t;
  if (trail->duration > 0) trail->UpdateTrail(now, t);
}

bool Qizi::AvoidEventWhenUICover() const {
  eng::Engine& e = eng::Engine::Get();
  if (e.IsPointerOverWidget() || eng::AnyModalOpen(e)) return true;
  return IsPointerOverGameObject(e.pointerPosition());
}

bool Qizi::IsPointerOverGameObject(eng::Vec2 screenPosition) const {
  return !eng::Engine::Get().RaycastAll(screenPosition).empty();
}

bool Qizi::InRange4Luozi(int x, int y) const {
  GameController* gc = GameController::Get();
  // Without a controller the bare shape of the board decides.
  return gc ? !gc->IsOutOfRange4Luozi(x, y) : rules::IsHole(x, y);
}

void Qizi::CreateTargetSelected(int x, int y) {
  GameController* gc = GameController::Get();
  if (!gc) return;
  selectedList.push_back(
      eng::Engine::Get().Instantiate(selected2Prefab, gc->gameObject(), HolePosition(x, y), "Selected2"));
}

void Qizi::PlayFireCircleSpecialEffect() {
  GameController* gc = GameController::Get();
  if (!gc || !gc->fireCirclePrefab) return;
  eng::Engine& e = eng::Engine::Get();
  const eng::Vec3 at = gameObject()->position();
  // Owned by the controller, not the piece: it outlives a piece captured at once.
  eng::GameObject* fx = e.Instantiate(gc->fireCirclePrefab, gc->gameObject(), at, "FireCircle");
  e.Destroy(fx, kFireCircleLife);
}

// Looks at the landing markers alone; the own-hole marker is not in selectedList, so a piece
// dropped at home gives null.
eng::GameObject* Qizi::MatchingMarker() const {
  const eng::Vec3 p = gameObject()->position();
  for (const eng::ObjectHandle& h : selectedList) {
    eng::GameObject* m = h.get();
    if (!m) continue;
    const eng::Vec3 q = m->position();
    if (std::fabs(q.x - p.x) < kMatchWindow && std::fabs(q.y - p.y) < kMatchWindow) return m;
  }
  return nullptr;
}

void Qizi::AnalyzeTargetSelected() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  const rules::Board kinds = gc->Current().board.Kinds();
  // The same rule function that board::Play checks a move with, so the markers and the accepted
  // moves agree.
  for (const rules::Landing& l : rules::LandingsFor(kinds, {indexX, indexY}, type)) CreateTargetSelected(l.to.x, l.to.y);
}

// A value no kind has neither moves nor goes back.
void Qizi::moveAction() {
  const PieceKind* k = FindKind(type);
  if (!k) return;
  GameController* gc = GameController::Get();
  eng::GameObject* marker = MatchingMarker();
  const rules::Cell from{indexX, indexY};
  // The tests below stop at the first failure. The controller's Play comes last because it does
  // more than test: once it accepts, the move is made.
  const rules::Cell to = marker ? MarkerHole(marker) : from;
  // A landing is only ever earned by a kill, and the controller plays only
  // a move the rules allow from where it stands.
  if (!marker || !gc || !InRange4Luozi(to.x, to.y) || !gc->Play({from, to, k->victim(from, to)})) ReturnToOwnHole();
}

// indexX and indexY do not change while the piece is carried, so they still name its hole.
void Qizi::ReturnToOwnHole() {
  sound::Huizi();
  gameObject()->SetPosition(HolePosition(indexX, indexY));
}

void Qizi::ShowLabels() {
  // The conversion to int reads through PieceStat, so the label shows the board's number.
  SetLabel(gameObject(), child::kPieceLevel, "等级：" + std::to_string(int(level)));
  SetLabel(gameObject(), child::kPieceKillNumber, "杀敌数：" + std::to_string(int(killNumer)));
}

void Qizi::ShowKill(const board::Events& ev) {
  if (!ev.counted) return;
  // The promoted piece replaces this object, so its labels and trail are left alone.
  if (ev.promoted) {
    ShowPromotion(ev.promoted->kind);
    return;
  }
  // Every kill from the tenth on plays the sound.
  if (ev.levelled) {
    if (eng::Trail* trail = myTrail.get()) trail->startColor = LevelColor(ev.level);
    sound::Bianshen();
    // The glow is switched on at kills 10 to 19; it stays lit, so later kills need not do it
    // again.
    if (ev.kills < 20)
      if (eng::GameObject* fx = gameObject()->Find(child::kLevelGlow)) fx->SetActive(true);
  }
  ShowLabels();
}

void Qizi::ShowPromotion(int kind) {
  GameController* gc = GameController::Get();
  if (!gc) return;
  sound::Bianshen();
  PlayFireCircleSpecialEffect();
  const eng::Vec3 at = gameObject()->position();
  eng::GameObject* promoted =
      eng::Engine::Get().Instantiate(gc->PrefabFor(kind), gc->gameObject(), {at.x, at.y, 0}, gameObject()->name);
  // The newcomer needs the grid position before it can be taken or sent home.
  if (Qizi* q = promoted->GetComponent<Qizi>()) q->SetIndexs(indexX, indexY);
  // Asked while this piece is still in the grid. A piece that is not there is replaced in the
  // scene alone, and the cell keeps what it holds.
  const bool onBoard = gc->qiziLists[indexX][indexY].get() == gameObject();
  eng::Engine::Get().Destroy(gameObject());
  // The soldier leaves the grid in the same step as the newcomer takes its cell.
  if (onBoard) gc->qiziLists[indexX][indexY].Show(promoted);
}

void Qizi::RefreshKillNumberAndLevel() {
  GameController* gc = GameController::Get();
  if (!gc || !ModelPiece()) return;
  // Commit stores the new state first; the returned events then drive what is shown.
  ShowKill(gc->Commit(board::CountKill(gc->Current(), {indexX, indexY}, gc->GameDraw())));
}

void Qizi::Dianjiang() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  if (!ModelPiece()) {  // not on the board: only the piece changes
    const std::vector<int> kinds = board::PromotedKinds();
    // There is no board state to change here, and the draw does not go through GameDraw.
    ShowPromotion(kinds[eng::RandomInt(0, int(kinds.size()) - 1)]);
    return;
  }
  const board::Events ev = gc->Commit(board::Promote(gc->Current(), {indexX, indexY}, gc->GameDraw()));
  if (ev.promoted) ShowPromotion(ev.promoted->kind);
}

void Qizi::AchivementProcess() {
  GameController* gc = GameController::Get();
  if (!gc) return;
  // FactsOf describes the position; the killer's level and kind are filled in from this piece.
  achievements::KillFacts facts = board::FactsOf(gc->Current());
  facts.killerLevel = level;
  facts.killerType = type;
  gc->Award(facts);
}

void Qizi::SetProgress(int newLevel, int kills) {
  // These assignments go through PieceStat, so they also change the board when the piece stands on
  // it.
  level = newLevel;
  killNumer = kills;
  // Below level 2 the trail keeps the colour it has.
  if (newLevel >= 2)
    if (eng::Trail* trail = myTrail.get()) trail->startColor = LevelColor(newLevel);
  // The glow lights at the tenth kill and stays.
  if (eng::GameObject* fx = gameObject()->Find(child::kLevelGlow)) fx->SetActive(kills >= 10);
  ShowLabels();
}

}  // namespace zorvat
