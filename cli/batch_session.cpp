// The batch session's result files and its ordered parallel runs.
#include "cli/batch_session.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <new>
#include <sstream>
#include <system_error>
#include <utility>

namespace velmora::batch {

namespace fs = std::filesystem;

PictureNumbers picture_numbers(const std::string& folder, const std::string& name) {
  const std::string stem = "Velmora_" + name + "_Graph_Run";
  const std::string suffix = ".png";
  PictureNumbers found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.size() <= stem.size() + suffix.size() || file.compare(0, stem.size(), stem) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const char* first = file.data() + stem.size();
    const char* last = file.data() + file.size() - suffix.size();
    if (*first == '0') continue;
    int n = 0;
    const auto [end_of_digits, error] = std::from_chars(first, last, n);
    if (end_of_digits != last || (error != std::errc() && error != std::errc::result_out_of_range))
      continue;  // not a picture of ours
    // Run N holds block N - 1; a number past the last block (or past any int) is no run of
    // this folder's workbook, and counting on from it would lose every block.
    if (error == std::errc::result_out_of_range || n > kWorkbookBlocks) {
      if (found.beyond.empty()) found.beyond = it->path().string();
      continue;
    }
    found.highest = std::max(found.highest, n);
  }
  return found;
}

std::optional<ResultsSession> ResultsSession::start(const std::string& folder,
                                                    const std::string& name, bool append,
                                                    Clock::duration save_interval,
                                                    std::string& problem) {
  const std::string book_path = workbook_path(folder, name);
  PictureNumbers pictures;
  if (append) {
    pictures = picture_numbers(folder, name);
    if (!pictures.beyond.empty()) {
      problem = pictures.beyond + ": picture number beyond the workbook's " +
                std::to_string(kWorkbookBlocks) + " blocks";
      return std::nullopt;
    }
  }
  const std::string way_out = " (continue under another --name)";
  const auto full = [&](int first) {
    problem = "Workbook Full: " + book_path + " holds the " + std::to_string(kWorkbookBlocks) +
              " blocks a sheet has room for" + way_out;
    return !block_fits(first);
  };
  std::error_code ec;
  if (!append || fs::symlink_status(book_path, ec).type() == fs::file_type::not_found) {
    if (full(pictures.highest)) return std::nullopt;
    return ResultsSession(folder, name, xlsx::Workbook::create(kResultsSheet), pictures.highest,
                          save_interval, identity_of(book_path));
  }
  // A workbook its owner made read-only is one they want kept as it is: said, not replaced.
  struct stat st {};
  if (::stat(book_path.c_str(), &st) == 0 && ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                                              ::access(book_path.c_str(), W_OK) != 0)) {
    problem = book_path +
              " is read-only (make it writable, chmod u+w, or continue under "
              "another --name)";
    return std::nullopt;
  }
  try {
    // Read and checked whole before any run, so that a workbook that cannot take a block is
    // refused while nothing has been written.
    const std::optional<FileIdentity> read = identity_of(book_path);
    xlsx::Workbook book = xlsx::Workbook::open(book_path);
    // A block spans 8 columns from 8 * run_counter; the last one holding a cell is the last run.
    const int last = book.last_column(kResultsSheet);
    const int blocks = last < 0 ? 0 : last / 8 + 1;
    const int first = std::max(blocks, pictures.highest);
    if (full(first)) return std::nullopt;
    // Blocks written under merged cells would be hidden by them.
    const auto merged = book.merged_ranges_from(kResultsSheet, block_column(first));
    if (!merged.empty()) {
      problem = book_path + ": the merged cells " + merged.front() + " of sheet " + kResultsSheet +
                " cover the columns of the next runs' blocks (unmerge them, or continue under "
                "another --name)";
      return std::nullopt;
    }
    return ResultsSession(folder, name, std::move(book), first, save_interval, read);
  } catch (const std::bad_alloc&) {
    problem = "cannot continue " + book_path + ": out of memory";
    return std::nullopt;
  } catch (const std::exception& e) {
    problem = "Workbook Unreadable: cannot continue " + book_path + ": " + e.what();
    return std::nullopt;
  }
}

ResultsSession::ResultsSession(std::string folder, std::string name, xlsx::Workbook book, int first,
                               Clock::duration interval, std::optional<FileIdentity> on_disk)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      book_(std::move(book)),
      first_run_counter_(first),
      interval_(interval),
      last_save_(Clock::now()),
      on_disk_(on_disk) {}

std::vector<Outcome> ResultsSession::add_run(int run_counter, const SavePicture& save_picture,
                                             const RunResults& results, double runtime_s) {
  std::vector<Outcome> shown;
  const int run_number = run_counter + 1;
  // A run the workbook has no room for leaves no picture either: the next --append would
  // count on from it.
  if (!block_fits(run_counter)) {
    shown.push_back(workbook_full_status(run_number));
    return shown;
  }
  if (!save_folder_and_picture(folder_, name_, run_number, save_picture, shown)) return shown;
  try {
    write_run_block(book_, run_counter, results);
  } catch (const std::bad_alloc&) {
    // The text says it: "(std::bad_alloc)" beside it would say nothing more.
    shown.push_back(block_not_added_status(run_number));
    return shown;
  } catch (const std::exception& e) {
    shown.push_back(workbook_unreadable_status(run_number, e.what()));
    return shown;
  }
  unsaved_runs_.push_back(run_number);
  shown.push_back(run_saved_status(run_number, runtime_s));
  return shown;
}

