#include "game/solver/adviser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "game/solver/bitboard.h"
#include "game/solver/book.h"
#include "game/solver/bounds.h"

namespace zorvat::solver {
namespace {

// Kills come before score: no line's score reaches this many points.
constexpr double kKillWeight = 1000;
constexpr double kTieEpsilon = 1e-9;
// How often the search looks at the cancel flag, in positions.
constexpr long kCancelCheckMask = 4095;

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

// What the fewest-pieces search has proved of a position: the fewest pieces
// it can reach lie in [lo, hi].
constexpr int kUnknownHi = 63;
struct Known {
  int lo = 0, hi = kUnknownHi;
};

// Modes 1 and 2 have at most one piece of each promoted kind, so a position
// fits one word: the occupied holes, then each kind's hole (plus one, zero
// when it is gone). The least of the eight images names it.
constexpr int kKeyBits = 51;
constexpr uint64_t kKeyMask = (uint64_t{1} << kKeyBits) - 1;
constexpr uint64_t kHolesMask = (uint64_t{1} << kHoles) - 1;

struct HoleMaps {
  int8_t to[kSymmetries][kHoles];
  HoleMaps() {
    for (int s = 0; s < kSymmetries; ++s)
      for (int h = 0; h < kHoles; ++h) to[s][h] = int8_t(MapHole(h, s));
  }
};

const HoleMaps& Maps() {
  static const HoleMaps m;
  return m;
}

uint64_t CanonicalPlane(uint64_t occ) {
  uint64_t images[kSymmetries];
  TransformPlaneAll(occ, images);
  return *std::min_element(images, images + kSymmetries);
}

// False when a kind has two pieces: such a board never arises in modes 1
// and 2, and goes to the wide table instead.
bool PackedKey(const Bits& b, uint64_t* key) {
  int at[4] = {-1, -1, -1, -1};
  for (uint64_t rest = b.occ & (b.lo | b.hi); rest; rest &= rest - 1) {
    const int h = __builtin_ctzll(rest);
    int& slot = at[b.KindAt(h)];
    if (slot >= 0) return false;
    slot = h;
  }
  if (at[1] < 0 && at[2] < 0 && at[3] < 0) {
    *key = CanonicalPlane(b.occ);
    return true;
  }
  const HoleMaps& m = Maps();
  uint64_t images[kSymmetries];
  TransformPlaneAll(b.occ, images);
  uint64_t best = ~uint64_t{0};
  for (int s = 0; s < kSymmetries; ++s) {
    uint64_t k = images[s];
    for (int kind = 1; kind <= 3; ++kind)
      if (at[kind] >= 0) k |= uint64_t(m.to[s][at[kind]] + 1) << (kHoles + 6 * (kind - 1));
    best = std::min(best, k);
  }
  *key = best;
  return true;
}

// A fixed table of one word per position. Every entry is a proven fact, so
// losing one to a newcomer costs time, never the answer. A newcomer always
// gets in (else a table full of earlier hints' positions would leave the
// current search nowhere to write); within its bucket the entry with the
// smallest search behind it makes room, so the large proofs, the costly ones
// to redo, stay.
//
// The key is first mixed by a bijection of its 51 bits; the low bits of the
// mix pick the bucket, so only the rest need be stored, which leaves room in
// the word for the size of the search.
class PackedMemo {
 public:
  // Zeroed pages from the system: a page costs memory only once a position
  // lands on it, and a hint need not clear 16 MB before it starts. One more
  // line, so the buckets can start on a line of their own.
  explicit PackedMemo(int bits)
      : raw_(static_cast<uint64_t*>(std::calloc((size_t{1} << bits) + kWays, sizeof(uint64_t)))),
        indexBits_(bits - kWayBits),
        mask_((size_t{1} << indexBits_) - 1) {
    // A smaller table would need more of each key than a word keeps, and
    // two positions could then pass for one.
    if (indexBits_ < kKeyBits - kRestBits) throw std::invalid_argument("adviser table smaller than its keys allow");
    if (!raw_) throw std::bad_alloc();
    slots_ = reinterpret_cast<uint64_t*>((reinterpret_cast<uintptr_t>(raw_.get()) + 63) & ~uintptr_t{63});
  }

