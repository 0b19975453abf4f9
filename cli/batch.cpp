// The batch tool's session: read the cases, run each as the window would, report.
#include "cli/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/batch_session.hpp"
#include "cli/cases_csv.hpp"
#include "cli/design_insight_json.hpp"
#include "cli/system_options.hpp"
#include "column/app_state.hpp"
#include "column/completed_run.hpp"
#include "column/file_name.hpp"
#include "column/result_files.hpp"
#include "column/run.hpp"
#include "column/run_record.hpp"
#include "column/target_design.hpp"
#include "platform/durable_file.hpp"
#include "platform/folder_lock.hpp"
#include "platform/plot.hpp"

namespace velmora::batch {

namespace {

// How long blocks may wait in memory before the workbook is written.
constexpr std::chrono::seconds kWorkbookSaveInterval{2};

constexpr const char* kUsage =
    "Usage: velmora-batch CASES.csv [--json FILE] [--quiet] [--jobs N]\n"
    "                     [--out DIR] [--name NAME] [--overwrite | --append]\n"
    "                     [--figure-format png|svg|pdf]\n"
    "                     [--target xD=VALUE|xB=VALUE --vary {varies|}]\n"
    "       velmora-batch --phase-diagram SYSTEM [--points N] --json FILE\n"
    "       velmora-batch --list-systems\n"
    "Any form takes [--systems FILE] (repeatable): a user's system file, whose system the\n"
    "rows and --phase-diagram may then name (the format: docs/systems.md).\n"
    "\n"
    "Runs the distillation column once per row of CASES.csv (\"-\" reads standard input),\n"
    "as consecutive runs of one session: a run that passes takes the next run number.\n"
    "\n"
    "CASES.csv starts with a header row naming the columns (any order) system, mode,\n"
    "{keys}. system is \"Ethanol-Water System\",\n"
    "\"Methanol-Isopropanol System\" or any pair of the library by its compounds' names or\n"
    "CAS numbers joined by \"/\" or \" + \" in either order (\"acetone/water\"; the list:\n"
    "--list-systems); mode {modes}.\n"
    "Each value must lie in the range the window applies for its mode and system, and {whole}\n"
    "be a whole number (7 or 7.0); a row that breaks this is reported and not run; a file\n"
    "with no row that can run is refused before anything is written.\n"
    "\n"
    "Options:\n"
    "  --json FILE   write one JSON object per run to FILE (\"-\" for standard output)\n"
    "  --quiet       leave out the diagnostic lines of the runs\n"
    "  --out DIR     write result files under DIR/Results/Velmora_NAME/ (default: the\n"
    "                current folder): a PNG picture of the plots per run and one\n"
    "                workbook with a block of tables per run\n"
    "  --name NAME   the simulation name of the result files (default: Data); letters,\n"
    "                digits, \"-\" and \"_\", 1 to 25 characters\n"
    "  --overwrite   remove an existing results folder of that name first (never through\n"
    "                a symbolic link on the way that belongs to another user)\n"
    "  --append      continue an existing results folder of that name: run numbers follow\n"
    "                the last block of its workbook and its highest picture number, and\n"
    "                everything already in the folder and the workbook stays; a full or\n"
    "                read-only workbook, or one with merged cells where the next blocks\n"
    "                go, is refused before any run\n"
    "  --jobs N      solve N runs at a time (default 1; 0: one per processor core); the\n"
    "                output is the same as with one, in row order\n"
    "  --figure-format png|svg|pdf\n"
    "                with result files, also write each run's plots as SVG or PDF (vector\n"
    "                graphics) beside its PNG picture, under the same name (default png:\n"
    "                the PNG alone)\n"
    "  --target KEY=VALUE  design to a target: for each row, find the cheapest value of the\n"
    "                setting named by --vary (the least R, the fewest stages, the least\n"
    "                reboiler power) within the row's range whose closing run gives\n"
    "                xD >= VALUE (or xB <= VALUE), and run the row at it; each JSON object\n"
    "                gains \"target\" with key, value, vary, found, reason, evaluations. A\n"
    "                row whose target no value meets has found null, its reason, \"run\"\n"
    "                null and the run at its own settings; it is not a failed row and\n"
    "                writes no result files\n"
    "  --vary {varies|}  the setting a target search varies\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "\n"
    "Result files are written only when --out or --name is given. While the tool writes\n"
    "into a results folder it holds a lock on it (Results/.Velmora_NAME.lock, private to its\n"
    "user): a second session (window or batch) meeting that folder, or a folder whose lock\n"
    "cannot be taken, is refused with the cause and writes nothing.\n"
    "The workbook is written every few seconds and at the end; on an interrupt or\n"
    "termination signal the tool finishes the current run, writes the workbook and stops.\n"
    "A JSON file is written beside its name and moved into place at the end; a pipe, FIFO or\n"
    "device named by --json is written directly.\n"
    "\n"
    "--phase-diagram writes the system's bubble and dew curves at 760 mmHg over N+1\n"
    "compositions (--points N, 1 to 100000, default 100), its boiling points and azeotrope\n"
    "as one JSON object. SYSTEM is a system's name or its short name, \"ethanol-water\" or\n"
    "\"methanol-isopropanol\".\n"
    "\n"
    "Exit status: 0 when every row ran, 2 when a row, the file or the results folder\n"
    "was refused, 1 when a picture, a workbook or the JSON could not be saved or fewer\n"
    "--jobs threads than asked could be started, 3 when a signal stopped the runs early.\n";

// The usage with the names the tables hold put in: the cases file's columns, the modes, the
// settings a target varies and the counted setting.
std::string usage_text() {
  std::string keys;
  for (const SettingInfo& info : kSettingTable)
    keys += (keys.empty()                     ? ""
             : &info == &kSettingTable.back() ? " and "
                                              : ", ") +
            std::string(info.key);
  std::string whole;
  for (const SettingInfo& info : kSettingTable)
    if (info.whole) whole = info.key;
  const std::pair<std::string_view, std::string> fills[] = {
      {"{keys}", keys},
      {"{modes}", mode_names_text()},
      {"{varies|}", target_vary_names_text("|", "|")},
      {"{whole}", whole},
  };
  std::string text = kUsage;
  for (const auto& [mark, fill] : fills)
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
      text.replace(at, mark.size(), fill);
  return text;
}

struct Options {
  std::string cases;
  std::string json;
  bool quiet = false;
  bool write_files = false;  // --out or --name given
  std::string out_dir = ".";
  std::string name = "Data";
  bool overwrite = false;
  bool append = false;
  int jobs = 1;
  plot::FigureFormat figure_format = plot::FigureFormat::png;
  std::optional<TargetRequest> target;
  std::string target_text, vary_text;
};

// "xD=0.85" and "R" as a target request; the problem in words when they are not one.
std::optional<std::string> read_target(Options& o) {
  if (o.target_text.empty() && o.vary_text.empty()) return std::nullopt;
  if (o.target_text.empty()) return std::string("--vary needs --target");
  if (o.vary_text.empty()) return "--target needs --vary " + target_vary_names_text();
  TargetRequest request;
  const std::size_t eq = o.target_text.find('=');
  const auto key = target_key_from(o.target_text.substr(0, eq));
  const auto value =
      eq == std::string::npos ? std::optional<double>() : read_real(o.target_text.substr(eq + 1));
  if (!key || !value) return "--target \"" + echo_text(o.target_text) + "\": xD=VALUE or xB=VALUE";
  const auto vary = target_vary_from(o.vary_text);
  if (!vary) return "--vary \"" + echo_text(o.vary_text) + "\": " + target_vary_names_text();
  request.key = *key;
  request.value = *value;
  request.vary = *vary;
  if (!(request.value > 0 && request.value < 1))
    return "--target \"" + echo_text(o.target_text) + "\": the value must lie between 0 and 1";
  o.target = request;
  return std::nullopt;
}

volatile std::sig_atomic_t stop_signal = 0;

// What an option that takes a value says when the value is missing.
std::string missing_value_text(const std::string& option) {
  return option == "--out"             ? " needs a folder\n"
         : option == "--json"          ? " needs a file name\n"
         : option == "--jobs"          ? " needs a number\n"
         : option == "--figure-format" ? " needs png, svg or pdf\n"
         : option == "--target"        ? " needs xD=VALUE or xB=VALUE\n"
         : option == "--vary"          ? " needs " + target_vary_names_text() + "\n"
                                       : " needs a name\n";
}

// Takes the value of an option that has one; a refusal (with the reason on `err`) when the
// value cannot be used.
std::optional<ExitCode> read_option_value(const std::string& a, const std::string& value,
                                          Options& o, std::ostream& err) {
  if (a == "--target") {
    o.target_text = value;
  } else if (a == "--vary") {
    o.vary_text = value;
  } else if (a == "--figure-format") {
    const auto format = plot::figure_format_named(value);
    if (!format) {
      err << "velmora-batch: --figure-format \"" << echo_text(value) << "\": png, svg or pdf\n";
      return ExitCode::refused;
    }
    o.figure_format = *format;
  } else if (a == "--jobs") {
    int n = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size() || n < 0 || n > 1024) {
      err << "velmora-batch: --jobs \"" << value << "\": a whole number from 0 to 1024\n";
      return ExitCode::refused;
    }
    o.jobs = n != 0 ? n : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  } else if (a == "--json") {
    o.json = value;
  } else if (a == "--out") {
    o.out_dir = value;
    o.write_files = true;
  } else {
    o.name = value;
    o.write_files = true;
  }
  return std::nullopt;
}

// The options taken together, once all are read.
std::optional<ExitCode> check_options(Options& o, std::ostream& err) {
  if (o.cases.empty()) {
    err << "velmora-batch: no cases file given\n" << usage_text();
    return ExitCode::refused;
  }
  if (const auto problem = read_target(o)) {
    err << "velmora-batch: " << *problem << "\n";
    return ExitCode::refused;
  }
  if (o.append && o.overwrite) {
    err << "velmora-batch: --append and --overwrite cannot go together\n";
    return ExitCode::refused;
  }
  if (const auto problem = file_name_problem(o.name)) {
    err << "velmora-batch: --name \"" << echo_text(o.name) << "\": " << *problem << "\n";
    return ExitCode::refused;
  }
  return std::nullopt;
}

// Parses the arguments; returns an exit status when the tool should stop at once.
std::optional<ExitCode> parse_args(const std::vector<std::string>& args, Options& o,
                                   std::ostream& out, std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << usage_text();
      return ExitCode::ok;
    } else if (a == "--version") {
      out << "velmora-batch " << VELMORA_VERSION << '\n';
      return ExitCode::ok;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--overwrite") {
      o.overwrite = true;
    } else if (a == "--append") {
      o.append = true;
    } else if (a == "--json" || a == "--out" || a == "--name" || a == "--jobs" ||
               a == "--figure-format" || a == "--target" || a == "--vary") {
      if (i + 1 == args.size()) {
        err << "velmora-batch: " << a << missing_value_text(a);
        return ExitCode::refused;
      }
      if (auto status = read_option_value(a, args[++i], o, err)) return status;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      err << "velmora-batch: unknown option " << echo_text(a) << "\n(see velmora-batch --help)\n";
      return ExitCode::refused;
    } else if (o.cases.empty()) {
      o.cases = a;
    } else {
      err << "velmora-batch: more than one cases file given\n";
      return ExitCode::refused;
    }
  }
  return check_options(o, err);
}

