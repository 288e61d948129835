#include "game/solver/adviser.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "game/solver/bitboard.h"

namespace zorvat::solver {
namespace {

// Kills come before score: no line's score reaches this many points.
constexpr double kKillWeight = 1000;
constexpr double kTieEpsilon = 1e-9;
// How often the search looks at the cancel flag, in positions.
constexpr long kCancelCheckMask = 4095;
// The fewest-pieces search keeps at most this many positions (24 bytes
// each); past it, new positions are searched again instead of remembered.
constexpr size_t kMaxTableSlots = size_t{1} << 23;

Bits BitsOf(const Position& p) { return FromBoard(p.Kinds()); }

Move ToMove(BitMove m) { return {HoleCell(m.from), HoleCell(m.to), HoleCell(m.victim)}; }

// A position's planes in two words: 33 + 33 + 33 bits.
struct Key {
  uint64_t a = 0, b = 0;
  friend bool operator==(Key, Key) = default;
};

Key Pack(const Bits& x) { return {x.occ | (x.lo << 33), (x.lo >> 31) | (x.hi << 2)}; }

// The least of the eight images, so symmetric positions share one entry.
Key Canonical(const Bits& x) {
  Bits best = x;
  for (int s = 1; s < kSymmetries; ++s) {
    const Bits t = Transform(x, s);
    if (std::tie(t.occ, t.lo, t.hi) < std::tie(best.occ, best.lo, best.hi)) best = t;
  }
  return Pack(best);
}

uint64_t Mix(uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  v *= 0xc4ceb9fe1a85ec53ULL;
  return v ^ (v >> 33);
}

// Open addressing from canonical key to the fewest pieces reachable. Every
// value stored is exact, so nothing is ever replaced.
class FewestTable {
 public:
  FewestTable() : slots_(size_t{1} << 16) {}