  // A bucket is one cache line; asking for it before the moves are listed
  // lets the wait for memory overlap with that work.
  void Prefetch(uint64_t key) const { __builtin_prefetch(Bucket(Scramble(key))); }

  Known Find(uint64_t key) const {
    const uint64_t v = Scramble(key);
    const uint64_t rest = v >> indexBits_;
    const uint64_t* b = Bucket(v);
    for (int i = 0; i < kWays; ++i) {
      const uint64_t e = Load(b[i]);
      if ((e & kRestMask) == rest && e != 0) return Unpack(e);
    }
    return {};
  }

  // What is known already stays known: the bounds only narrow. `work` is
  // the positions the search behind the fact took.
  void Store(uint64_t key, Known k, long work) {
    const uint64_t v = Scramble(key);
    const uint64_t rest = v >> indexBits_;
    uint64_t* b = Bucket(v);
    const int size = SizeClass(work);
    int victim = 0, victimSize = 99;
    for (int i = 0; i < kWays; ++i) {
      const uint64_t e = Load(b[i]);
      if (e == 0) {
        Save(b[i], Pack(rest, k, size));
        return;
      }
      if ((e & kRestMask) == rest) {
        const Known old = Unpack(e);
        Save(b[i], Pack(rest, {std::max(old.lo, k.lo), std::min(old.hi, k.hi)}, std::max(size, SizeOf(e))));
        return;
      }
      if (SizeOf(e) < victimSize) {
        victim = i;
        victimSize = SizeOf(e);
      }
    }
    Save(b[victim], Pack(rest, k, size));
  }

 private:
  static constexpr int kWayBits = 3;
  static constexpr int kWays = 1 << kWayBits;  // eight words: one cache line
  // The rest of the mixed key for the smallest table, the private one.
  static constexpr int kRestBits = kKeyBits - 13;
  static constexpr uint64_t kRestMask = (uint64_t{1} << kRestBits) - 1;
  static constexpr int kLoShift = kRestBits, kHiShift = kRestBits + 6, kSizeShift = kRestBits + 12;

  // Odd multipliers and shifts below the width keep it a bijection, so two
  // keys of one bucket never share the rest.
  static uint64_t Scramble(uint64_t key) {
    uint64_t v = key;
    v ^= v >> 26;
    v = (v * 0xff51afd7ed558ccdULL) & kKeyMask;
    v ^= v >> 25;
    v = (v * 0xc4ceb9fe1a85ec53ULL) & kKeyMask;
    return v ^ (v >> 26);
  }
  uint64_t* Bucket(uint64_t v) const { return slots_ + ((v & mask_) << kWayBits); }

  // Searchers of one hint share the table: each entry is read and written
  // whole, so a race can lose a fact (time only) but never mix two.
  static uint64_t Load(const uint64_t& w) { return __atomic_load_n(&w, __ATOMIC_RELAXED); }
  static void Save(uint64_t& w, uint64_t v) { __atomic_store_n(&w, v, __ATOMIC_RELAXED); }

  // The search's size to a factor of two, in five bits.
  static int SizeClass(long work) { return std::min(31, 63 - __builtin_clzll(uint64_t(work) | 1)); }
  static int SizeOf(uint64_t e) { return int((e >> kSizeShift) & 31); }

  static uint64_t Pack(uint64_t rest, Known k, int size) {
    return rest | uint64_t(k.lo) << kLoShift | uint64_t(k.hi) << kHiShift | uint64_t(size) << kSizeShift;
  }
  static Known Unpack(uint64_t e) { return {int((e >> kLoShift) & 63), int((e >> kHiShift) & 63)}; }

  struct Free {
    void operator()(uint64_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint64_t[], Free> raw_;
  uint64_t* slots_;
  int indexBits_;
  size_t mask_;
};

struct KeyHash {
  size_t operator()(Key k) const { return Mix(k.a ^ Mix(k.b)); }
};

// Packed entries in the fixed table; the rare board with two pieces of a
// kind in a map of its own, bounded by a count of entries. A search names a
// position once and finds and stores it under that name: the eight images
// cost as much as the rest of a visit.
class Memo {
 public:
  struct Name {
    bool packed;
    uint64_t key;
  };