std::string system_reason(int code) {
  return std::strerror(code);
}

// Reads the cases file: standard input for "-", otherwise a regular file only (a FIFO or a
// device is refused without waiting on it), within the bounds on lines and size.
std::optional<std::string> read_cases(const std::string& name, std::istream& in,
                                      std::ostream& err) {
  BoundedText text;
  const std::string shown = echo_text(name, kShownPathBytes);
  if (name == "-") {
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      if (!text.add({buf, static_cast<std::size_t>(in.gcount())})) break;
    }
  } else {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      err << "velmora-batch: cannot read " << shown << ": " << system_reason(errno) << "\n";
      return std::nullopt;
    }
    struct stat st {};
    const bool stat_ok = ::fstat(fd, &st) == 0;
    if (!stat_ok || !S_ISREG(st.st_mode)) {
      const std::string reason = !stat_ok              ? system_reason(errno)
                                 : S_ISDIR(st.st_mode) ? system_reason(EISDIR)
                                                       : "not a regular file (\"-\" reads "
                                                         "standard input)";
      ::close(fd);
      err << "velmora-batch: cannot read " << shown << ": " << reason << "\n";
      return std::nullopt;
    }
    const int code = read_pieces(fd, [&text](std::string_view piece) { return text.add(piece); });
    ::close(fd);
    if (code != 0) {
      err << "velmora-batch: cannot read " << shown << ": " << system_reason(code) << "\n";
      return std::nullopt;
    }
  }
  if (!text.error().empty()) {
    err << shown << ": " << text.error() << "\n";
    return std::nullopt;
  }
  return text.take();
}

