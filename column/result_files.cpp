// The results folder, its check before the first run, and the save step: the picture of the
// plots and the run's block of tables in the workbook, with the status texts they leave.
#include "column/result_files.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "column/number_text.hpp"
#include "platform/durable_file.hpp"
#include "platform/folder_lock.hpp"
#include "platform/paths.hpp"
#include "platform/plot.hpp"
#include "platform/workbook.hpp"
#include "platform/write_trouble.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

void put_cell(xlsx::Workbook& book, int row, int column, const Cell& cell) {
  if (const auto* text = std::get_if<std::string>(&cell)) {
    book.set_text(kResultsSheet, row, column, *text);
  } else if (const auto* whole = std::get_if<long long>(&cell)) {
    book.set_number(kResultsSheet, row, column, static_cast<double>(*whole));
  } else {
    book.set_number(kResultsSheet, row, column, std::get<double>(cell));
  }
}

// What an operating-system error means to the user: the texts say "Permission Denied" only
// where that is true. Without the folder, a refused write is the file's own.
WriteTrouble trouble_of(int code, const std::string& folder = {}) {
  return write_trouble(code, folder);
}

// The cause of a refused step in the user's words, for a text that names none of its own.
std::string cause_of(int code) {
  switch (trouble_of(code)) {
    case WriteTrouble::read_only_file_system:
      return " (Read-Only File System)";
    case WriteTrouble::missing_folder:
      return " (Folder Missing)";
    case WriteTrouble::file_not_writable:
    case WriteTrouble::folder_not_writable:
      return " (Permission Denied)";
    case WriteTrouble::disk_full:
      return " (Disk Full)";
    case WriteTrouble::system_limit:
      return " (System Limit Reached)";
    case WriteTrouble::other:
      break;
  }
  return "";
}

}  // namespace

Outcome picture_not_saved_status(int run_number, int code, const std::string& reason,
                                 const std::string& folder) {
  const char* format = "Permission Denied, Graphical Result for Run %d Not Saved!";
  const WriteTrouble trouble = trouble_of(code, folder);
  if (trouble == WriteTrouble::folder_not_writable) {
    format = "Folder Not Writable, Graphical Result for Run %d Not Saved!";
  } else if (trouble == WriteTrouble::read_only_file_system) {
    format = "Read-Only File System, Graphical Result for Run %d Not Saved!";
  } else if (trouble == WriteTrouble::missing_folder) {
    format = "Folder Missing, Graphical Result for Run %d Not Saved!";
  } else if (trouble == WriteTrouble::disk_full) {
    format = "Disk Full, Graphical Result for Run %d Not Saved!";
  } else if (trouble == WriteTrouble::system_limit) {
    format = "System Limit Reached, Graphical Result for Run %d Not Saved!";
  } else if (trouble == WriteTrouble::other) {
    format = "Write Error, Graphical Result for Run %d Not Saved!";
  }
  return {Severity::error, format_text(format, run_number), reason};
}

Outcome workbook_not_saved_status(int run_number, int code, const std::string& reason,
                                  const std::string& folder) {
  const WriteTrouble trouble = trouble_of(code, folder);
  if (trouble == WriteTrouble::folder_not_writable)
    return {Severity::error,
            format_text("Folder Not Writable, Numerical Result for Run %d Not Saved!\n"
                        "Please Check the Results Folder's Permissions!",
                        run_number),
            reason};
  if (trouble == WriteTrouble::disk_full)
    return {Severity::error,
            format_text("Disk Full, Numerical Result for Run %d Not Saved!\n"
                        "Please Free Space on the Disk!",
                        run_number),
            reason};
  if (trouble == WriteTrouble::read_only_file_system)
    return {Severity::error,
            format_text("Read-Only File System, Numerical Result for Run %d Not Saved!\n"
                        "Please Choose a Writable Results Location!",
                        run_number),
            reason};
  if (trouble == WriteTrouble::missing_folder)
    return {Severity::error,
            format_text("Folder Missing, Numerical Result for Run %d Not Saved!\n"
                        "Please Check the Results Location!",
                        run_number),
            reason};
  if (trouble == WriteTrouble::system_limit)
    return {Severity::error,
            format_text("System Limit Reached, Numerical Result for Run %d Not Saved!\n"
                        "Please Close Other Programs!",
                        run_number),
            reason};
  if (trouble == WriteTrouble::other)
    return {Severity::error,
            format_text("Write Error, Numerical Result for Run %d Not Saved!\n"
                        "Please Check the Results Location!",
                        run_number),
            reason};
  return {Severity::error,
          format_text("Permission Denied, Numerical Result for Run %d Not Saved!\n"
                      "Please Close the Excel File Before Running!",
                      run_number),
          reason};
}