  explicit Memo(PackedMemo* packed) : packed_(packed) {}

  static Name NameOf(const Bits& b) {
    Name n{};
    n.packed = PackedKey(b, &n.key);
    return n;
  }

  void Prefetch(Name n) const {
    if (n.packed) packed_->Prefetch(n.key);
  }

  Known Find(const Bits& b, Name n) const {
    if (n.packed) return packed_->Find(n.key);
    const auto it = wide_.find(Canonical(b));
    return it == wide_.end() ? Known{} : it->second;
  }

  void Store(const Bits& b, Name n, Known k, long work) {
    if (n.packed) return packed_->Store(n.key, k, work);
    if (wide_.size() >= kWideEntries) wide_.clear();
    Known& old = wide_[Canonical(b)];
    old = {std::max(old.lo, k.lo), std::min(old.hi, k.hi)};
  }

 private:
  static constexpr size_t kWideEntries = size_t{1} << 18;
  PackedMemo* packed_;
  std::unordered_map<Key, Known, KeyHash> wide_;
};

class Searcher {
 public:
  // `cancel` is the caller's; `done`, if any, is set when another searcher
  // of the same hint has the answer; past `limit` positions (0: none) it
  // stops as if cancelled.
  explicit Searcher(const CancelFlag* cancel, const CancelFlag* done = nullptr, long limit = 0)
      : cancel_(cancel), done_(done), limit_(limit) {}

  bool Stopped() const { return stopped_; }
  long Positions() const { return positions_; }

 protected:
  // True when the search must give up; looks at the flag now and then.
  bool Tick() {
    if (stopped_) return true;
    if ((++positions_ & kCancelCheckMask) == 0 && (Set(cancel_) || Set(done_) || (limit_ && positions_ >= limit_)))
      stopped_ = true;
    return stopped_;
  }

 private:
  static bool Set(const CancelFlag* f) { return f && f->load(std::memory_order_relaxed); }

  const CancelFlag* cancel_;
  const CancelFlag* done_;
  long limit_;
  bool stopped_ = false;
  long positions_ = 0;
};

// Moves whose boards are already proved to leave `beta` or more (a sleep
// set). After a failed move c, a later sibling a that c does not touch need
// not try c again: a then c is the board of c then a, a child of a failed
// board, so it fails too. Only facts are stored, so the table stays sound.
struct Sleep {
  static constexpr int kMax = 32;  // more are dropped: a missing one costs time only (16 searched as 128 did on two of the slowest boards)
  struct Entry {
    uint64_t fp;
    uint8_t from, to;
  };
  int n = 0;
  uint64_t froms = 0;  // a quick no for most moves
  Entry e[kMax];
  void Clear() {
    n = 0;
    froms = 0;
  }
  void Add(const Entry& x) {
    if (n == kMax) return;
    e[n++] = x;
    froms |= uint64_t{1} << x.from;
  }
  bool Has(BitMove m) const {
    if (!((froms >> m.from) & 1)) return false;
    for (int j = 0; j < n; ++j)
      if (e[j].from == m.from && e[j].to == m.to) return true;
    return false;
  }
};

// Modes 1 and 2: the fewest pieces any line leaves. Solve(b, count, beta)
// asks whether fewer than `beta` pieces can be reached: a result below
// `beta` is a number of pieces some line reaches, a result of `beta` or more
// a floor no line goes under. Floors come from the table, the book and, for
// soldiers alone, from the proof that one piece is out of reach.
//
// Some positions hide their best line behind subtrees of millions of
// positions in the board's own move order, and which order finds it fast
// differs per position. So a question is asked in attempts with a growing
// budget of positions, each walking another of the board's eight images in
// its own order; an attempt over its budget is dropped, and what it proved
// stays in the table, which holds every image under one key. The budget is
// each move's own: one move whose answer is costly does not use up the
// attempt of the moves after it.
class Fewest : public Searcher {
 public:
  // Searchers with another `seed` walk the moves in other orders.
  Fewest(const CancelFlag* cancel, const CancelFlag* done, long limit, PackedMemo* packed, int seed)
      : Searcher(cancel, done, limit), memo_(packed), seed_(seed) {}

