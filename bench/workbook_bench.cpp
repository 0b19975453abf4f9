// The workbook step of a late run: reading a workbook that already holds the blocks of 50
// runs, adding one more block and saving it in place.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "column/result_files.hpp"
#include "platform/workbook.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

RunResults sample_run(int n_trays, int run) {
  RunResults r;
  r.Data.column_labels = {"x (EtOH)", "y (EtOH)", "T (°C)"};
  for (int k = 1; k <= n_trays; ++k) {
    r.Data.row_labels.push_back("Tray# " + std::to_string(k) + (k == n_trays ? " (Reboiler)" : ""));
    r.Data.rows.push_back({0.8 - 0.01 * k, 0.85 - 0.01 * k, 78.125 + 0.5 * k});
  }
  r.setting_data = {{"Column Settings"},
                    {"R", "RP (kW)", "RP_eff (%)", "F (L/h)", "zF (EtOH)", "TF (°C)", "NS"},
                    {{2.87}, {21.1}, {55.0}, {45.0}, {0.15}, {25.0}, {(long long)n_trays}}};
  r.simulation_data = {{"Run Info"},
                       {"Simulation Mode", "System", "Run #", "Runtime (s)"},
                       {{std::string("Design Simulation")},
                        {std::string("Ethanol-Water System")},
                        {(long long)run},
                        {0.052}}};
  r.enrich_data = {{"Enriching Section"},
                   {"xD", "D (mol/s)", "L (mol/s)", "V (mol/s)"},
                   {{0.781}, {0.012}, {0.034}, {0.046}}};
  r.strip_data = {{"Stripping Section"},
                  {"xB", "B (mol/s)", "Lb (mol/s)", "Vb (mol/s)"},
                  {{0.021}, {0.188}, {0.234}, {0.046}}};
  r.column_design_data = {{"Column Design"},
                          {"Condenser Duty (kW)", "Reboiler Duty (kW)", "Optimum Feed Location"},
                          {{1.858}, {11.605}, {4LL}}};
  return r;
}

// Run 51 adds its block to the workbook of runs 1 to 50; the argument is the number of trays.
void BM_AddRunToFiftyBlocks(benchmark::State& state) {
  const int n_trays = static_cast<int>(state.range(0));
  std::string pattern = (fs::temp_directory_path() / "velmora_bench_XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path fifty = dir / "fifty.xlsx";
  const fs::path book = dir / "book.xlsx";
  {
    auto wb = xlsx::Workbook::create(results_sheet);
    for (int runcounter = 0; runcounter < 50; ++runcounter)
      write_run_block(wb, runcounter, sample_run(n_trays, runcounter + 1));
    wb.save(fifty);
  }
  const RunResults run51 = sample_run(n_trays, 51);
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(fifty, book, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    auto wb = xlsx::Workbook::open(book);
    write_run_block(wb, 50, run51);
    wb.save(book);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(book));
  fs::remove_all(dir);
}
BENCHMARK(BM_AddRunToFiftyBlocks)->Arg(7)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