Outcome block_not_added_status(int run_number, const std::string& reason) {
  return {Severity::error,
          format_text("Out of Memory, Numerical Result for Run %d Not Saved!\n"
                      "Please Close Other Programs!",
                      run_number),
          reason};
}

Outcome workbook_unreadable_status(int run_number, const std::string& reason) {
  return {Severity::error,
          format_text("Workbook Unreadable, Numerical Result for Run %d Not Saved!\n"
                      "Please Check the Excel File!",
                      run_number),
          reason};
}

namespace {

// The folder path without its closing separator, so that a link in its place is itself
// looked at rather than the folder it points to.
fs::path without_separator(const std::string& folder) {
  fs::path p(folder);
  return p.has_filename() ? p : p.parent_path();
}

}  // namespace

std::string results_folder(const std::string& base_folder, const std::string& sim_name) {
  return ((fs::path(base_folder).lexically_normal() / "Results" / ("Velmora_" + sim_name)) / "")
      .string();
}

std::string graph_picture_path(const std::string& folder, const std::string& sim_name,
                               int run_number) {
  return folder + "Velmora_" + sim_name + "_Graph_Run" + std::to_string(run_number) + ".png";
}

std::string workbook_path(const std::string& folder, const std::string& sim_name) {
  return folder + "Velmora_" + sim_name + "_Results.xlsx";
}

std::string results_lock_path(const std::string& folder) {
  const fs::path dir = without_separator(folder);
  return (dir.parent_path() / ("." + dir.filename().string() + ".lock")).string();
}

namespace {

// The file `path` leads to: links followed one by one, the folder above taken as it really is.
fs::path file_reached(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) p = path;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) break;
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  const fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
  return (ec ? p.parent_path().lexically_normal() : folder) / p.filename();
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why a lock file cannot be opened, in the system's words, with the owner when it is another
// user's: that user's own session, or one they left, holds the name.
std::string lock_failure_cause(const fs::path& lock_file, int code) {
  std::string cause = cause_of(code);  // " (Read-Only File System)", or nothing
  cause = cause.empty() ? std::string(std::strerror(code)) : cause.substr(2, cause.size() - 3);
  struct stat st {};
  if ((code == EACCES || code == EPERM) && ::lstat(lock_file.c_str(), &st) == 0 &&
      st.st_uid != ::geteuid()) {
    const passwd* owner = ::getpwuid(st.st_uid);
    cause += ", the lock file belongs to ";
    cause += owner != nullptr ? std::string(owner->pw_name) : "user " + std::to_string(st.st_uid);
  }
  return cause;
}

}  // namespace

std::optional<std::string> results_file_problem(const std::string& path) {
  const fs::path file = file_reached(path);
  std::string name = file.filename().string();
  // A writer's temporary of a results file is that file for a moment: refused the same way.
  if (is_durable_temporary(name)) {
    const std::size_t mark = name.find(".velmora-");
    if (mark != std::string::npos) name = name.substr(1, mark - 1);
  }
  const fs::path dir = file.parent_path();
  const std::string dir_name = dir.filename().string();
  const std::string prefix = "Velmora_";
  std::string kind;
  if (dir_name == "Results" && name.starts_with("." + prefix) && name.ends_with(".lock") &&
      name.size() > prefix.size() + 6) {
    kind = "the lock of a results folder";
  } else if (dir.parent_path().filename() == "Results" && dir_name.starts_with(prefix) &&
             dir_name.size() > prefix.size()) {
    const std::string stem = dir_name + "_";  // Velmora_{name}_
    const std::string run = stem + "Graph_Run";
    const std::size_t dot = name.rfind('.');
    if (name == stem + "Results.xlsx") {
      kind = "the workbook of a results folder";
    } else if (name.starts_with(run) && dot != std::string::npos && dot > run.size() &&
               all_digits(std::string_view(name).substr(run.size(), dot - run.size())) &&
               plot::figure_format_of(name)) {
      // Every picture format a run may write (--figure-format, Save Figure As…), not PNG alone.
      kind = "a picture of a results folder";
    }
  }
  if (kind.empty()) return std::nullopt;
  std::string text = path + " is " + kind;
  if (file.string() != path) text += ", " + file.string();
  return text + "; results files are written by their own session only";
}

