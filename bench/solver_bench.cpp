#include <benchmark/benchmark.h>

#include <random>

#include "game/board/rules.h"
#include "game/solver/adviser.h"

namespace {

using namespace zorvat;

// A chess-mode opening: the chariot, the horse and the cannon on three
// different starting holes drawn from a seeded generator.
solver::Position ChessOpening(unsigned seed) {
  rules::Board b = rules::StartBoard();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 6);
  for (int kind = rules::kJu; kind <= rules::kPao;) {
    const int x = d(rng), y = d(rng);
    if (!rules::IsStartingHole(x, y) || b[x][y] != rules::kZu) continue;
    b[x][y] = kind++;
  }
  return solver::Position::FromKinds(b);
}

void Report(benchmark::State& state, const solver::Hint& h) {
  state.counters["positions"] = static_cast<double>(h.positions);
  state.counters["left"] = h.outcome.piecesLeft;
}

void BM_NormalOpeningToOne(benchmark::State& state) {
  const auto p = solver::Position::FromKinds(rules::StartBoard());
  solver::Hint h;
  for (auto _ : state) {
    h = solver::BestMove(p, solver::Mode::kNormal);
    benchmark::DoNotOptimize(h);
  }
  Report(state, h);
}
BENCHMARK(BM_NormalOpeningToOne)->Unit(benchmark::kMillisecond);

// Each seed is another opening; 13 and 53 are the slowest of the first 200.
void BM_ChessOpeningToBest(benchmark::State& state) {
  const auto p = ChessOpening(static_cast<unsigned>(state.range(0)));
  solver::Hint h;
  for (auto _ : state) {
    h = solver::BestMove(p, solver::Mode::kChess);
    benchmark::DoNotOptimize(h);
  }
  Report(state, h);
}
BENCHMARK(BM_ChessOpeningToBest)->DenseRange(1, 8)->Arg(13)->Arg(53)->Unit(benchmark::kMillisecond);

// The endless opening is the longest look: 25 kills to the first refill, so
// the look-ahead bounds it.
void BM_EndlessOpeningBounded(benchmark::State& state) {
  const auto p = solver::Position::FromKinds(rules::StartBoard());
  solver::Hint h;
  for (auto _ : state) {
    h = solver::BestMove(p, solver::Mode::kEndless);
    benchmark::DoNotOptimize(h);
  }
  Report(state, h);
  state.counters["kills"] = h.outcome.kills;
  state.counters["score"] = h.outcome.score;
}
BENCHMARK(BM_EndlessOpeningBounded)->Unit(benchmark::kMillisecond);

// A board just refilled to ten pieces, three of them promoted and levelled:
// the search that runs after almost every refill.
void BM_EndlessAfterRefill(benchmark::State& state) {
  solver::Position p;
  const struct {
    int x, y, kind, level, kills;
  } pieces[] = {
      {3, 0, rules::kJu, 2, 14}, {3, 1, rules::kZu, 1, 2}, {3, 2, rules::kZu, 1, 0}, {2, 3, rules::kMa, 1, 9},
      {3, 3, rules::kZu, 1, 1},  {4, 3, rules::kZu, 1, 0}, {5, 3, rules::kPao, 3, 25}, {3, 4, rules::kZu, 1, 0},
      {2, 5, rules::kZu, 1, 0},  {4, 4, rules::kZu, 1, 2},
  };
  for (const auto& q : pieces) p.cells[q.x][q.y] = {q.kind, q.level, q.kills};
  solver::Hint h;
  for (auto _ : state) {
    h = solver::BestMove(p, solver::Mode::kEndless);
    benchmark::DoNotOptimize(h);
  }
  Report(state, h);
  state.counters["kills"] = h.outcome.kills;
  state.counters["score"] = h.outcome.score;
}
BENCHMARK(BM_EndlessAfterRefill)->Unit(benchmark::kMicrosecond);

}  // namespace