// Whether two names lead to the same file (or would: the same absolute path).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  const auto abs_a = std::filesystem::absolute(a, ec).lexically_normal();
  const auto abs_b = std::filesystem::absolute(b, ec).lexically_normal();
  return abs_a == abs_b;
}

// The JSON lines, gathered for a regular file into a temporary beside it and moved into place
// at the end, so a refused or broken invocation leaves the earlier file as it was; a pipe or a
// device is written as the lines come.
class JsonFile {
 public:
  explicit JsonFile(const std::string& name) : out_(name) {
    // A killed batch's temporary of this file goes; a live session's stays.
    if (out_.replaces())
      remove_stale_temporaries(out_.target().parent_path(), out_.target().filename().string());
  }
  const std::filesystem::path& target() const { return out_.target(); }
  bool replaces() const { return out_.replaces(); }
  void add(const std::string& line) {
    buffer_ += line;
    buffer_ += '\n';
    if (buffer_.size() > (1u << 16)) flush();
  }
  void finish() {
    flush();
    out_.commit();
  }

 private:
  void flush() {
    out_.write(buffer_);
    buffer_.clear();
  }
  NamedFile out_;
  std::string buffer_;
};

}  // namespace

namespace {

// Reads and checks the cases file; nullopt (with the reasons on `err`) when nothing may run.
std::optional<CasesFile> checked_cases(const Options& opt, std::istream& in, std::ostream& err) {
  if (!opt.json.empty() && opt.json != "-") {
    if (const auto problem = results_file_problem(opt.json)) {
      err << "velmora-batch: --json " << echo_text(*problem, 2 * kShownPathBytes)
          << "; nothing was written\n";
      return std::nullopt;
    }
  }
  if (!opt.json.empty() && opt.json != "-" && opt.cases != "-" && same_file(opt.json, opt.cases)) {
    err << "velmora-batch: --json " << echo_text(opt.json, kShownPathBytes)
        << " is the cases file; it would be written over\n";
    return std::nullopt;
  }
  const std::optional<std::string> text = read_cases(opt.cases, in, err);
  if (!text) return std::nullopt;
  CasesFile cases = parse_cases(*text);
  const std::string cases_shown = echo_text(opt.cases, kShownPathBytes);
  for (const auto& note : cases.notes) err << cases_shown << ": " << note << "\n";
  for (const auto& e : cases.errors) err << cases_shown << ": " << e << "\n";
  if (cases.fatal) return std::nullopt;
  // Every row is checked before anything on disk changes: with no row to run, nothing is.
  if (cases.rows.empty()) {
    err << cases_shown << ": no row can run; nothing was written\n";
    return std::nullopt;
  }
  return cases;
}

// Where the JSON lines go: standard output, a file moved into place at the end, or nowhere.
struct JsonTarget {
  std::ostream* stream = nullptr;
  std::optional<JsonFile> file;
};

// The JSON temporary is made before the folder check, so that a name that cannot be written
// is refused while the results folder is still as it was. False when it cannot be made.
bool open_json(const Options& opt, std::ostream& out, std::ostream& err, JsonTarget& json) {
  if (opt.json == "-") {
    json.stream = &out;
  } else if (!opt.json.empty()) {
    try {
      json.file.emplace(opt.json);
    } catch (const std::system_error& e) {
      err << "velmora-batch: cannot write " << echo_text(opt.json, kShownPathBytes) << ": "
          << named_file_reason(e) << "\n";
      return false;
    }
  }
  return true;
}

// Whether `path` lies inside `folder` (both absolute and without dot segments).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// Why a stream write failed: the system's reason the failed write left behind (a full disk
// under standard output, say), else an input/output error.
int stream_error(int earlier = 0) {
  return errno != 0 ? errno : earlier != 0 ? earlier : EIO;
}

enum class Opened { ready, refused, stopped };

// A status text of the window's (lines of title case) as one line of a message, its
// user-given parts escaped.
std::string one_line(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out += echo_text(text.substr(start, end - start), kShownPathBytes);
    out += ' ';
  }
  out += echo_text(text.substr(start), kShownPathBytes);
  // "... Name!  Please ..." reads as two sentences on one line.
  for (std::size_t at; (at = out.find("  ")) != std::string::npos;) out.erase(at, 1);
  return out;
}

