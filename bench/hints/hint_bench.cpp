// The adviser over random games, timed from outside the solver:
//   zorvat_hint_bench --mode normal|chess|endless [--games 200] [--seed 1]
//       [--limit 30] [--check-every 20] [--check-cap 4000000] [--slowest 10]
//       [--position NOTATION]  (one position, rows from y = 6 down, "-./oJMP")
//       [--positions FILE]     (each line of a file like slow_positions.txt)
//       [--first N] [--dump FILE]  (games N.., and every hint's time to a file)
//       [--threads N]      (searchers per hint in modes 1 and 2; cpu is the
//                           calling thread's alone)
//       [--full FULL.bin]  (zorvat_make_book's whole normal game: checks every
//                           normal answer instead of a sample)
// Plays uniform random legal moves (chess openings and endless refills and
// promotions by the game's own rules), asks for a hint at every position with
// a move, prints the latency distribution and the memory a hint takes, and
// checks a sample of the answers against a plain exhaustive search.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/hints/plain_search.h"
#include "game/board/rules.h"
#include "game/solver/adviser.h"

namespace {
// Bytes allocated now and the highest that figure has been. Both are initialised at compile time,
// so allocations made while other globals are constructed are already counted correctly.
std::atomic<long> gLive{0}, gPeak{0};
int gThreads = 1;

void Count(long delta) {
  // fetch_add returns the old total, so delta is added again to get the new one. The loop raises
  // the peak only while this total is higher: a failed exchange reloads peak, and the loop ends
  // once another thread has stored a larger value. Relaxed order is enough because no other data
  // is published through these counters.
  const long now = gLive.fetch_add(delta, std::memory_order_relaxed) + delta;
  long peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
}  // namespace

// Every allocation counted, so a hint's own peak is known to the byte.
void* operator new(size_t n) {
  // malloc(0) may return null, which would look like a failure here, so a request for nothing
  // takes one byte. The count uses the usable size of the block, which can exceed n, because
  // operator delete can ask for the same figure again and the two then cancel.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(long(malloc_usable_size(p)));
  return p;
}
// The array and sized forms all go through the two plain ones, so each block is counted once on
// the way in and once on the way out.
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (!p) return;
  // The size must be read before the block is freed.
  Count(-long(malloc_usable_size(p)));
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace zorvat;
using solver::Mode;
using solver::Position;

struct Options {
  Mode mode = Mode::kNormal;
  int games = 200;
  unsigned seed = 1;
  double limit = 30;  // seconds, as the game's own give-up
  // 0 turns checking off, even when a whole-game table is loaded.
  int checkEvery = 20;
  // Positions the plain search may store before it gives up and leaves the answer unchecked.
  size_t checkCap = 4'000'000;
  int slowest = 10;
  int first = 0;     // games first .. first + games - 1, to run a mode in parts
  std::string dump;  // one line per hint: wall ms, cpu ms, verdict, pieces, board, positions searched
  std::string full;  // every normal-mode position valued, from zorvat_make_book
};

// The normal mode's whole game, by enumeration: a check for every answer.
class FullTable {
 public:
  bool Load(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    // The file is a bare array of 64-bit words in the machine's own byte order, so its length
    // gives the number of entries. The second resize below keeps just those really read.
    entries_.resize(size_t(std::ftell(f)) / sizeof(uint64_t));
    std::fseek(f, 0, SEEK_SET);
    entries_.resize(std::fread(entries_.data(), sizeof(uint64_t), entries_.size(), f));
    std::fclose(f);
    // The value sits above the key bits, so comparing whole words would order by value first;
    // Value's binary search needs the order of the keys alone.
    std::sort(entries_.begin(), entries_.end(), [](uint64_t a, uint64_t b) { return (a & kKey) < (b & kKey); });
    int n = 0;
    // Numbers the holes 0, 1, 2... with x outside and y inside. The numbers are bit positions in
    // the keys, so they have to match the numbering the file was written with.
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y) hole_[x][y] = rules::IsHole(x, y) ? n++ : -1;
    return !entries_.empty();
  }
  bool empty() const { return entries_.empty(); }