  bool Find(Key k, int* value) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Mix(k.a ^ Mix(k.b)) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.value == 0) return false;
      if (s.key == k) {
        *value = s.value - 1;
        return true;
      }
    }
  }

  void Store(Key k, int value) {
    if ((used_ + 1) * 2 > slots_.size()) {
      if (slots_.size() >= kMaxTableSlots) return;
      Grow();
    }
    Insert(k, value);
  }

 private:
  struct Slot {
    Key key;
    int value = 0;  // the value plus one; 0 marks a free slot
  };

  void Insert(Key k, int value) {
    const size_t mask = slots_.size() - 1;
    size_t i = Mix(k.a ^ Mix(k.b)) & mask;
    while (slots_[i].value != 0 && !(slots_[i].key == k)) i = (i + 1) & mask;
    if (slots_[i].value == 0) ++used_;
    slots_[i] = {k, value + 1};
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
      if (s.value != 0) Insert(s.key, s.value - 1);
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

class Searcher {
 public:
  explicit Searcher(const CancelFlag* cancel) : cancel_(cancel) {}

  bool Stopped() const { return stopped_; }
  long Positions() const { return positions_; }

 protected:
  // True when the search must give up; looks at the flag now and then.
  bool Tick() {
    if (stopped_) return true;
    if ((++positions_ & kCancelCheckMask) == 0 && cancel_ && cancel_->load(std::memory_order_relaxed))
      stopped_ = true;
    return stopped_;
  }

 private:
  const CancelFlag* cancel_;
  bool stopped_ = false;
  long positions_ = 0;
};

// Modes 1 and 2: the fewest pieces any line leaves. One piece is the floor,
// so a line reaching it ends the search of its position, and every value
// stored is exact.
//
// Some openings hide their way down to one piece behind subtrees of millions
// of positions in the board's own move order, and which order finds it fast
// differs per opening. So the search runs in attempts with a growing budget
// of positions, each walking another of the board's eight images in its own
// order; an attempt over its budget gives up, and what earlier attempts
// proved stays in the table, which holds every image under one key.
class Fewest : public Searcher {
 public:
  using Searcher::Searcher;

  void BeginAttempt(int attempt, long budget) {
    attempt_ = attempt;
    budget_ = budget;
    gaveUp_ = false;
  }
  bool GaveUp() const { return gaveUp_; }
  bool Interrupted() const { return gaveUp_ || Stopped(); }

  int Solve(const Bits& b, int count) {
    if (Tick()) return 0;
    if (gaveUp_ || --budget_ < 0) {
      gaveUp_ = true;
      return 0;
    }
    if (count <= 1) return count;
    BitMove moves[kMaxMoves];
    const int n = GenerateMoves(b, moves);
    if (n == 0) return count;
    if (count == 2) return 1;
    const Key key = Canonical(b);
    int best;
    if (table_.Find(key, &best)) return best;
    best = count;
    for (int i = 0; i < n && best > 1; ++i) {
      best = std::min(best, Solve(Play(b, moves[i]), count - 1));
      if (Interrupted()) return 0;
    }
    table_.Store(key, best);
    return best;
  }

 private:
  FewestTable table_;
  int attempt_ = 0;
  long budget_ = 0;
  bool gaveUp_ = false;
};

// The endless mode's state: kinds plus what the score and promotions read.
// Kill counts stop at 40, where the last level is reached.
struct EndlessState {
  Bits b;
  std::array<uint8_t, kHoles> level{};
  std::array<uint8_t, kHoles> kills{};
};

constexpr int kKillCap = 40;

struct Value {
  double kills = 0, score = 0;
  double Weighted() const { return kills * kKillWeight + score; }
};

// The kind planes alone do not tell levels and kill counts apart; a hash of
// them goes with the planes into the key.
uint64_t ZobristOf(const EndlessState& s) {
  uint64_t z = 0;
  for (uint64_t rest = s.b.occ; rest; rest &= rest - 1) {
    const int h = __builtin_ctzll(rest);
    const uint64_t code = ((uint64_t(h) * 4 + s.b.KindAt(h)) * 8 + s.level[h]) * 64 + s.kills[h];
    z ^= Mix(code + 0x9e3779b97f4a7c15ULL);
  }
  return z;
}

struct EndlessKey {
  Key planes;
  uint64_t zobrist;
  int depth;
  friend bool operator==(const EndlessKey&, const EndlessKey&) = default;
};

struct EndlessKeyHash {
  size_t operator()(const EndlessKey& k) const {
    return Mix(k.planes.a ^ Mix(k.planes.b ^ Mix(k.zobrist + uint64_t(k.depth))));
  }
};

// Mode 3: the line that kills most, then scores most, before the refill or
// `depth` kills. A soldier's third kill promotes it to a kind drawn at random,
// so that branch counts the average of the three.
class Endless : public Searcher {
 public:
  using Searcher::Searcher;

  Value Search(const EndlessState& s, int count, int depth) {
    if (Tick() || depth == 0) return {};
    BitMove moves[kMaxMoves];
    const int n = GenerateMoves(s.b, moves);
    if (n == 0) return {};
    const EndlessKey key{Pack(s.b), ZobristOf(s), depth};
    if (auto it = table_.find(key); it != table_.end()) return it->second;
    Value best;
    bool any = false;
    for (int i = 0; i < n; ++i) {
      const Value v = AfterMove(s, moves[i], count, depth);
      if (Stopped()) return {};
      if (!any || v.Weighted() > best.Weighted() + kTieEpsilon) best = v;
      any = true;
    }
    table_.emplace(key, best);
    return best;
  }

  Value AfterMove(const EndlessState& s, BitMove m, int count, int depth) {
    const int kind = s.b.KindAt(m.from);
    Value gain{1, double(rules::KillScore(kind, s.level[m.from], s.b.KindAt(m.victim)))};
    if (count - 1 <= 7) return gain;  // the refill comes next; nothing past it is known
    EndlessState next = s;
    next.b = Play(s.b, m);
    const int kills = std::min(s.kills[m.from] + 1, kKillCap);
    next.level[m.to] = s.level[m.from];
    next.kills[m.to] = uint8_t(kills);
    next.level[m.victim] = next.kills[m.victim] = 0;
    next.level[m.from] = next.kills[m.from] = 0;
    if (kind == rules::kZu && kills == 3) {
      Value sum;
      for (int k = rules::kJu; k <= rules::kPao; ++k) {
        EndlessState promoted = next;
        SetKind(promoted.b, m.to, k);
        promoted.level[m.to] = 1;
        promoted.kills[m.to] = 0;
        const Value v = Search(promoted, count - 1, depth - 1);
        sum.kills += v.kills / 3;
        sum.score += v.score / 3;
      }
      return {gain.kills + sum.kills, gain.score + sum.score};
    }
    if (kind != rules::kZu && kills >= 10)
      next.level[m.to] = uint8_t(std::max<int>(next.level[m.to], rules::LevelForKills(kills)));
    const Value v = Search(next, count - 1, depth - 1);
    return {gain.kills + v.kills, gain.score + v.score};
  }

  static void SetKind(Bits& b, int hole, int kind) {
    const uint64_t bit = uint64_t{1} << hole;
    b.lo = (b.lo & ~bit) | (kind & 1 ? bit : 0);
    b.hi = (b.hi & ~bit) | (kind & 2 ? bit : 0);
  }

 private:
  std::unordered_map<EndlessKey, Value, EndlessKeyHash> table_;
};

constexpr long kFirstBudget = 4096;

Hint FewestHint(const Position& p, const CancelFlag* cancel) {
  Hint hint;
  const Bits root = BitsOf(p);
  const int count = p.Count();
  BitMove moves[kMaxMoves];
  const int n = GenerateMoves(root, moves);
  hint.outcome.piecesLeft = count;
  if (n == 0) return hint;
  Fewest search(cancel);
  std::vector<int> value(n, -1);  // exact result after each move, once known
  std::vector<int> order(n);
  for (int attempt = 0;; ++attempt) {
    search.BeginAttempt(attempt, kFirstBudget << std::min(attempt, 40));
    for (int i = 0; i < n; ++i) order[i] = i;
    if (attempt > 0)
      for (int i = n - 1; i > 0; --i) std::swap(order[i], order[Mix(uint64_t(attempt) * 31 + i) % uint64_t(i + 1)]);
    bool done = false;
    for (int i : order) {
      if (value[i] < 0) value[i] = search.Solve(Transform(Play(root, moves[i]), attempt % kSymmetries), count - 1);
      if (search.Interrupted()) {
        value[i] = -1;
        break;
      }
      if (value[i] == 1) {
        done = true;
        break;
      }
    }
    if (search.Stopped()) {
      hint.verdict = Verdict::kCancelled;
      hint.positions = search.Positions();
      return hint;
    }
    if (done || !search.GaveUp()) break;
  }
  hint.positions = search.Positions();
  // The first move in the board's order among those known to reach the best.
  int best = count;
  for (int i = 0; i < n; ++i)
    if (value[i] > 0 && value[i] < best) best = value[i];
  bool allEqual = true;
  for (int i = 0; i < n; ++i) allEqual = allEqual && value[i] == best;
  for (int i = 0; i < n; ++i)
    if (value[i] == best) {
      hint.move = ToMove(moves[i]);
      break;
    }
  hint.outcome.piecesLeft = best;
  hint.verdict = allEqual && best > 1 ? Verdict::kNoMoveHelps : Verdict::kMove;
  return hint;
}

Hint EndlessHint(const Position& p, const CancelFlag* cancel) {
  Hint hint;
  EndlessState s;
  s.b = BitsOf(p);
  for (int h = 0; h < kHoles; ++h) {
    if (!s.b.Has(h)) continue;
    const Piece& piece = p.cells[HoleCell(h).x][HoleCell(h).y];
    s.level[h] = uint8_t(std::clamp(piece.level, 1, 5));
    s.kills[h] = uint8_t(std::clamp(piece.kills, 0, kKillCap));
  }
  const int count = p.Count();
  BitMove moves[kMaxMoves];
  const int n = GenerateMoves(s.b, moves);
  hint.outcome.piecesLeft = count;
  if (n == 0) return hint;
  const int depth = std::min(std::max(count - 7, 1), kEndlessLookahead);
  Endless search(cancel);
  Value best;
  for (int i = 0; i < n; ++i) {
    const Value v = search.AfterMove(s, moves[i], count, depth);
    if (search.Stopped()) break;
    if (i == 0 || v.Weighted() > best.Weighted() + kTieEpsilon) {
      best = v;
      hint.move = ToMove(moves[i]);
    }
  }
  hint.positions = search.Positions();
  if (search.Stopped()) {
    hint.verdict = Verdict::kCancelled;
    return hint;
  }
  hint.verdict = Verdict::kMove;
  hint.outcome.kills = best.kills;
  hint.outcome.score = best.score;
  hint.outcome.lookahead = depth;
  return hint;
}

}  // namespace