  // Asks every move of `root` not yet `done` whether it reaches `best` or
  // fewer, in attempts, and tells `answer` each result until it says stop.
  template <class Answer, class Done>
  void Race(const Bits& root, const BitMove* moves, int n, int count, int best, Answer answer, Done done) {
    std::vector<int> order(n);
    std::vector<bool> failed(n, false);
    for (int attempt = 0;; ++attempt) {
      for (int i = 0; i < n; ++i) order[i] = i;
      if (attempt > 0 || seed_ > 0)
        for (int i = n - 1; i > 0; --i)
          std::swap(order[i], order[Mix((uint64_t(attempt) * 31 + i) ^ (uint64_t(seed_) << 40)) % uint64_t(i + 1)]);
      bool settled = true;
      const int sym = (attempt + seed_) % kSymmetries;
      for (int i : order) {
        if (done(i)) continue;
        // The moves proved here to leave more than `best` sleep, as below.
        const uint64_t fp = Footprint(moves[i]);
        Sleep sleep;
        for (int k = 0; k < n; ++k)
          if (failed[k] && (Footprint(moves[k]) & fp) == 0)
            sleep.Add({TransformPlane(Footprint(moves[k]), sym), uint8_t(MapHole(moves[k].from, sym)),
                       uint8_t(MapHole(moves[k].to, sym))});
        BeginAttempt(attempt);
        const int r = Solve(Transform(Play(root, moves[i]), sym), count - 1, best + 1, sleep);
        if (Stopped()) return;
        if (dropped_) {
          settled = false;
          continue;
        }
        failed[i] = r > best;
        if (answer(i, r)) return;
      }
      if (settled) return;
    }
  }

  void BeginAttempt(int attempt) {
    budget_ = kFirstBudget << std::min(attempt, 40);
    dropped_ = false;
  }

 private:
  static constexpr long kFirstBudget = 4096;

  bool Out() {
    if (Tick() || dropped_) return true;
    dropped_ = --budget_ < 0;
    return dropped_;
  }

 public:
  int Solve(const Bits& b, int count, int beta) { return Solve(b, count, beta, Sleep{}); }

  int Solve(const Bits& b, int count, int beta, const Sleep& sleep) {
    if (count <= 1) return count;
    if (Out()) return 0;
    const long start = Positions();
    const bool soldiers = (b.lo | b.hi) == 0;
    // The question most asked, one piece or not, settled before the moves
    // are listed: the answer is a floor, which is all the question needs.
    if (soldiers && beta == 2 && count > 2 && OnePieceImpossible(b.occ)) return 2;
    // Named before the moves are listed, and the table's line asked for, so
    // that listing them covers the wait for memory. Positions the book or the
    // last jump settle never reach the table.
    const bool early = count > 2 && !(soldiers && count >= kBookMinPieces);
    Memo::Name name{};
    if (early) {
      name = Memo::NameOf(b);
      memo_.Prefetch(name);
    }
    BitMove moves[kMaxMoves];
    const int n = GenerateMoves(b, moves);
    if (n == 0) return count;
    if (count == 2) return 1;
    int floor = 1;
    if (soldiers && beta > 2 && OnePieceImpossible(b.occ)) {
      floor = 2;
      if (floor >= beta) return floor;
    }
    if (soldiers && count >= kBookMinPieces)
      if (const int v = BookValue(CanonicalPlane(b.occ))) return v;
    if (!early) name = Memo::NameOf(b);
    const Known known = memo_.Find(b, name);
    if (known.hi < beta) return known.hi;
    floor = std::max(floor, known.lo);
    if (floor >= beta) return floor;
    if (!soldiers) {
      // Soldiers' moves first, then the promoted pieces' own, and last those
      // that take a promoted piece: the lines to one piece mostly keep the
      // freest movers to the end (measured on the slowest chess positions).
      const uint64_t promoted = b.lo | b.hi;
      BitMove sorted[kMaxMoves];
      int k = 0;
      for (int rank = 0; rank < 3; ++rank)
        for (int i = 0; i < n; ++i) {
          const int r = (promoted >> moves[i].victim) & 1 ? 2 : (promoted >> moves[i].from) & 1 ? 1 : 0;
          if (r == rank) sorted[k++] = moves[i];
        }
      std::copy(sorted, sorted + n, moves);
    }
    // A child sleeps on the moves asleep here and the moves that failed
    // here before it, those of them it does not touch. Kept per level off
    // the stack, which is small on the web's worker threads; a line's
    // levels are its counts.
    Sleep& failed = failedAt_[count];
    Sleep& next = sleepAt_[count];
    failed.Clear();
    for (int i = 0; i < n; ++i) {
      if (sleep.Has(moves[i])) continue;
      const uint64_t fp = Footprint(moves[i]);
      next.Clear();
      for (int j = 0; j < sleep.n; ++j)
        if ((sleep.e[j].fp & fp) == 0) next.Add(sleep.e[j]);
      for (int j = 0; j < failed.n; ++j)
        if ((failed.e[j].fp & fp) == 0) next.Add(failed.e[j]);
      const int r = Solve(Play(b, moves[i]), count - 1, beta, next);
      if (Stopped() || dropped_) return 0;
      if (r < beta) {
        memo_.Store(b, name, {floor, r}, Positions() - start);
        return r;
      }
      failed.Add({fp, moves[i].from, moves[i].to});
    }
    memo_.Store(b, name, {beta, kUnknownHi}, Positions() - start);
    return beta;
  }

