// The workbook step of a late run: reading a workbook that already holds the blocks of 50
// runs, adding one more block and saving it in place.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench_cases.hpp"
#include "column/result_files.hpp"
#include "column/run.hpp"
#include "platform/workbook.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A solved ethanol-water run with the given number of trays (7 or 50).
RunReport sample_run(int n_trays) {
  return bench::solved(n_trays == 50 ? bench::design_50_stages() : bench::ethanol_defaults());
}

// Run 51 adds its block to the workbook of runs 1 to 50; the argument is the number of trays.
void BM_AddRunToFiftyBlocks(benchmark::State& state) {
  const int n_trays = static_cast<int>(state.range(0));
  const RunReport run = sample_run(n_trays);
  std::string pattern = (fs::temp_directory_path() / "velmora_bench_XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path fifty = dir / "fifty.xlsx";
  const fs::path book = dir / "book.xlsx";
  {
    auto wb = xlsx::Workbook::create(kResultsSheet);
    for (int run_counter = 0; run_counter < 50; ++run_counter)
      write_run_block(wb, run_counter, build_tables(run, run_counter + 1));
    wb.save(fifty);
  }
  const RunResults run51 = build_tables(run, 51);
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
