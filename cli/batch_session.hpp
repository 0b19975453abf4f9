// What one batch invocation keeps between its runs: the result files of the session (the
// workbook held in memory and written whole every few seconds) and the runs solved ahead on
// worker threads, handed out in row order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cases_csv.hpp"
#include "cli/design_insight_json.hpp"
#include "column/figure.hpp"
#include "column/result_files.hpp"
#include "column/run.hpp"
#include "column/target_design.hpp"
#include "platform/workbook.hpp"

namespace velmora::batch {

// The results folder of one invocation. Pictures are written as the runs finish; the blocks
// go into the workbook in memory, which reaches the disk (by an atomic replace) when
// save_if_due finds the interval passed since the last write started (or the last write's own
// length, when that is longer), and at finish. A killed batch so loses at most the blocks of
// one interval and one write, and the file on disk always holds whole blocks.
class ResultsSession {
 public:
  using Clock = std::chrono::steady_clock;

  // A fresh folder (already checked by the caller) starts an empty workbook; `append`
  // continues the folder: the workbook there is read once, and the first run number follows
  // its last block and the highest picture number. Returns nullopt with `problem` set when
  // the workbook there cannot be read, is read-only, is full, has merged cells where the next
  // blocks go, or a picture's number lies past the workbook's blocks: refused before anything
  // is written.
  static std::optional<ResultsSession> start(const std::string& folder, const std::string& name,
                                             bool append, Clock::duration save_interval,
                                             std::string& problem);

  // Completed runs already in the folder: the first run of this invocation is this + 1.
  int first_run_counter() const { return first_run_counter_; }

  // Writes the picture and adds the run's block in memory. The statuses read as the
  // window's save step gives them; the last one is the run's line.
  std::vector<Outcome> add_run(int run_counter, const SavePicture& save_picture,
                               const RunResults& results, double runtime_s);

  // Writes the workbook when blocks wait and the interval has passed since the last write.
  // Before each write the file is looked at: one that changed since this session read or wrote
  // it (a sheet a user added, say) is never written over; the session stops writing it.
  void save_if_due();
  // The last write; statuses for the runs whose blocks did not reach the file.
  std::vector<Outcome> finish();
  // What changed the workbook from outside, in words; empty while nothing did.
  const std::string& outside_change() const { return outside_change_; }

 private:
  ResultsSession(std::string folder, std::string name, xlsx::Workbook book, int first,
                 Clock::duration interval, std::optional<FileIdentity> on_disk);
  bool save();

  std::string folder_, name_;
  xlsx::Workbook book_;
  int first_run_counter_ = 0;
  Clock::duration interval_;
  Clock::time_point last_save_;      // when the last write started
  Clock::duration last_duration_{};  // how long it took
  std::vector<int> unsaved_runs_;    // run numbers whose blocks are in memory only
  int last_error_ = 0;               // why the last workbook write failed
  std::string last_reason_;
  std::optional<FileIdentity> on_disk_;  // the workbook as this session last read or wrote it
  std::string outside_change_;
};

// The run numbers of the pictures "Velmora_{name}_Graph_RunN.png" in a folder.
struct PictureNumbers {
  int highest = 0;     // the highest N within the workbook's blocks, 0 when there is none
  std::string beyond;  // a picture whose N lies past the workbook's last block, if any
};
PictureNumbers picture_numbers(const std::string& folder, const std::string& name);

// One row solved: the run, its diagnostic lines (its own stream, never shared) and, when
// pictures are wanted, the figure description of a usable run.
struct SolvedRow {
  RunReport report;
  std::string diagnostics;
  std::optional<plot::Figure> figure;
  std::optional<ColumnLimits> limits;  // of a usable run, when asked for
  // With a target: the search's outcome (its runs left out). The report is the run at the value
  // found, or at the row's own settings when none meets the target.
  std::optional<TargetResult> target;
};

// Solves a row; builds the figure and the column limits when asked. With a target, first
// searches for the value of the varied setting that meets it.
SolvedRow solve_row(const CaseRow& row, bool with_figure, bool with_limits,
                    const TargetRequest* target = nullptr);

// Solves the rows on `jobs` worker threads (1: on the caller's thread, when taken) and hands
// them out strictly in row order. Workers run at most a bounded number of rows ahead.
class OrderedRuns {
 public:
  OrderedRuns(const std::vector<CaseRow>& rows, int jobs, bool with_figure, bool with_limits,
              const TargetRequest* target = nullptr);
  ~OrderedRuns();
  OrderedRuns(const OrderedRuns&) = delete;
  OrderedRuns& operator=(const OrderedRuns&) = delete;

  // The row at `index`; rows must be taken in order, each once.
  SolvedRow take(std::size_t index);
  // Why fewer worker threads run than were asked for; empty when all of them started.
  const std::string& shortfall() const { return shortfall_; }
  // Worker threads running (0: rows are solved on the caller's thread as they are taken).
  int workers() const { return static_cast<int>(workers_.size()); }

 private:
  void work();

  const std::vector<CaseRow>& rows_;
  const bool with_figure_;
  const bool with_limits_;
  const TargetRequest* target_;
  std::mutex mutex_;
  std::condition_variable done_, room_;
  std::vector<std::unique_ptr<SolvedRow>> slots_;
  std::size_t next_ = 0;   // the next row a worker starts
  std::size_t taken_ = 0;  // rows handed out
  std::size_t ahead_ = 0;  // how far past taken_ workers may start
  bool stop_ = false;
  std::vector<std::thread> workers_;
  std::string shortfall_;
};

}  // namespace velmora::batch