bool ResultsSession::save() {
  // The interval runs from the start of a write, so that the time the write takes counts in it.
  const Clock::time_point started = Clock::now();
  last_save_ = started;
  const auto measure = [&] { last_duration_ = Clock::now() - started; };
  const std::string path = workbook_path(folder_, name_);
  // The blocks in memory were added to the file as it was read: written over a file someone
  // changed since, they would take away what that someone put there.
  if (const std::string change = change_between(on_disk_, identity_of(path)); !change.empty()) {
    outside_change_ = change;
    measure();
    return false;
  }
  try {
    book_.save(path);
  } catch (const xlsx::WorkbookError& e) {
    last_error_ = e.kind() == xlsx::WorkbookError::Kind::file ? e.code() : EIO;
    last_reason_ = e.what();
    measure();
    return false;  // the blocks stay in memory for the next write
  } catch (const std::system_error& e) {
    last_error_ = e.code().value();
    last_reason_ = e.what();
    measure();
    return false;  // the blocks stay in memory for the next write
  } catch (const std::exception& e) {
    last_error_ = EIO;
    last_reason_ = e.what();
    measure();
    return false;
  }
  unsaved_runs_.clear();
  on_disk_ = identity_of(path);
  measure();
  return true;
}

void ResultsSession::save_if_due() {
  // A write that takes longer than the interval stretches it to its own length: the batch
  // then spends at most half its time writing, and a kill loses at most the blocks of one
  // interval and one write.
  if (outside_change_.empty() && !unsaved_runs_.empty() &&
      Clock::now() - last_save_ >= std::max(interval_, last_duration_))
    save();
}

std::vector<Outcome> ResultsSession::finish() {
  std::vector<Outcome> lost;
  if (unsaved_runs_.empty()) return lost;
  const std::vector<int> runs = unsaved_runs_;
  if (outside_change_.empty() && save()) return lost;
  if (!outside_change_.empty()) {
    const std::string numbers = runs.size() == 1 ? "run " + std::to_string(runs.front())
                                                 : "runs " + std::to_string(runs.front()) + " to " +
                                                       std::to_string(runs.back());
    lost.push_back(
        {Severity::error, "velmora-batch: " + workbook_path(folder_, name_) +
                              " changed while the runs went on (" + outside_change_ +
                              "), so it was not written over: the blocks of " + numbers +
                              " are not in it, their pictures are. Close the program that holds it "
                              "and continue with --append"});
    return lost;
  }
  for (int run_number : runs)
    lost.push_back(workbook_not_saved_status(run_number, last_error_, last_reason_));
  return lost;
}

SolvedRow solve_row(const CaseRow& row, bool with_figure, bool with_limits,
                    const TargetRequest* target) {
  const auto start = RunClock::now();
  SolvedRow solved;
  SimulationSettings settings = row.settings;
  if (row.target) target = &*row.target;  // the row's own target before the session's
  if (target) {
    TargetResult result = design_to_target(row.settings, *target);
    if (result.found) set_setting(settings, target->vary, *result.found);
    result.points.clear();
    result.run.reset();
    solved.target = std::move(result);
  }
  std::ostringstream diagnostics;  // this run's own stream: nothing below writes elsewhere
  // A searched row's run time is its own run's, not the search's.
  solved.report = solve_run(settings, diagnostics, target ? RunClock::now() : start);
  solved.diagnostics = std::move(diagnostics).str();
  if (with_figure && !solved.report.failed)
    solved.figure = build_figure(figure_data(solved.report));
  if (with_limits && !solved.report.failed)
    solved.limits = column_limits(solved.report, equilibrium_curve(*solved.report.sys));
  return solved;
}

OrderedRuns::OrderedRuns(const std::vector<CaseRow>& rows, int jobs, bool with_figure,
                         bool with_limits, const TargetRequest* target)
    : rows_(rows),
      with_figure_(with_figure),
      with_limits_(with_limits),
      target_(target),
      slots_(rows.size()) {
  if (jobs <= 1) return;
  ahead_ = 8 * static_cast<std::size_t>(jobs);
  workers_.reserve(static_cast<std::size_t>(jobs));
  // The system may refuse threads (a limit on processes or on address space): the runs go on
  // with the workers it gave, or on the caller's thread when it gave none.
  for (int i = 0; i < jobs; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& e) {
      shortfall_ = "only " + std::to_string(workers_.size()) + " of " + std::to_string(jobs) +
                   " worker threads could be started (" + e.code().message() +
                   "); the runs go on " +
                   (workers_.empty() ? std::string("on one thread")
                                     : "with " + std::to_string(workers_.size()));
      break;
    }
  }
}

OrderedRuns::~OrderedRuns() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  room_.notify_all();
  for (auto& w : workers_) w.join();
}

void OrderedRuns::work() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] { return stop_ || next_ >= rows_.size() || next_ < taken_ + ahead_; });
      if (stop_ || next_ >= rows_.size()) return;
      index = next_++;
    }
    auto solved =
        std::make_unique<SolvedRow>(solve_row(rows_[index], with_figure_, with_limits_, target_));
    {
      std::lock_guard lock(mutex_);
      slots_[index] = std::move(solved);
    }
    done_.notify_all();
  }
}

SolvedRow OrderedRuns::take(std::size_t index) {
  if (workers_.empty()) return solve_row(rows_[index], with_figure_, with_limits_, target_);
  std::unique_ptr<SolvedRow> solved;
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return slots_[index] != nullptr; });
    solved = std::move(slots_[index]);
    taken_ = index + 1;
  }
  room_.notify_all();
  return std::move(*solved);
}

}  // namespace velmora::batch
