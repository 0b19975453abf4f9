// The workbook step of a run at 1, 100 and 1,000 blocks already in the workbook: the
// window's (reopen the file, add the block, save) and the batch session's (add the block to
// the workbook it holds; the file is written every two seconds), the window's on a sheet of
// 100,000 rows, and one whole save.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench_cases.hpp"
#include "cli/batch_session.hpp"
#include "column/result_files.hpp"
#include "column/run.hpp"
#include "platform/workbook.hpp"
#include "support/files.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A workbook of `blocks` runs of the ethanol-water defaults, saved at `path`.
void write_blocks(const fs::path& path, int blocks, const RunReport& run) {
  auto wb = xlsx::Workbook::create(kResultsSheet);
  for (int run_counter = 0; run_counter < blocks; ++run_counter)
    write_run_block(wb, run_counter, build_tables(run, run_counter + 1));
  wb.save(path);
}

// The window's step: the file is read, the block added and the file saved, every run.
void BM_WorkbookStepReopen(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const RunReport run = bench::solved(bench::ethanol_defaults());
  const testing::TempDir dir{"velmora_bench"};
  const fs::path start = dir.path() / "start.xlsx", book = dir.path() / "book.xlsx";
  write_blocks(start, blocks, run);
  const RunResults next = build_tables(run, blocks + 1);
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(start, book, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    auto wb = xlsx::Workbook::open(book);
    write_run_block(wb, blocks, next);
    wb.save(book);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(book));
}
BENCHMARK(BM_WorkbookStepReopen)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The batch session's step: the block goes into the workbook in memory; the file is written
// when two seconds have passed, which the measured average includes.
void BM_WorkbookStepSession(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const RunReport run = bench::solved(bench::ethanol_defaults());
  const testing::TempDir dir{"velmora_bench"};
  const std::string folder = (dir.path() / "").string();
  std::string problem;
  int run_counter = 0;
  std::optional<batch::ResultsSession> session;
  const RunResults next = build_tables(run, blocks + 1);
  const SavePicture no_picture = [](const std::string&) {};
  for (auto _ : state) {
    state.PauseTiming();
    if (!session || run_counter >= blocks + 200) {  // stay near the given number of blocks
      if (session) session->finish();
      session.reset();
      write_blocks(workbook_path(folder, "B"), blocks, run);
      session = batch::ResultsSession::start(folder, "B", true, std::chrono::seconds(2), problem);
      run_counter = session->first_run_counter();
    }
    state.ResumeTiming();
    session->add_run(run_counter++, no_picture, next, 0.001);
    session->save_if_due();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkbookStepSession)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The window's step on a workbook another program filled with `rows` rows of three cells
// below the blocks: the sheet is read, one block added and the whole file written.
void BM_WorkbookStepLargeSheet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const RunReport run = bench::solved(bench::ethanol_defaults());
  const testing::TempDir dir{"velmora_bench"};
  const fs::path start = dir.path() / "start.xlsx", book = dir.path() / "book.xlsx";
  {
    auto wb = xlsx::Workbook::create(kResultsSheet);
    write_run_block(wb, 0, build_tables(run, 1));
    for (int row = 100; row < 100 + rows; ++row)
      for (int column = 0; column < 3; ++column) wb.set_number(kResultsSheet, row, column, row);
    wb.save(start);
  }
  const RunResults next = build_tables(run, 2);
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(start, book, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    auto wb = xlsx::Workbook::open(book);
    write_run_block(wb, 1, next);
    wb.save(book);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(book));
}
BENCHMARK(BM_WorkbookStepLargeSheet)->Arg(100000)->Unit(benchmark::kMillisecond);

// One write of the whole workbook held in memory.
void BM_WorkbookSave(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const RunReport run = bench::solved(bench::ethanol_defaults());
  const testing::TempDir dir{"velmora_bench"};
  auto wb = xlsx::Workbook::create(kResultsSheet);
  for (int run_counter = 0; run_counter < blocks; ++run_counter)
    write_run_block(wb, run_counter, build_tables(run, run_counter + 1));
  for (auto _ : state) wb.save(dir.path() / "book.xlsx");
}
BENCHMARK(BM_WorkbookSave)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One write of the batch's workbook held in memory, on a sheet another program filled with
// 100,000 rows below the blocks (the longest write between two runs of an --append batch).
void BM_WorkbookSaveLargeSheet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const RunReport run = bench::solved(bench::ethanol_defaults());
  const testing::TempDir dir{"velmora_bench"};
  const fs::path book = dir.path() / "book.xlsx";
  {
    auto wb = xlsx::Workbook::create(kResultsSheet);
    write_run_block(wb, 0, build_tables(run, 1));
    for (int row = 100; row < 100 + rows; ++row)
      for (int column = 0; column < 3; ++column) wb.set_number(kResultsSheet, row, column, row);
    wb.save(book);
  }
  auto wb = xlsx::Workbook::open(book);
  write_run_block(wb, 1, build_tables(run, 2));
  for (auto _ : state) wb.save(book);
  state.counters["bytes"] = static_cast<double>(fs::file_size(book));
}
BENCHMARK(BM_WorkbookSaveLargeSheet)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
