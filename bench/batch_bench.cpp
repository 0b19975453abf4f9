// Throughput of the batch tool on JSON-only sweeps of mixed settings, with one and two jobs.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "cli/batch.hpp"

namespace velmora {
namespace {

// 48 rows: both systems, both modes, 7 to 30 stages.
std::string sweep() {
  std::string csv = "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n";
  for (int i = 0; i < 12; ++i) {
    const std::string k = std::to_string(i);
    csv += "Ethanol-Water System,Lab Simulation,45,0.15,25,2." + std::to_string(50 + 3 * i) +
           ",7,21.1,55\n";
    csv += "Methanol-Isopropanol System,Lab Simulation,45,0.44,25,1.5,7,2" +
           std::to_string(i % 10) + ",55\n";
    csv += "Ethanol-Water System,Design Simulation,500,0.3,30,3," + std::to_string(8 + 2 * i) +
           ",400,55\n";
    csv += "Methanol-Isopropanol System,Design Simulation,300,0.4,40,2,1" + k + ",300,55\n";
  }
  return csv;
}

void BM_BatchThroughput(benchmark::State& state) {
  const std::string csv = sweep();
  const std::string jobs = std::to_string(state.range(0));
  for (auto _ : state) {
    std::istringstream in(csv);
    std::ostringstream out, err;
    batch::run_batch({"-", "--quiet", "--json", "-", "--jobs", jobs}, in, out, err);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.SetItemsProcessed(state.iterations() * 48);  // runs
}
BENCHMARK(BM_BatchThroughput)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
