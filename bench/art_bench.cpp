/*
 * Times the image and sound makers producing their output from nothing, with Google Benchmark
 * repeating each loop body until the timing settles. Two of the functions make a whole set in one
 * pass, the start-up pictures and the clips, while the others time the board, the background, the
 * result chart and the music singly, so a change in a set's time can be compared with its parts.
 * Each result goes through DoNotOptimize, which stops the compiler from dropping work whose
 * outcome nobody reads.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/generate.h"

namespace {

using namespace zorvat;
namespace ag = art::gen;
namespace sg = sounds::gen;

// Everything a first game screen and the menus show, made from scratch
// (the makers behind the caches): what start-up pays on one core.
void BM_ArtStartupSet(benchmark::State& state) {
  // One iteration is the whole list, so the reported time is the sum of all the makers below.
  for (auto _ : state) {
    benchmark::DoNotOptimize(ag::Background(540, 960));
    benchmark::DoNotOptimize(ag::Board());
    benchmark::DoNotOptimize(ag::PieceDisc(0));
    benchmark::DoNotOptimize(ag::PieceDisc(1));
    benchmark::DoNotOptimize(ag::OwnHoleMarker());
    benchmark::DoNotOptimize(ag::LandingMarker());
    benchmark::DoNotOptimize(ag::TokenTablet());
    benchmark::DoNotOptimize(ag::FireCircle());
    benchmark::DoNotOptimize(ag::LevelGlow());
    benchmark::DoNotOptimize(ag::Panel(520, 50, art::PanelStyle::Dark));
    benchmark::DoNotOptimize(ag::Panel(520, 75, art::PanelStyle::Paper));
    benchmark::DoNotOptimize(ag::Panel(480, 600, art::PanelStyle::Paper));
    benchmark::DoNotOptimize(ag::Panel(300, 120, art::PanelStyle::Lacquer));
    benchmark::DoNotOptimize(ag::Panel(300, 120, art::PanelStyle::Glass));
    benchmark::DoNotOptimize(ag::ButtonImage(60, 60, art::ButtonStyle::Icon));
    benchmark::DoNotOptimize(ag::ButtonImage(220, 72, art::ButtonStyle::Primary));
    benchmark::DoNotOptimize(ag::ButtonImage(220, 72, art::ButtonStyle::Secondary));
    benchmark::DoNotOptimize(ag::ButtonImage(220, 60, art::ButtonStyle::Danger));
    benchmark::DoNotOptimize(ag::Checkbox(40, false));
    benchmark::DoNotOptimize(ag::Checkbox(40, true));
    benchmark::DoNotOptimize(ag::SwitchImage(90, 44, false));
    benchmark::DoNotOptimize(ag::SwitchImage(90, 44, true));
    // Badge numbers run from 1 to 12, not from 0.
    for (int i = 1; i <= 12; ++i) benchmark::DoNotOptimize(ag::AchievementBadge(i, 96));
    benchmark::DoNotOptimize(ag::EarnedMark(48));
  }
}
BENCHMARK(BM_ArtStartupSet)->Unit(benchmark::kMillisecond);

void BM_ArtBoard(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ag::Board());
}
BENCHMARK(BM_ArtBoard)->Unit(benchmark::kMillisecond);

void BM_ArtBackground(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ag::Background(540, 960));
}
BENCHMARK(BM_ArtBackground)->Unit(benchmark::kMillisecond);

// The 战绩 chart is drawn anew on each change of mode: thirty games, some
// won, at the size the screen asks for.
void BM_ArtResultChart(benchmark::State& state) {
  std::vector<art::ChartBar> bars;
  // Every seventh game is a win that left 1, five in all (i = 0, 7, 14, 21, 28); the others run
  // from 2 to 14, for example i = 12 gives 2 + 12 = 14.
  for (int i = 0; i < 30; ++i) bars.push_back({i % 7 == 0 ? 1 : 2 + i % 13, i % 7 == 0});
  // Worked out once before the loop, so only the drawing is timed.
  const art::ChartScale scale = art::ChartScaleFor(bars, true);
  for (auto _ : state) benchmark::DoNotOptimize(art::ResultChart(bars, scale, 788, 660));
}
BENCHMARK(BM_ArtResultChart)->Unit(benchmark::kMillisecond);

// All six clips from scratch.
void BM_SoundSet(benchmark::State& state) {
  // The music is part of this sum and is also timed alone below.
  for (auto _ : state) {
    benchmark::DoNotOptimize(sg::Luozi());
    benchmark::DoNotOptimize(sg::Huizi());
    benchmark::DoNotOptimize(sg::Bianshen());
    benchmark::DoNotOptimize(sg::Click());
    benchmark::DoNotOptimize(sg::Congratulate());
    benchmark::DoNotOptimize(sg::BgMusic());
  }
}
BENCHMARK(BM_SoundSet)->Unit(benchmark::kMillisecond);

void BM_SoundMusic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sg::BgMusic());
}
BENCHMARK(BM_SoundMusic)->Unit(benchmark::kMillisecond);

}  // namespace