std::optional<Outcome> lock_results_folder(const std::string& folder, FileLock& lock) {
  const fs::path lock_file = results_lock_path(folder);
  if (lock.held() && lock.path() == lock_file) return std::nullopt;
  const std::string name = without_separator(folder).filename().string();
  FileLock::Result got = FileLock::Result::failed;
  std::string cause;
  std::string reason;
  try {
    make_folders(lock_file.parent_path());
    got = lock.lock(lock_file);
    if (got == FileLock::Result::failed) {
      cause = lock_failure_cause(lock_file, lock.error());
      reason = "cannot lock " + lock_file.string() + ": " + cause;
    }
  } catch (const std::system_error& e) {
    cause = lock_failure_cause(lock_file, e.code().value());
    reason = e.what();
  }
  if (got == FileLock::Result::busy) {
    return Outcome{
        Severity::error,
        "Folder " + name + " Is in Use by Another Session!\n Please Re-enter Simulation File Name!",
        "locked by another session through " + lock_file.string()};
  }
  // Without the lock another session could take the folder from under this one: refused, with
  // the place and the system's reason, so that the user knows where to look.
  if (got == FileLock::Result::failed) {
    const std::string shown =
        folder_as_shown(without_separator(folder).lexically_normal().string(), home_folder());
    return Outcome{Severity::error,
                   "Folder " + shown + " Cannot Be Locked (" + cause +
                       ")!\n Please Choose Another Results Folder!",
                   reason};
  }
  // No other session writes here now, so any temporary of ours is a killed session's.
  remove_stale_temporaries(without_separator(folder));
  return std::nullopt;
}

FolderCheck folder_check(const std::string& folder, int run_counter, const AskYesNo& ask) {
  if (run_counter != 0) return {};
  std::error_code ec;
  const fs::path dir = without_separator(folder);
  const fs::file_status found = fs::symlink_status(dir, ec);
  if (!fs::exists(found)) return {};
  if (!ask("Warning", "Folder Already Exists, Overwrite?"))
    return {false, Outcome{Severity::error,
                           "Folder Already Exists!\n Please Re-enter Simulation File Name!"}};
  // Nothing is removed through a link another user placed on the way (in a shared folder, say):
  // it could lead the removal into this user's own results elsewhere.
  if (const auto link = foreign_link_on_path(dir.parent_path()))
    return {false,
            Outcome{Severity::error,
                    "Folder Not Removed: Its Path Goes Through Another User's Link!\n Please "
                    "Choose Another Results Folder!",
                    link->string() + " is a symbolic link that belongs to another user"}};
  // Another user's link in the folder's place (in a shared folder with the sticky bit, only
  // its owner may remove it): said as what it is, not as a file held open.
  struct stat link_st {};
  if (fs::is_symlink(found) && ::lstat(dir.c_str(), &link_st) == 0 && link_st.st_uid != ::geteuid())
    return {false, Outcome{Severity::error,
                           "Folder Not Removed: It Is Another User's Link!\n Please Choose Another "
                           "Simulation Name or Results Folder!",
                           dir.string() + " is a symbolic link that belongs to another user"}};
  // A link in the folder's place goes itself; what it points to is never touched. Within a
  // real folder remove_all removes links as entries too. It stops at the first entry that it
  // cannot remove; what went before stays removed.
  if (fs::is_symlink(found)) {
    fs::remove(dir, ec);
  } else {
    fs::remove_all(dir, ec);
  }
  if (ec)
    return {false, Outcome{Severity::error, "Permission Denied!\n Please Close Relevant Files!",
                           ec.message()}};
  return {};
}

static_assert(kWorkbookBlocks == (xlsx::kMaxColumn - 5) / 8 + 1);

bool block_fits(int run_counter) {
  return run_counter >= 0 && run_counter < kWorkbookBlocks;
}

