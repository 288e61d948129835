#include <benchmark/benchmark.h>

#include "contract/screen.h"
#include "engine/backend/headless/headless.h"
#include "engine/random.h"
#include "game/board/game_controller.h"
#include "game/board/qizi.h"
#include "game/board/rules.h"
#include "scenes/scenes.h"

namespace {

const eng::Vec2 kScreen{float(zorvat::screen::kWidth), float(zorvat::screen::kHeight)};


using namespace zorvat;

// A crowded mid-game board: every third hole empty, kinds mixed, so each
// kind finds several landings and walks meet pieces at varied distances.
rules::Board CrowdedBoard() {
  rules::Board b = rules::EmptyBoard();
  int n = 0;
  for (int x = 0; x < 7; ++x)
    for (int y = 0; y < 7; ++y)
      if (rules::IsHole(x, y)) {
        ++n;
        if (n % 3 != 0) b[x][y] = n % 7 == 0 ? rules::kJu : n % 5 == 0 ? rules::kMa : rules::kZu;
      }
  b[3][3] = rules::kEmpty;
  return b;
}

// Analysis of every occupied hole as the given kind: what a press computes.
void BM_LandingsFor(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const rules::Board b = CrowdedBoard();
  size_t landings = 0;
  int pieces = 0;
  for (const auto& col : b)
    for (int k : col) pieces += k != rules::kEmpty;
  for (auto _ : state) {
    for (int x = 0; x < 7; ++x)
      for (int y = 0; y < 7; ++y)
        if (b[x][y] != rules::kEmpty) {
          auto ls = rules::LandingsFor(b, {x, y}, kind);
          landings += ls.size();
          benchmark::DoNotOptimize(ls.data());
        }
  }
  state.counters["landings/board"] =
      benchmark::Counter(static_cast<double>(landings) / static_cast<double>(state.iterations()));
  state.counters["pieces"] = pieces;
  state.SetLabel(kind == 0 ? "zu" : kind == 1 ? "ju" : kind == 2 ? "ma" : "pao");
}
BENCHMARK(BM_LandingsFor)->DenseRange(0, 3);

// One promotion in a live endless scene: sound, fire circle, instantiate the
// promoted template, destroy the soldier, swap the grid cell. The frame that
// carries the destruction out is timed separately below.
void BM_Dianjiang(benchmark::State& state) {
  eng::testing::HeadlessApp app{kScreen};
  app.engine().RegisterScene("EndlessModeScene", [](eng::GameObject& r) { scenes::BuildGameScene(r, 3); });
  if (!app.Load("EndlessModeScene")) {
    state.SkipWithError("no endless scene");
    return;
  }
  eng::SeedRandom(7);
  GameController* gc = GameController::Get();
  const rules::Cell at{3, 1};
  for (auto _ : state) {
    state.PauseTiming();
    // Put a fresh soldier back where the last promotion happened.
    if (eng::GameObject* o = gc->qiziLists[at.x][at.y].get()) app.engine().Destroy(o);
    eng::GameObject* s = app.engine().Instantiate(gc->qiziPrefab, gc->gameObject(),
                                                  {float(at.x - 3), float(at.y - 3), 0}, "Qizi");
    s->GetComponent<Qizi>()->SetIndexs(at.x, at.y);
    gc->qiziLists[at.x][at.y] = s;
    app.Step();
    state.ResumeTiming();

    gc->At(at.x, at.y)->Dianjiang();
    if (state.range(0)) {
      app.Step();
    } else {
      state.PauseTiming();
      app.Step();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_Dianjiang)->Arg(0)->Arg(1)->ArgName("withFrame")->Unit(benchmark::kMicrosecond);

}  // namespace

// Weak, so the bench executable still links on its own and any main written
// with BENCHMARK_MAIN() in another bench file takes precedence.
__attribute__((weak)) int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