// The results folder is settled before the first run, as in the window, and stays locked to
// this invocation until it ends. Refused (with the reason on `err`) when it cannot be used;
// stopped when a stop signal came before anything in it changed.
Opened open_results(const Options& opt, const JsonTarget& json, std::ostream& err, FileLock& lock,
                    std::optional<ResultsSession>& session) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto base = fs::absolute(opt.out_dir, ec);
  const std::string folder = results_folder((ec ? fs::path(opt.out_dir) : base).string(), opt.name);
  const std::string shown = echo_text(folder, kShownPathBytes);
  if (const auto refused = lock_results_folder(folder, lock)) {
    if (lock.error() == EWOULDBLOCK) {
      err << "velmora-batch: the results folder " << shown
          << " is in use by another session; nothing was written\n";
    } else {
      err << "velmora-batch: cannot lock the results folder " << shown << " ("
          << echo_text(refused->reason, kShownPathBytes) << "); nothing was written\n";
    }
    return Opened::refused;
  }
  const fs::path dir = fs::path(folder).parent_path();
  const fs::file_status found = fs::symlink_status(dir, ec);
  if (opt.append && fs::is_symlink(found)) {
    // As --overwrite removes only the link, --append never writes through one.
    err << "velmora-batch: the results folder " << shown
        << " is a symbolic link; --append refused, nothing was written\n";
    return Opened::refused;
  }
  if (opt.overwrite && json.file && fs::exists(found)) {
    const fs::path removed = fs::is_symlink(found) ? dir : fs::weakly_canonical(dir, ec);
    if (lies_inside(json.file->target(), removed)) {
      err << "velmora-batch: --json " << echo_text(opt.json, kShownPathBytes)
          << " lies inside the results folder that --overwrite would remove; nothing was "
             "written\n";
      return Opened::refused;
    }
  }
  if (stop_signal != 0) return Opened::stopped;
  if (!opt.append) {
    const bool overwrite = opt.overwrite;
    const FolderCheck check = folder_check(
        folder, 0, [overwrite](const std::string&, const std::string&) { return overwrite; });
    if (!check.go) {
      if (!overwrite) {
        err << "velmora-batch: the results folder " << shown
            << " exists already; nothing was written (--append continues it, --overwrite "
               "replaces it, or choose another --name or --out)\n";
        return Opened::refused;
      }
      err << "velmora-batch: the results folder " << shown << " cannot be replaced: "
          << (check.status ? one_line(check.status->text) : std::string("cannot use it"));
      if (check.status && !check.status->reason.empty())
        err << " (" << echo_text(check.status->reason, kShownPathBytes) << ")";
      err << "; nothing was written\n";
      return Opened::refused;
    }
  }
  std::string problem;
  session = ResultsSession::start(folder, opt.name, opt.append, kWorkbookSaveInterval, problem);
  if (!session) {
    err << "velmora-batch: " << echo_text(problem, kShownPathBytes) << "; nothing was written\n";
    return Opened::refused;
  }
  return Opened::ready;
}