  // 0 when the position is not one the normal mode reaches.
  int Value(const Position& p) const {
    // A position is looked up by the smallest occupancy mask among its eight rotations and
    // reflections, since the table is keyed by one image of each such group. Piece kinds are
    // ignored, which suits the normal mode only. hole_ is filled by Load, so callers test empty()
    // first.
    uint64_t best = ~uint64_t{0};
    for (int s = 0; s < 8; ++s) {
      uint64_t occ = 0;
      for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y) {
          if (!rules::IsHole(x, y) || p.cells[x][y].kind == rules::kEmpty) continue;
          int u = x, v = y;
          // The swap comes first, then the mirrors. With s = 5, hole (3, 1) becomes (1, 3) and
          // then (5, 3). The shift below relies on every symmetry taking holes to holes.
          if (s & 4) std::swap(u, v);
          if (s & 1) u = 6 - u;
          if (s & 2) v = 6 - v;
          occ |= uint64_t{1} << hole_[u][v];
        }
      best = std::min(best, occ);
    }
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), best,
                                     [](uint64_t e, uint64_t k) { return (e & kKey) < k; });
    // lower_bound gives the first key not below the wanted one, so equality still has to be tested
    // before the value is taken from the bits above 40.
    return it != entries_.end() && (*it & kKey) == best ? int(*it >> 40) : 0;
  }

 private:
  // The low 40 bits hold the occupancy mask, the bits above them the fewest pieces that can be
  // left.
  static constexpr uint64_t kKey = (uint64_t{1} << 40) - 1;
  std::vector<uint64_t> entries_;
  int hole_[7][7];
};

FullTable gFull;

std::string Notation(const Position& p) {
  std::string s;
  // The top row comes first, in the form --position and --positions accept, so a printed position
  // can be pasted back into a run.
  for (int y = 6; y >= 0; --y) {
    for (int x = 0; x < 7; ++x) {
      if (!rules::IsHole(x, y)) {
        s += '-';
        continue;
      }
      switch (p.cells[x][y].kind) {
        case rules::kZu: s += 'o'; break;
        case rules::kJu: s += 'J'; break;
        case rules::kMa: s += 'M'; break;
        case rules::kPao: s += 'P'; break;
        default: s += '.';
      }
    }
    if (y) s += '/';
  }
  return s;
}

// Every move rules.h allows, in the board's scan order.
std::vector<solver::Move> RulesMoves(const Position& p) {
  // Run picks its random move by index from this list, so the order is part of what makes a seed
  // replay the same game.
  std::vector<solver::Move> out;
  const rules::Board b = p.Kinds();
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (b[x][y] != rules::kEmpty)
        for (const rules::Landing& l : rules::LandingsFor(b, {x, y}, b[x][y])) out.push_back({{x, y}, l.to, l.victim});
  return out;
}

Position Opening(Mode mode, std::mt19937& rng) {
  Position p = Position::FromKinds(rules::StartBoard());
  if (mode != Mode::kChess) return p;
  std::uniform_int_distribution<int> d(0, 6);
  // Turns three of the starting soldiers into one piece of each other kind. A draw that misses a
  // starting hole or hits a piece already changed is thrown away, and kind moves on only after a
  // successful placing.
  for (int kind = rules::kJu; kind <= rules::kPao;) {
    const int x = d(rng), y = d(rng);
    if (!rules::IsStartingHole(x, y) || p.cells[x][y].kind != rules::kZu) continue;
    p.cells[x][y] = {kind++, 1, 0};
  }
  return p;
}