void write_run_block(xlsx::Workbook& book, int run_counter, const RunResults& results) {
  const int s = block_column(run_counter);
  const RunBlock block = run_block(results);
  for (const BlockCell& c : block.cells) put_cell(book, c.row, s + c.column, c.value);
  for (const ColumnWidth& w : block.widths)
    book.set_column_width(kResultsSheet, s + w.column, w.characters);
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

std::string change_between(const std::optional<FileIdentity>& before,
                           const std::optional<FileIdentity>& now) {
  if (before == now) return "";
  if (!now) return "it was removed";
  if (!before) return "another program created it";
  if (before->device != now->device || before->inode != now->inode)
    return "another file took its place";
  return "another program changed it";
}

struct KeptWorkbook::Kept {
  xlsx::Workbook book;
  std::string path;
  FileIdentity written;
};

KeptWorkbook::KeptWorkbook() = default;
KeptWorkbook::~KeptWorkbook() = default;
KeptWorkbook::KeptWorkbook(KeptWorkbook&&) noexcept = default;
KeptWorkbook& KeptWorkbook::operator=(KeptWorkbook&&) noexcept = default;

std::optional<xlsx::Workbook> KeptWorkbook::take(const std::string& path) {
  std::unique_ptr<Kept> kept = std::move(kept_);
  if (!kept || kept->path != path || identity_of(path) != kept->written) return std::nullopt;
  return std::move(kept->book);
}

void KeptWorkbook::keep(xlsx::Workbook book, const std::string& path) {
  kept_.reset();
  if (const auto written = identity_of(path))
    kept_ = std::make_unique<Kept>(Kept{std::move(book), path, *written});
}

void KeptWorkbook::forget() {
  kept_.reset();
}

std::vector<Outcome> save_results(const std::string& folder, const std::string& sim_name,
                                  int run_counter, const SavePicture& save_picture,
                                  const RunResults& results, double runtime_s, KeptWorkbook* kept) {
  // Whatever happens below, the kept copy is used at most once: it is kept again only after a
  // write that succeeded.
  std::optional<xlsx::Workbook> from_memory;
  if (kept) from_memory = kept->take(workbook_path(folder, sim_name));
  std::vector<Outcome> shown;
  const int run_number = run_counter + 1;
  if (!save_folder_and_picture(folder, sim_name, run_number, save_picture, shown)) return shown;
  if (!block_fits(run_counter)) {
    shown.push_back(workbook_full_status(run_number));
    return shown;
  }
  std::error_code ec;

  const std::string book_path = workbook_path(folder, sim_name);
  // A later run whose workbook has gone (removed or moved, or never written) starts a new one
  // holding this run's block at its own columns.
  const bool missing =
      run_counter > 0 && fs::symlink_status(book_path, ec).type() == fs::file_type::not_found;
  std::optional<xlsx::Workbook> book;
  try {
    if (run_counter == 0 || missing) {
      book = xlsx::Workbook::create(kResultsSheet);
    } else if (from_memory) {
      book = std::move(from_memory);
    } else {
      book = xlsx::Workbook::open(book_path);
    }
    write_run_block(*book, run_counter, results);
  } catch (const xlsx::WorkbookError& e) {
    // A workbook that could not be read is never written over.
    if (e.kind() == xlsx::WorkbookError::Kind::file &&
        trouble_of(e.code()) != WriteTrouble::other) {
      shown.push_back(workbook_not_saved_status(run_number, e.code(), e.what(), folder));
    } else {
      shown.push_back(workbook_unreadable_status(run_number, e.what()));
    }
    return shown;
  } catch (const std::exception& e) {
    shown.push_back(workbook_unreadable_status(run_number, e.what()));
    return shown;
  }
  try {
    book->save(book_path);
  } catch (const xlsx::WorkbookError& e) {
    shown.push_back(workbook_not_saved_status(run_number, e.code(), e.what(), folder));
    return shown;
  } catch (const std::exception& e) {
    shown.push_back(workbook_not_saved_status(run_number, 0, e.what()));
    return shown;
  }

  if (kept) kept->keep(std::move(*book), book_path);
  Outcome done = run_saved_status(run_number, runtime_s);
  if (missing) {
    done.text += "\nWorkbook Was Missing, Started a New One!";
    done.severity = Severity::warning;
  }
  shown.push_back(done);
  return shown;
}

Outcome folder_not_created_status(int run_number, const std::string& reason) {
  return {Severity::error,
          format_text("Results Folder Not Created, Results of Run %d Not Saved!\n"
                      "Please Check the Results Location!",
                      run_number),
          reason};
}

bool save_folder_and_picture(const std::string& folder, const std::string& sim_name, int run_number,
                             const SavePicture& save_picture, std::vector<Outcome>& shown) {
  try {
    make_folders(folder);
  } catch (const std::system_error& e) {
    shown.push_back(folder_not_created_status(run_number, e.what()));
    return false;
  }
  try {
    save_picture(graph_picture_path(folder, sim_name, run_number));
  } catch (const std::system_error& e) {
    shown.push_back(picture_not_saved_status(run_number, e.code().value(), e.what(), folder));
  } catch (const std::bad_alloc&) {
    shown.push_back(picture_not_saved_status(run_number, ENOMEM, "out of memory", folder));
  } catch (const std::exception& e) {
    shown.push_back(picture_not_saved_status(run_number, 0, e.what()));
  }
  return true;
}

Outcome workbook_full_status(int run_number) {
  return {
      Severity::error,
      format_text("Workbook Full, Numerical Result for Run %d Not Saved!\n"
                  "Please Restart With a New Simulation Name!",
                  run_number),
  };
}

Outcome run_saved_status(int run_number, double runtime_s) {
  return {Severity::ok, format_text("Run #%d  Runtime: %.3fs", run_number, runtime_s)};
}

}  // namespace velmora