Position Position::FromKinds(const rules::Board& kinds) {
  Position p;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y) p.cells[x][y].kind = kinds[x][y];
  return p;
}

rules::Board Position::Kinds() const {
  rules::Board b = rules::EmptyBoard();
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (rules::IsHole(x, y)) b[x][y] = cells[x][y].kind;
  return b;
}

int Position::Count() const {
  int n = 0;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      n += rules::IsHole(x, y) && cells[x][y].kind >= rules::kZu && cells[x][y].kind <= rules::kPao;
  return n;
}

Hint BestMove(const Position& p, Mode mode, const CancelFlag* cancel) {
  if (cancel && cancel->load(std::memory_order_relaxed)) return {Verdict::kCancelled, {}, {}, 0};
  return mode == Mode::kEndless ? EndlessHint(p, cancel) : FewestHint(p, cancel);
}

std::vector<Move> LegalMoves(const Position& p) {
  BitMove moves[kMaxMoves];
  const int n = GenerateMoves(BitsOf(p), moves);
  std::vector<Move> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back(ToMove(moves[i]));
  return out;
}

Position Apply(const Position& p, Move m, Mode mode, int promoteTo) {
  Position out = p;
  Piece mover = p.cells[m.from.x][m.from.y];
  out.cells[m.victim.x][m.victim.y] = {};
  out.cells[m.from.x][m.from.y] = {};
  if (mode == Mode::kEndless) {
    ++mover.kills;
    if (mover.kind == rules::kZu && mover.kills == 3)
      mover = {promoteTo, 1, 0};
    else if (mover.kind != rules::kZu && mover.kills >= 10)
      mover.level = std::max(mover.level, rules::LevelForKills(mover.kills));
  }
  out.cells[m.to.x][m.to.y] = mover;
  return out;
}

}  // namespace zorvat::solver