// Prints a failed save step's texts (the system's reason in brackets); true when one failed.
bool report_statuses(const std::vector<Outcome>& statuses, const std::string& prefix,
                     std::ostream& err) {
  bool failed = false;
  for (const Outcome& st : statuses) {
    if (!st.failed()) continue;
    err << prefix << one_line(st.text);
    if (!st.reason.empty()) err << " (" << echo_text(st.reason, kShownPathBytes) << ")";
    err << "\n";
    failed = true;
  }
  return failed;
}

}  // namespace

namespace {

// What the run loop carries from row to row and hands on to the end of the invocation.
struct RunLoop {
  const Options& opt;
  JsonTarget& json;
  std::optional<ResultsSession>& session;
  std::ostream& out;
  std::ostream& err;
  std::ostream& diag;  // standard output, or a discarded stream with --quiet
  std::ostringstream& discard;
  std::string json_shown;    // the JSON's destination as a message names it
  std::string json_way_out;  // where the user can look once the JSON could not be written
  AppState app;
  bool save_failed = false;
  bool stopped = false;
  bool json_failed = false;
  std::size_t rows_done = 0;
  int out_error = 0;  // why standard output first failed, when it did
};

// Fonts are set up before any worker thread takes threads and memory; refused, the runs go
// on, each picture reports that it was not saved, and the status says so.
void prepare_pictures(std::ostream& err) {
  try {
    plot::prepare_text();
  } catch (const std::system_error& e) {
    err << "velmora-batch: " << e.what()
        << "; the runs go on without pictures (raise the limit on processes or memory, "
           "ulimit -u or -v, to have them)\n";
  }
}

// The row's lines: its target not met, its status texts and saved files, or its failure. A
// usable run is counted and its result files are added.
void show_row(RunLoop& loop, const CaseRow& row, const SolvedRow& solved, int run_number) {
  const RunReport& report = solved.report;
  const std::string where = "line " + std::to_string(row.line) + ": ";
  // A target no value meets: the row's own run is shown, but it is no run of the session.
  const bool unmet = solved.target && !solved.target->found;
  if (unmet) {
    loop.diag << where << "Target not met: " << solved.target->reason << "\n";
  } else if (!report.failed) {
    const CompletedRun done = complete_run(report, run_number, loop.diag, solved.figure);
    if (loop.session) {
      const auto statuses = loop.session->add_run(
          loop.app.run_counter, save_figure_png(done.figure, loop.opt.figure_format), done.tables,
          report.runtime_s);
      loop.save_failed |= report_statuses(statuses, where, loop.err);
      if (!statuses.empty()) loop.diag << where << statuses.back().text << "\n";
    } else {
      loop.diag << where << "Run #" << run_number << " done\n";
    }
    loop.app.record_completed_run(report.settings);
  } else {
    loop.diag << where << "Invalid Settings, Simulation Failed!\n";
  }
}

// The row's JSON line; false (with the message on `err`) when it could not be written.
bool write_json_line(RunLoop& loop, const SolvedRow& solved, int run_number) {
  if (!loop.json.stream && !loop.json.file) return true;
  try {
    nlohmann::json j =
        run_record(solved.report, run_number, solved.limits ? &*solved.limits : nullptr);
    if (solved.target) {
      if (!solved.target->found) j["run"] = nullptr;
      j["target"] = target_record(*solved.target);
    }
    const std::string line = j.dump();
    errno = 0;
    if (loop.json.stream && !(*loop.json.stream << line << '\n'))
      throw std::system_error(stream_error(loop.out_error), std::generic_category(),
                              "cannot write");
    if (loop.json.file) loop.json.file->add(line);
  } catch (const std::system_error& e) {
    loop.err << "velmora-batch: writing " << loop.json_shown << " failed: " << e.code().message()
             << loop.json_way_out << "\n";
    return false;
  }
  return true;
}

// Takes the solved rows in order until the last, a stop signal, a JSON line that cannot be
// written or a workbook changed from outside.
void run_rows(RunLoop& loop, const CasesFile& cases, OrderedRuns& runs) {
  for (std::size_t i = 0; i < cases.rows.size(); ++i) {
    if (stop_signal != 0) {
      loop.stopped = true;
      break;
    }
    const SolvedRow solved = runs.take(i);
    errno = 0;
    loop.diag << solved.diagnostics;
    // The diagnostic lines share standard output with the JSON: the first write that fails
    // there keeps the system's reason for the message.
    if (!loop.out && loop.out_error == 0) loop.out_error = stream_error();
    const int run_number = loop.app.run_counter + 1;
    show_row(loop, cases.rows[i], solved, run_number);
    ++loop.rows_done;
    if (!write_json_line(loop, solved, run_number)) {
      loop.json_failed = true;
      break;  // the blocks already added are still written below
    }
    loop.discard.str("");
    if (loop.session) {
      loop.session->save_if_due();
      // The workbook changed under the session: no more runs for a file that cannot take them.
      if (!loop.session->outside_change().empty()) {
        loop.save_failed = true;
        break;
      }
    }
  }
}

// The workbook's and the JSON's last writes, and the exit status of the whole invocation.
ExitCode finish_batch(RunLoop& loop, const CasesFile& cases, bool threads_short) {
  if (loop.session) loop.save_failed |= report_statuses(loop.session->finish(), "", loop.err);
  if (loop.json_failed) return ExitCode::incomplete;
  // Every write is checked to its end: a stream's last bytes leave on the flush.
  errno = 0;
  if (loop.json.stream && !loop.json.stream->flush()) {
    loop.err << "velmora-batch: writing " << loop.json_shown
             << " failed: " << std::generic_category().message(stream_error(loop.out_error))
             << loop.json_way_out << "\n";
    return ExitCode::incomplete;
  }
  try {
    if (loop.json.file) loop.json.file->finish();
  } catch (const std::system_error& e) {
    loop.err << "velmora-batch: writing " << loop.json_shown << " failed: " << e.code().message()
             << "\n";
    return ExitCode::incomplete;
  }
  if (loop.stopped) {
    if (loop.rows_done == 0)
      loop.err << "velmora-batch: stopped by a signal before the first run; no run was made\n";
    else
      loop.err << "velmora-batch: stopped by a signal; the runs before it are saved\n";
    return ExitCode::stopped;
  }
  if (!cases.errors.empty()) return ExitCode::refused;
  return loop.save_failed || threads_short ? ExitCode::incomplete : ExitCode::ok;
}

}  // namespace