 private:
  Memo memo_;
  int seed_;
  long budget_ = 0;
  bool dropped_ = false;
  // Per thread and kept, so a hint allocates nothing of it: a first large
  // allocation right after many small frees costs glibc a consolidation
  // (measured at a second in the benchmark, after its checker's search).
  struct Levels {
    Sleep sleep[kHoles + 1], failed[kHoles + 1];
  };
  static Levels& ThreadLevels() {
    thread_local Levels levels;
    return levels;
  }
  Sleep* sleepAt_ = ThreadLevels().sleep;
  Sleep* failedAt_ = ThreadLevels().failed;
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

// One table serves the hints of a whole game: it is 16 MB, kept from the
// first hint on, and the positions of one hint are mostly those of the next.
// A second search at the same time (none in the game) takes a small one.
constexpr int kSharedTableBits = 21;
constexpr int kPrivateTableBits = 16;
// About 5 ms of search: a hint that needs more gets its helpers.
constexpr long kSoloPositions = long{1} << 14;

struct SharedTable {
  std::mutex mutex;
  std::unique_ptr<PackedMemo> memo;
};

SharedTable& Shared() {
  static SharedTable t;
  return t;
}

// One searcher's whole answer, on `memo`; see FewestHint.
Hint FewestSearch(const Position& p, const CancelFlag* cancel, const CancelFlag* done, long limit, PackedMemo* memo,
                  int seed) {
  Hint hint;
  const Bits root = BitsOf(p);
  const int count = p.Count();
  BitMove moves[kMaxMoves];
  const int n = GenerateMoves(root, moves);
  hint.outcome.piecesLeft = count;
  Fewest search(cancel, done, limit, memo, seed);
  int best = 1;
  if ((root.lo | root.hi) == 0) {
    best = OnePieceImpossible(root.occ) ? 2 : 1;
    if (count >= kBookMinPieces) best = std::max(best, BookValue(CanonicalPlane(root.occ)));
  }
  // Does some move reach `best`? The moves are asked in attempts (see
  // Fewest), each in another order, so that one whose answer is cheap is not
  // kept waiting behind one whose answer costs millions of positions. When
  // every move is proved to leave more, the question is asked again one piece
  // higher. `floor` keeps what each move is proved to leave at least.
  std::vector<int> floor(n, 0);
  int found = -1;
  while (found < 0 && !search.Stopped()) {
    search.Race(root, moves, n, count, best, [&](int i, int r) {
      if (r <= best) {
        found = i;
        return true;
      }
      floor[i] = r;
      return false;
    }, [&](int i) { return floor[i] > best; });
    if (found < 0) best = *std::min_element(floor.begin(), floor.end());
  }
  // No move helps only when every move keeps the best: each is asked so,
  // until one is proved to leave more.
  bool allEqual = best > 1 && *std::max_element(floor.begin(), floor.end()) <= best;
  if (allEqual && !search.Stopped()) {
    std::vector<bool> keeps(n, false);
    keeps[found] = true;
    search.Race(root, moves, n, count, best, [&](int i, int r) {
      keeps[i] = r <= best;
      allEqual = keeps[i];
      return !allEqual;
    }, [&](int i) { return keeps[i]; });
  }
  hint.positions = search.Positions();
  if (search.Stopped()) {
    hint.verdict = Verdict::kCancelled;
    return hint;
  }
  hint.move = ToMove(moves[found]);
  hint.outcome.piecesLeft = best;
  hint.verdict = allEqual ? Verdict::kNoMoveHelps : Verdict::kMove;
  return hint;
}

Hint FewestHint(const Position& p, const CancelFlag* cancel, int threads) {
  BitMove moves[kMaxMoves];
  if (GenerateMoves(BitsOf(p), moves) == 0) {
    Hint none;
    none.outcome.piecesLeft = p.Count();
    return none;
  }
  SharedTable& shared = Shared();
  std::unique_lock lock(shared.mutex, std::try_to_lock);
  std::unique_ptr<PackedMemo> own;
  PackedMemo* memo;
  if (lock.owns_lock()) {
    if (!shared.memo) shared.memo = std::make_unique<PackedMemo>(kSharedTableBits);
    memo = shared.memo.get();
  } else {
    own = std::make_unique<PackedMemo>(kPrivateTableBits);
    memo = own.get();
  }
  // Most hints take a few milliseconds, less than starting threads costs;
  // one searcher alone tries first, and what it proved stays in the table.
  long solo = 0;
  if (threads > 1) {
    const Hint h = FewestSearch(p, cancel, nullptr, kSoloPositions, memo, 0);
    if (h.verdict != Verdict::kCancelled || (cancel && cancel->load())) return h;
    solo = h.positions;
  }
  // More searchers walk the same question in other orders on the one
  // table; what one proves the others find there. Each answer is exact, so
  // the first to finish is the hint, and the others stop.
  CancelFlag done{false};
  std::vector<Hint> answers(std::max(threads, 1));
  std::vector<std::thread> helpers;
  auto run = [&](int seed) {
    answers[seed] = FewestSearch(p, cancel, &done, 0, memo, seed);
    if (answers[seed].verdict != Verdict::kCancelled) done.store(true);
  };
  for (int seed = 1; seed < threads; ++seed) {
    try {
      helpers.emplace_back(run, seed);
    } catch (const std::system_error&) {
      break;  // no thread to spare: fewer searchers, the same answer
    }
  }
  run(0);
  done.store(true);
  for (std::thread& t : helpers) t.join();
  long positions = solo;
  for (const Hint& h : answers) positions += h.positions;
  Hint hint = answers[0];
  for (const Hint& h : answers)
    if (hint.verdict == Verdict::kCancelled && h.verdict != Verdict::kCancelled) hint = h;
  hint.positions = positions;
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

Position Position::FromDiagram(std::string_view rows) {
  Position p;
  int x = 0, y = 6;
  for (char c : rows) {
    if (c == '/') {
      --y;
      x = 0;
      continue;
    }
    const int kind = c == 'o' ? rules::kZu : c == 'J' ? rules::kJu : c == 'M' ? rules::kMa : c == 'P' ? rules::kPao : rules::kEmpty;
    if (x < 7 && y >= 0 && rules::IsHole(x, y)) p.cells[x][y] = {kind, 1, 0};
    ++x;
  }
  return p;
}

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

Hint BestMove(const Position& p, Mode mode, const CancelFlag* cancel, int threads) {
  if (cancel && cancel->load(std::memory_order_relaxed)) return {Verdict::kCancelled, {}, {}, 0};
  return mode == Mode::kEndless ? EndlessHint(p, cancel) : FewestHint(p, cancel, threads);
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