// The endless mode's refill: back to 8-10 pieces, new soldiers on free holes.
void Refill(Position& p, std::mt19937& rng) {
  int count = p.Count();
  if (count > 7) return;
  // The target is 8, 9 or 10. With 7 pieces left and a draw of 2 the target is 9, so two soldiers
  // are added.
  const int target = 7 + std::uniform_int_distribution<int>(1, 3)(rng);
  std::uniform_int_distribution<int> d(0, 6);
  while (count < target) {
    const int x = d(rng), y = d(rng);
    // Draws off the board or on an occupied hole are repeated without counting.
    if (!rules::IsHole(x, y) || p.cells[x][y].kind != rules::kEmpty) continue;
    p.cells[x][y] = {rules::kZu, 1, 0};
    ++count;
  }
}

// Runs one hint with the game's own give-up: a flag set after the limit.
struct Timed {
  solver::Hint hint;
  double ms = 0;
  double cpuMs = 0;  // the thread's own time: what a busy machine does not blur
  // Highest live total during the call less the total at its start, so memory still held from
  // earlier hints is left out.
  long peakBytes = 0;
};

// A line of /proc/self/status in kB (VmRSS now, VmHWM the peak so far).
long StatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atol(line + n + 1);
  std::fclose(f);
  return kb;
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

