// One frame of the Explore page: the solve, the figure rendered at 1200 x 600 and handed to a Tk
// photo image as its pixel block, for the ethanol-water Lab defaults and a 50-stage Design column.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench_cases.hpp"
#include "column/column_limits.hpp"
#include "thermo/systems.hpp"
#include "ui/explore_page.hpp"
#include "ui/photo.hpp"
#include "ui/tcl.hpp"

namespace velmora {
namespace {

// A Tk interpreter with one photo image, when a display can be opened; without one the frame
// stops at the rendered picture (the counter "photo" says which was measured).
struct PhotoTarget {
  std::unique_ptr<tcl::Interp> interp;
  std::string photo;
  PhotoTarget() {
    if (!std::getenv("DISPLAY")) return;
    try {
      interp = std::make_unique<tcl::Interp>("velmora_bench");
      photo = create_photo(*interp, "bench");
    } catch (const tcl::Error&) {
      interp.reset();
    }
  }
};

PhotoTarget& photo_target() {
  static PhotoTarget target;
  return target;
}

void explore_frame(benchmark::State& state, const SimulationSettings& s) {
  const EquilibriumCurve curve(*find_system(s.system));
  PhotoTarget& target = photo_target();
  for (auto _ : state) {
    ExploreFrame f = make_explore_frame(s, nullptr, curve, 1200, 600);
    if (target.interp) put_argb32(*target.interp, target.photo, f.image);
    benchmark::DoNotOptimize(f);
  }
  state.counters["photo"] = target.interp ? 1 : 0;
}

void BM_explore_frame_lab_defaults(benchmark::State& state) {
  explore_frame(state, bench::ethanol_defaults());
}
BENCHMARK(BM_explore_frame_lab_defaults)->Unit(benchmark::kMillisecond);

void BM_explore_frame_design_50_stages(benchmark::State& state) {
  explore_frame(state, bench::design_50_stages());
}
BENCHMARK(BM_explore_frame_design_50_stages)->Unit(benchmark::kMillisecond);

// The same Design frame with a pinned column drawn under it.
void BM_explore_frame_design_50_stages_pinned(benchmark::State& state) {
  const SimulationSettings s = bench::design_50_stages();
  const EquilibriumCurve curve(*find_system(s.system));
  const PinnedOverlay pinned{*make_explore_frame(s, nullptr, curve, 10, 5).figure,
                             pinned_label(s, s)};
  SimulationSettings moved = s;
  moved.R = 4;
  for (auto _ : state)
    benchmark::DoNotOptimize(make_explore_frame(moved, &pinned, curve, 1200, 600));
}
BENCHMARK(BM_explore_frame_design_50_stages_pinned)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