ExitCode run_batch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  std::vector<std::string> without_system_options = args;
  if (auto status = take_system_options(without_system_options, out, err)) return *status;
  if (without_system_options.size() != args.size())
    return run_batch(without_system_options, in, out, err);
  if (asks_for_phase_diagram(args)) return run_phase_diagram(args, out, err);
  Options opt;
  if (auto status = parse_args(args, opt, out, err)) return *status;
  const std::optional<CasesFile> cases = checked_cases(opt, in, err);
  if (!cases) return ExitCode::refused;
  const auto stopped_before_first_run = [&err] {
    err << "velmora-batch: stopped by a signal before the first run; no run was made and "
           "nothing was changed\n";
    return ExitCode::stopped;
  };
  if (stop_signal != 0) return stopped_before_first_run();
  JsonTarget json;
  if (!open_json(opt, out, err, json)) return ExitCode::refused;
  FileLock folder_lock;
  std::optional<ResultsSession> session;
  if (opt.write_files) {
    const Opened opened = open_results(opt, json, err, folder_lock, session);
    if (opened == Opened::stopped) return stopped_before_first_run();
    if (opened == Opened::refused) return ExitCode::refused;
  }
  std::ostringstream discard;
  RunLoop loop{opt, json, session, out, err, opt.quiet ? discard : out, discard, {}, {}, {}};
  loop.json_shown =
      opt.json == "-" ? std::string("standard output") : echo_text(opt.json, kShownPathBytes);
  loop.json_way_out =
      std::string(session ? "; the runs before it are in the results folder" : "") +
      (opt.json == "-" ? " (send the JSON to a file on a disk with room: --json FILE)"
                       : " (choose a place with room and permission: --json FILE)");
  if (session) loop.app.run_counter = session->first_run_counter();
  if (session) prepare_pictures(err);
  // Column limits go into the JSON only; they are worked out beside the solves.
  OrderedRuns runs(cases->rows, opt.jobs, session.has_value(), json.stream || json.file,
                   opt.target ? &*opt.target : nullptr);
  // Fewer threads than asked for: the runs are all made, and the status says it went short.
  const bool threads_short = !runs.shortfall().empty();
  if (threads_short) err << "velmora-batch: " << runs.shortfall() << "\n";
  run_rows(loop, *cases, runs);
  return finish_batch(loop, *cases, threads_short);
}

namespace {
extern "C" void on_stop_signal(int) {
  stop_signal = 1;
}
}  // namespace

void stop_on_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  // Reads go on after a stop (of the cases from standard input, say): the stop is honoured at
  // the next point where nothing is half done.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace velmora::batch