class Watchdog {
 public:
  Timed Run(const Position& p, Mode mode, double limitSeconds) {
    // These locals are shared with the thread by reference, so it must be joined before Run
    // returns.
    solver::CancelFlag flag{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread dog([&] {
      std::unique_lock lock(m);
      // wait_for returns the value of done: true when the hint finished first, false when the
      // limit passed, and only then is the search told to stop.
      if (!cv.wait_for(lock, std::chrono::duration<double>(limitSeconds), [&] { return done; })) flag = true;
    });
    // Read after the thread has been created, so the memory its creation takes is not charged to
    // the hint. The peak is reset to the same level, otherwise an earlier, larger hint would hide
    // this one's.
    const long before = gLive.load();
    gPeak.store(before);
    Timed t;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    t.hint = solver::BestMove(p, mode, &flag, gThreads);
    t.cpuMs = ThreadCpuMs() - cpuStart;
    t.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    t.peakBytes = gPeak.load() - before;
    {
      // Setting done under the mutex means the change cannot fall between the waiter's test and
      // its sleep, where the notification would be lost and the join would last until the limit.
      std::lock_guard lock(m);
      done = true;
    }
    cv.notify_one();
    dog.join();
    return t;
  }
};

struct Sample {
  double ms, cpuMs;
  std::string position;
  int count;
  solver::Hint hint;
};

double Percentile(std::vector<double> v, double q) {
  // Also keeps v.size() - 1 below from wrapping round.
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Nearest rank: of ten values, q = 0.5 gives ceil(5) - 1 = 4, the fifth smallest, and q = 0.99
  // gives ceil(9.9) - 1 = 9, the largest. No interpolation takes place, so the result is a time
  // that was really measured.
  const size_t i = std::min(v.size() - 1, size_t(std::ceil(q * double(v.size()))) - (q > 0 ? 1 : 0));
  return v[i];
}

// Returns an empty string when the answer agrees with the plain search (or
// the plain search was too big to finish), else what is wrong.
std::string Check(const Position& p, Mode mode, const solver::Hint& h, const Options& o, int* checked) {
  const std::vector<solver::Move> legal = RulesMoves(p);
  const auto isLegal = [&](const solver::Move& m) { return std::find(legal.begin(), legal.end(), m) != legal.end(); };
  // A search that was stopped has no final answer to compare.
  if (h.verdict == solver::Verdict::kCancelled) return "";
  if (h.verdict != solver::Verdict::kNoMoveLeft && !isLegal(h.move)) return "illegal move";
  if (mode == Mode::kEndless) {
    // Every capture removes one piece and the lookahead ends at the refill, so 9 pieces allow 2
    // captures and 8 or fewer allow 1. Beyond four captures the plain search, which keeps no memo,
    // is skipped.
    const int depth = std::min(std::max(p.Count() - 7, 1), solver::kEndlessLookahead);
    if (depth > 4) return "";
    const bench::PlainLine want = bench::PlainEndless(p, depth);
    ++*checked;
    // Promotions are averaged in thirds, so the two sums may differ by rounding.
    if (std::abs(want.kills - h.outcome.kills) > 1e-6 || std::abs(want.score - h.outcome.score) > 1e-6)
      return "endless value " + std::to_string(h.outcome.kills) + "/" + std::to_string(h.outcome.score) + " want " +
             std::to_string(want.kills) + "/" + std::to_string(want.score);
    return "";
  }
  std::optional<bench::PlainFewestResult> plain;
  if (mode == Mode::kNormal && !gFull.empty()) {
    // With the table loaded, the position and the result of each legal move are looked up instead
    // of searched, in the same shape PlainFewest returns.
    bench::PlainFewestResult r{gFull.Value(p), {}};
    for (const solver::Move& m : legal) r.after.push_back({m, gFull.Value(solver::Apply(p, m, mode))});
    if (r.value == 0) return "not a normal-mode position";
    plain = r;
  } else {
    // Comes back empty when the cap was reached, which counts as unchecked, not as wrong.
    plain = bench::PlainFewest(p, o.checkCap);
  }
  if (!plain) return "";
  ++*checked;
  if (h.outcome.piecesLeft != plain->value)
    return "fewest " + std::to_string(h.outcome.piecesLeft) + " want " + std::to_string(plain->value);
  bool allEqual = true;
  // Stays -1 unless the hint's move is among the listed ones, so it can never equal a real value.
  int after = -1;
  for (const auto& [m, v] : plain->after) {
    allEqual = allEqual && v == plain->value;
    if (m == h.move) after = v;
  }
  // Moves leading to 3, 3 and 3 make the choice indifferent, so kNoMoveHelps is expected; 3 and 4
  // call for kMove. When every move still leads to a single piece the answer is kMove too, since
  // the best end is within reach.
  const solver::Verdict verdict = plain->after.empty()                   ? solver::Verdict::kNoMoveLeft
                                  : allEqual && plain->value > 1 ? solver::Verdict::kNoMoveHelps
                                                                 : solver::Verdict::kMove;
  if (h.verdict != verdict) return "verdict " + std::to_string(int(h.verdict)) + " want " + std::to_string(int(verdict));
  // Several moves may be equally good, so any one that keeps the best value is accepted.
  if (!plain->after.empty() && after != plain->value) return "the move leads to " + std::to_string(after);
  return "";
}

// One position, asked twice (a cold table, then a warm one).
int RunOne(const Options& o, const std::string& notation) {
  Watchdog dog;
  const Position p = Position::FromDiagram(notation);
  for (int round = 0; round < 2; ++round) {
    const Timed t = dog.Run(p, o.mode, o.limit);
    std::printf("%s: verdict %d, left %d, move (%d,%d)->(%d,%d), %ld positions, %.2f ms (cpu %.2f), %.2f MB\n",
                Notation(p).c_str(), int(t.hint.verdict), t.hint.outcome.piecesLeft, t.hint.move.from.x,
                t.hint.move.from.y, t.hint.move.to.x, t.hint.move.to.y, t.hint.positions, t.ms, t.cpuMs,
                double(t.peakBytes) / (1 << 20));
  }
  if (o.checkEvery > 0) {
    int checked = 0;
    // Asks a third time, so the answer checked comes from a warm table.
    const Timed t = dog.Run(p, o.mode, o.limit);
    const std::string fault = Check(p, o.mode, t.hint, o, &checked);
    std::printf("check: %s\n", checked ? (fault.empty() ? "agrees" : fault.c_str()) : "too big for the plain search");
  }
  return 0;
}

// Each position of a file of lines "mode board pieces note", cold: the table
// the hints share is as the earlier lines left it.
int RunFile(const Options& o, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 2;
  Watchdog dog;
  char line[512];
  int wrong = 0;
  while (std::fgets(line, sizeof line, f)) {
    char mode[16], board[64], left[8];
    // The widths leave room for the terminating zero in each buffer. Comment lines and lines with
    // fewer than three fields are skipped.
    if (line[0] == '#' || std::sscanf(line, "%15s %63s %7s", mode, board, left) != 3) continue;
    const Mode m = std::string(mode) == "chess" ? Mode::kChess : std::string(mode) == "endless" ? Mode::kEndless : Mode::kNormal;
    const Timed t = dog.Run(Position::FromDiagram(board), m, o.limit);
    const bool gave = t.hint.verdict == solver::Verdict::kCancelled;
    // A hint that gave up, or a line whose expected count is "?", cannot be wrong; the exit code
    // reflects only real disagreements.
    const bool agrees = gave || left[0] == '?' || t.hint.outcome.piecesLeft == std::atoi(left);
    wrong += !agrees;
    std::printf("%-7s %s  %8.2f ms (cpu %8.2f)  %s %d%s\n", mode, board, t.ms, t.cpuMs, gave ? "gave up" : "left",
                gave ? 0 : t.hint.outcome.piecesLeft, agrees ? "" : "  WRONG");
  }
  std::fclose(f);
  return wrong ? 1 : 0;
}

int Run(const Options& o) {
  Watchdog dog;
  // Taken before the first hint, so a table loaded by --full belongs to the base and not to the
  // growth.
  const long baseKb = StatusKb("VmRSS");
  std::vector<Sample> samples;
  int gaveUp = 0, gamesWithGiveUp = 0, gamesWithSecond = 0, checked = 0, wrong = 0, hints = 0;
  long peakBytes = 0;
  std::FILE* dump = o.dump.empty() ? nullptr : std::fopen(o.dump.c_str(), "w");
  for (int g = o.first; g < o.first + o.games; ++g) {
    // Each game has its own generator, so game 5 of seed 1 starts from 1000008 whether it is
    // reached from game 0 or through --first 5. Splitting a mode into parts gives the same games.
    std::mt19937 rng(o.seed * 1000003u + unsigned(g));
    Position p = Opening(o.mode, rng);
    bool gameGaveUp = false, gameSecond = false;
    // The refills can keep an endless game alive, so the number of steps is bounded.
    for (int step = 0; step < 2000; ++step) {
      const std::vector<solver::Move> moves = RulesMoves(p);
      if (moves.empty()) break;
      const Timed t = dog.Run(p, o.mode, o.limit);
      ++hints;
      peakBytes = std::max(peakBytes, t.peakBytes);
      samples.push_back({t.ms, t.cpuMs, Notation(p), p.Count(), t.hint});
      if (dump)
        std::fprintf(dump, "%.3f %.3f %d %d %s %ld\n", t.ms, t.cpuMs, int(t.hint.verdict), p.Count(), Notation(p).c_str(),
                     t.hint.positions);
      if (t.hint.verdict == solver::Verdict::kCancelled) {
        ++gaveUp;
        gameGaveUp = true;
        std::printf("gave up after %.0f ms: %s\n", t.ms, Notation(p).c_str());
      }
      gameSecond = gameSecond || t.ms >= 1000;
      // With the default of 20, hints 20, 40, 60... are checked, counted over the whole run and
      // not per game. The table makes a check cheap enough to do for every normal-mode hint.
      if (o.checkEvery > 0 && (hints % o.checkEvery == 0 || (o.mode == Mode::kNormal && !gFull.empty()))) {
        const std::string fault = Check(p, o.mode, t.hint, o, &checked);
        if (!fault.empty()) {
          ++wrong;
          std::printf("WRONG (%s): %s\n", fault.c_str(), Notation(p).c_str());
        }
      }
      const solver::Move m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
      // Drawn on every step, promotion or not, so the number of draws per move does not depend on
      // it.
      const int promoteTo = std::uniform_int_distribution<int>(rules::kJu, rules::kPao)(rng);
      p = solver::Apply(p, m, o.mode, promoteTo);
      if (o.mode == Mode::kEndless) Refill(p, rng);
    }
    // A run that is cut short still leaves its finished games in the file.
    if (dump) std::fflush(dump);
    gamesWithGiveUp += gameGaveUp;
    gamesWithSecond += gameSecond;
    std::fflush(stdout);
  }
  std::vector<double> ms, cpu;
  for (const Sample& s : samples) {
    ms.push_back(s.ms);
    cpu.push_back(s.cpuMs);
  }
  const char* name = o.mode == Mode::kNormal ? "normal" : o.mode == Mode::kChess ? "chess" : "endless";
  std::printf("mode %s: %d games, %zu positions\n", name, o.games, samples.size());
  std::printf("  wall: p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  worst %.2f ms\n", Percentile(ms, 0.5), Percentile(ms, 0.9),
              Percentile(ms, 0.99), Percentile(ms, 1.0));
  std::printf("  cpu: p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  worst %.2f ms\n", Percentile(cpu, 0.5),
              Percentile(cpu, 0.9), Percentile(cpu, 0.99), Percentile(cpu, 1.0));
  std::printf("  gave up %d (in %d games), games with a hint of 1 s or more: %d\n", gaveUp, gamesWithGiveUp,
              gamesWithSecond);
  std::printf("  memory: a hint's allocations peak at %.2f MB; resident pages grew by %.1f MB over the run "
              "(the table the hints share, as far as it was touched, the book, the search)\n",
              double(peakBytes) / (1 << 20), double(StatusKb("VmHWM") - baseKb) / 1024);
  std::printf("  checked %d answers against %s: %d wrong\n", checked,
              gFull.empty() || o.mode != Mode::kNormal ? "the plain search" : "the whole-game table", wrong);
  // Slowest first, for the list below; the percentiles were taken from separate copies.
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms > b.ms; });
  for (int i = 0; i < o.slowest && i < int(samples.size()); ++i)
    std::printf("  slow %.2f ms (cpu %.2f)  %2d pieces  left %d  %ld positions  %s\n", samples[i].ms, samples[i].cpuMs, samples[i].count,
                samples[i].hint.outcome.piecesLeft, samples[i].hint.positions, samples[i].position.c_str());
  return wrong ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string one, file;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    // Any mode other than chess or endless is taken as normal.
    if (k == "--mode")
      o.mode = v == "chess" ? Mode::kChess : v == "endless" ? Mode::kEndless : Mode::kNormal;
    else if (k == "--games")
      o.games = std::stoi(v);
    else if (k == "--seed")
      o.seed = unsigned(std::stoul(v));
    else if (k == "--limit")
      o.limit = std::stod(v);
    else if (k == "--check-every")
      o.checkEvery = std::stoi(v);
    else if (k == "--check-cap")
      o.checkCap = size_t(std::stoull(v));
    else if (k == "--first")
      o.first = std::stoi(v);
    else if (k == "--dump")
      o.dump = v;
    else if (k == "--full")
      o.full = v;
    else if (k == "--position")
      one = v;
    else if (k == "--positions")
      file = v;
    else if (k == "--threads")
      gThreads = std::max(1, std::stoi(v));
    else if (k == "--slowest")
      o.slowest = std::stoi(v);
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  // Loaded before any run starts, because Check decides by gFull.empty() which reference to use.
  // Exit code 2 marks a bad option or an unreadable file, 1 a wrong answer.
  if (!o.full.empty() && !gFull.Load(o.full)) {
    std::fprintf(stderr, "cannot read %s\n", o.full.c_str());
    return 2;
  }
  if (!file.empty()) return RunFile(o, file);
  return one.empty() ? Run(o) : RunOne(o, one);
}
