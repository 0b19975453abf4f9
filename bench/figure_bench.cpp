// Benchmarks of the result figure of the ethanol-water default run: building the description,
// rendering it at window and picture size, and saving the 3600 x 1800 PNG.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_cases.hpp"
#include "column/figure.hpp"
#include "column/run.hpp"
#include "support/files.hpp"

namespace velmora {
namespace {

// The figure of the ethanol-water default run, equilibrium curve included.
FigureData default_run() {
  return figure_data(bench::solved(bench::ethanol_defaults()));
}

void BM_FigureBuild(benchmark::State& state) {
  const FigureData d = default_run();
  for (auto _ : state) benchmark::DoNotOptimize(build_figure(d));
}
BENCHMARK(BM_FigureBuild);

void BM_FigureRender(benchmark::State& state) {
  const plot::Figure fig = build_figure(default_run());
  const int w = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(plot::render(fig, w, w / 2));
}
BENCHMARK(BM_FigureRender)->Arg(1200)->Arg(3600)->Unit(benchmark::kMillisecond);

// The save step's picture: render at 300 dpi and write the PNG.
void BM_FigureSavePng(benchmark::State& state) {
  const plot::Figure fig = build_figure(default_run());
  const testing::TempDir dir{"velmora_figure_bench"};
  const std::string path = (dir.path() / "graph.png").string();
  for (auto _ : state) plot::save_png(fig, path, 300);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
// Real time: the encoder packs the two halves of the picture on two threads.
BENCHMARK(BM_FigureSavePng)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
