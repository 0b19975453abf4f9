// The results folder of a simulation name, its folder check before a run, and the save
// step after one: the plots' picture and the run's block of six tables in the workbook.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "column/run_block.hpp"
#include "column/tables.hpp"
#include "platform/outcome.hpp"

namespace velmora {

class FileLock;

namespace xlsx {
class Workbook;
}

// The status line's texts are outcomes (platform/outcome.hpp): a severity, the user's text
// and the system's reason.
// base + "Results/Velmora_{name}/", ending with a separator; the base may end with one or not.
std::string results_folder(const std::string& base_folder, const std::string& sim_name);
// "{folder}Velmora_{name}_Graph_Run%d.png"
std::string graph_picture_path(const std::string& folder, const std::string& sim_name,
                               int run_number);
// "{folder}Velmora_{name}_Results.xlsx"
std::string workbook_path(const std::string& folder, const std::string& sim_name);

inline constexpr const char* kResultsSheet = "Result";

// A modal yes/no question: true for Yes. The window asks with a message box, the batch tool
// answers from its command line, tests answer as they need.
using AskYesNo = std::function<bool(const std::string& title, const std::string& text)>;

struct FolderCheck {
  bool go = true;
  std::optional<Outcome> status;  // set when the run stops
};

// The lock file of a results folder: hidden, beside the folder in "Results/", so that it
// outlasts the folder's removal by the folder check.
std::string results_lock_path(const std::string& folder);

// When `path`, an output file a user names (a JSON file, a sweep's CSV), is or leads through
// links to a file of a results folder of any simulation name (its workbook, one of its
// pictures in any figure format, its lock, or a writer's temporary of one), the text that
// refuses it, naming the path given and the file it is:
// such a file belongs to the session writing that folder. nullopt for any other path.
std::optional<std::string> results_file_problem(const std::string& path);

// Makes this session (a window session or a batch invocation) the only writer of the
// folder: takes its lock unless `lock` holds it already, and then removes the temporary files
// a killed session left there. Returns a status, and `lock` stays unheld, when another
// session holds it or when the lock cannot be taken at all (the lock file is a folder, the
// location cannot be written): a session without the lock never writes there.
std::optional<Outcome> lock_results_folder(const std::string& folder, FileLock& lock);

// Before the first completed run (run_counter 0), a results folder that exists already is
// removed only when the user says so; later runs go on without asking.
FolderCheck folder_check(const std::string& folder, int run_counter, const AskYesNo& ask);

// Writes the run's plots as a PNG picture at the given path; throws on failure.
using SavePicture = std::function<void(const std::string& path)>;

// What tells one written file from another: a save replaces the file (a new inode), an edit in
// a spreadsheet program does too or changes its size or modification time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};
// The identity of the regular file at `path` (links not followed); nullopt for none.
std::optional<FileIdentity> identity_of(const std::string& path);
// What happened between two looks at a file, in words ("another program changed it"); empty
// when nothing did.
std::string change_between(const std::optional<FileIdentity>& before,
                           const std::optional<FileIdentity>& now);

// The workbook a window wrote last, kept in memory between its runs so that a run does not read
// the whole file again. It is used only while the file on disk is the one written (same inode,
// size and modification time): a workbook a user edited in between is read afresh, and the
// edits stay.
class KeptWorkbook {
 public:
  KeptWorkbook();
  ~KeptWorkbook();
  KeptWorkbook(KeptWorkbook&&) noexcept;
  KeptWorkbook& operator=(KeptWorkbook&&) noexcept;

  // The kept workbook when `path` still holds what was written there; it is handed over.
  std::optional<xlsx::Workbook> take(const std::string& path);
  // Keeps `book`, just written to `path`.
  void keep(xlsx::Workbook book, const std::string& path);
  void forget();

 private:
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

// The save step at the end of a run: creates the folder, writes the picture, then adds the
// run's block to the workbook (a new one for run_counter 0). Returns the status texts in the
// order they are shown; the last one is what the line keeps. Never throws for a file that
// cannot be written: every such failure ends in a status text, and the run counts.
// With `kept`, a later run's workbook comes from memory when the file has not changed.
std::vector<Outcome> save_results(const std::string& folder, const std::string& sim_name,
                                  int run_counter, const SavePicture& save_picture,
                                  const RunResults& results, double runtime_s,
                                  KeptWorkbook* kept = nullptr);

// First column of the block of the run after `run_counter` completed runs: 8 per run.
constexpr int block_column(int run_counter) {
  return kBlockColumns * run_counter;
}
// Blocks a sheet's 16,384 columns hold: the most runs one results folder can keep.
inline constexpr int kWorkbookBlocks = 2048;
// Whether that block still fits inside a sheet's 16,384 columns (2,048 runs).
bool block_fits(int run_counter);

// The status texts of the save step, for callers that save in steps of their own.
Outcome folder_not_created_status(int run_number, const std::string& reason = "");
// code: the system error that stopped the write: EACCES and kin say "Permission Denied",
// EROFS "Read-Only File System", ENOENT "Folder Missing", ENOSPC "Disk Full".
// With the folder the file was to go in, a refused write says whether the folder's permissions
// or the file's own refused it ("Folder Not Writable").
Outcome picture_not_saved_status(int run_number, int code = EACCES, const std::string& reason = "",
                                 const std::string& folder = "");
Outcome workbook_full_status(int run_number);
Outcome workbook_unreadable_status(int run_number, const std::string& reason = "");
Outcome workbook_not_saved_status(int run_number, int code = EACCES, const std::string& reason = "",
                                  const std::string& folder = "");
// The block could not be put into the workbook held in memory (memory ran out).
Outcome block_not_added_status(int run_number, const std::string& reason = "");
Outcome run_saved_status(int run_number, double runtime_s);

// The first steps of saving run `run`, shared by the window and the batch: creates the folder,
// then writes the picture. Adds a status for each failure; false when the folder is missing,
// so that nothing of the run can be saved.
bool save_folder_and_picture(const std::string& folder, const std::string& sim_name, int run_number,
                             const SavePicture& save_picture, std::vector<Outcome>& shown);

// Puts the six tables into the sheet "Result" at the block of this run.
void write_run_block(xlsx::Workbook& workbook, int run_counter, const RunResults& results);

}  // namespace velmora
