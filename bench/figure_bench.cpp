// Benchmarks of the result figure of the ethanol-water default run: building the description,
// rendering it at window and picture size, and saving the 3600 x 1800 PNG.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "column/figure.hpp"
#include "thermo/equilibrium.hpp"

namespace velmora {
namespace {

FigureData default_run() {
  FigureData d;
  d.mvc = "EtOH";
  d.xD = 0.7275933107468884;
  d.xB = 0.0756903111375853;
  d.zF = 0.15;
  d.xint = {0.16647549581700175, 0.31146717926141687};
  d.xp = {0.7275933107468884,  0.6823281766272903,  0.6823281766272903,  0.6263293472540872,
          0.6263293472540872,  0.5512961138518128,  0.5512961138518128,  0.44250014701298895,
          0.44250014701298895, 0.28959979377354866, 0.28959979377354866, 0.15924324587210845,
          0.15924324587210845, 0.07569031113740468, 0.07569031113740468};
  d.yp = {0.7275933107468884,  0.7275933107468884,  0.6940245937124577,  0.6940245937124577,
          0.6524957460894363,  0.6524957460894363,  0.5968509450908503,  0.5968509450908503,
          0.5161676311819552,  0.5161676311819552,  0.40277641314650464, 0.40277641314650464,
          0.29268440928064143, 0.29268440928064143, 0.0756903111371162};
  d.xpe = {0.7275933107468884,  0.6492996388559372,  0.6492996388559372, 0.5350554862626495,
           0.5350554862626495,  0.3389556549221367,  0.3389556549221367, 0.09547016630758536,
           0.09547016630758536, 0.00954143216058943, 0.00954143216058943};
  d.ype = {0.7275933107468884, 0.7275933107468884, 0.6695305618251752,  0.6695305618251752,
           0.5848068620983702, 0.5848068620983702, 0.4393788218019175,  0.4393788218019175,
           0.1270602821344386, 0.1270602821344386, -0.09610396972633398};
  d.xT = {0.6823281766272903,  0.6263293472540872,  0.5512961138518128, 0.44250014701298895,
          0.28959979377354866, 0.15924324587210845, 0.07569031113740468};
  d.yT = {0.7275933107468884, 0.6940245937124577,  0.6524957460894363, 0.5968509450908503,
          0.5161676311819552, 0.40277641314650464, 0.29268440928064143};
  d.TT = {78.800380838953,   79.10827672671839, 79.59712917928573, 80.45328247527375,
          82.01145140222754, 84.13573026933626, 87.27918056061755};
  for (int j = 0; j <= 100; ++j) {
    const double x = j * 0.01;
    d.eq_x.push_back(x);
    d.eq_y.push_back(EquilibriumXY(ethanol_water_para, x, P));
  }
  return d;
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
  const auto dir = std::filesystem::temp_directory_path() /
                   ("velmora_figure_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "graph.png").string();
  for (auto _ : state) plot::save_png(fig, path, 300);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FigureSavePng)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
