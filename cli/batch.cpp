// The batch tool's session: read the cases, run each as the window would, report.
#include "cli/batch.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/batch_session.hpp"
#include "cli/cases_csv.hpp"
#include "column/app_state.hpp"
#include "column/file_name.hpp"
#include "column/result_files.hpp"
#include "column/run.hpp"

namespace velmora::batch {

namespace {

// How long blocks may wait in memory before the workbook is written.
constexpr std::chrono::seconds kWorkbookSaveInterval{2};

constexpr const char* kUsage =
    "Usage: velmora-batch CASES.csv [--json FILE] [--quiet] [--jobs N]\n"
    "                     [--out DIR] [--name NAME] [--overwrite | --append]\n"
    "\n"
    "Runs the distillation column once per row of CASES.csv (\"-\" reads standard input),\n"
    "as consecutive runs of one session: a run that passes takes the next run number.\n"
    "\n"
    "CASES.csv starts with a header row naming the columns system, mode, F_Lh, zF, TF, R,\n"
    "Na, RP and Qreb_eff_set (any order). system is \"Ethanol-Water System\" or\n"
    "\"Methanol-Isopropanol System\", mode \"Lab Simulation\" or \"Design Simulation\".\n"
    "Each value must lie in the range the window applies for its mode and system;\n"
    "a row with a value outside it is reported and not run.\n"
    "\n"
    "Options:\n"
    "  --json FILE   write one JSON object per run to FILE (\"-\" for standard output)\n"
    "  --quiet       leave out the diagnostic lines of the runs\n"
    "  --out DIR     write result files under DIR/Results/Velmora_NAME/ (default: the\n"
    "                current folder): a PNG picture of the plots per run and one\n"
    "                workbook with a block of tables per run\n"
    "  --name NAME   the simulation name of the result files (default: Data); letters,\n"
    "                digits, \"-\" and \"_\", 1 to 25 characters\n"
    "  --overwrite   remove an existing results folder of that name first\n"
    "  --append      continue an existing results folder of that name: run numbers follow\n"
    "                the last block of its workbook and its highest picture number, and\n"
    "                everything already in the folder and the workbook stays\n"
    "  --jobs N      solve N runs at a time (default 1; 0: one per processor core); the\n"
    "                output is the same as with one, in row order\n"
    "  --help        show this text\n"
    "\n"
    "Result files are written only when --out or --name is given. The workbook is written\n"
    "every few seconds and at the end; on an interrupt or termination signal the tool\n"
    "finishes the current run, writes the workbook and stops.\n"
    "\n"
    "Exit status: 0 when every row ran, 2 when a row, the file or the results folder\n"
    "was refused, 1 when a picture or a workbook could not be saved, 3 when a signal\n"
    "stopped the runs early.\n";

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
};

volatile std::sig_atomic_t stop_signal = 0;

// A JSON number, or null for NaN and infinities.
nlohmann::json num(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json();
}

nlohmann::json nums(const std::vector<double>& v) {
  auto a = nlohmann::json::array();
  for (double x : v) a.push_back(num(x));
  return a;
}

nlohmann::json run_json(const RunReport& r, int run_number) {
  const SimulationSettings& s = r.settings;
  nlohmann::json j;
  j["run"] = r.failed ? nlohmann::json() : nlohmann::json(run_number);
  j["system"] = s.system;
  j["mode"] = s.mode;
  j["settings"] = {{"F_Lh", num(s.F_Lh)},
                   {"zF", num(s.zF)},
                   {"TF", num(s.TF_C)},
                   {"R", num(s.R)},
                   {"Na", s.stages},
                   {"RP", num(s.reboiler_power_kW)},
                   {"Qreb_eff_set", num(s.reboiler_efficiency_pct)}};
  j["failed"] = r.failed;
  j["xB_check"] = num(r.xB_check);
  if (r.failed) return j;
  const ColumnState& st = r.state;
  j["xB"] = num(r.xB);
  j["xD"] = num(st.xD);
  j["D"] = num(st.D);
  j["L"] = num(st.L);
  j["V"] = num(st.V);
  j["B"] = num(st.B);
  j["Lb"] = num(st.Lb);
  j["Vb"] = num(st.Vb);
  j["F"] = num(r.feed.F);
  j["q"] = num(r.feed.q);
  j["xint"] = {num(st.xint[0]), num(st.xint[1])};
  j["Qc"] = num(r.Qc);
  j["Qr"] = num(r.Qr);
  j["NRatio"] = num(r.NRatio);
  j["FTray"] = r.feed_stage;
  j["xT"] = nums(r.xT);
  j["yT"] = nums(r.yT);
  j["TT"] = nums(r.TT);
  j["xp"] = nums(st.xp);
  j["yp"] = nums(st.yp);
  j["xpe"] = nums(r.xpe);
  j["ype"] = nums(r.ype);
  j["ideal_complete"] = r.ideal_complete;
  j["runtime"] = num(r.runtime_s);
  return j;
}

// Parses the arguments; returns an exit status when the tool should stop at once.
std::optional<int> parse_args(const std::vector<std::string>& args, Options& o, std::ostream& out,
                              std::ostream& err) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--overwrite") {
      o.overwrite = true;
    } else if (a == "--append") {
      o.append = true;
    } else if (a == "--json" || a == "--out" || a == "--name" || a == "--jobs") {
      if (i + 1 == args.size()) {
        err << "velmora-batch: " << a
            << (a == "--out"    ? " needs a folder\n"
                : a == "--json" ? " needs a file name\n"
                : a == "--jobs" ? " needs a number\n"
                                : " needs a name\n");
        return 2;
      }
      const std::string& value = args[++i];
      if (a == "--jobs") {
        int n = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (error != std::errc() || end != value.data() + value.size() || n < 0 || n > 1024) {
          err << "velmora-batch: --jobs \"" << value << "\": a whole number from 0 to 1024\n";
          return 2;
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
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      err << "velmora-batch: unknown option " << a << "\n(see velmora-batch --help)\n";
      return 2;
    } else if (o.cases.empty()) {
      o.cases = a;
    } else {
      err << "velmora-batch: more than one cases file given\n";
      return 2;
    }
  }
  if (o.cases.empty()) {
    err << "velmora-batch: no cases file given\n" << kUsage;
    return 2;
  }
  if (o.append && o.overwrite) {
    err << "velmora-batch: --append and --overwrite cannot go together\n";
    return 2;
  }
  if (const auto problem = file_name_problem(o.name)) {
    err << "velmora-batch: --name \"" << o.name << "\": " << *problem << "\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int run_batch(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  Options opt;
  if (auto status = parse_args(args, opt, out, err)) return *status;

  std::string text;
  if (opt.cases == "-") {
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    std::ifstream f(opt.cases, std::ios::binary);
    if (!f) {
      err << "velmora-batch: cannot read " << opt.cases << "\n";
      return 2;
    }
    text.assign(std::istreambuf_iterator<char>(f), {});
  }

  const CasesFile cases = parse_cases(text);
  for (const auto& note : cases.notes) err << opt.cases << ": " << note << "\n";
  for (const auto& e : cases.errors) err << opt.cases << ": " << e << "\n";
  if (cases.fatal) return 2;

  std::ofstream json_file;
  std::ostream* json = nullptr;
  if (opt.json == "-") {
    json = &out;
  } else if (!opt.json.empty()) {
    json_file.open(opt.json, std::ios::binary | std::ios::trunc);
    if (!json_file) {
      err << "velmora-batch: cannot write " << opt.json << "\n";
      return 2;
    }
    json = &json_file;
  }

  // The results folder is settled before the first run, as in the window.
  std::string folder;
  std::optional<ResultsSession> session;
  if (opt.write_files) {
    std::error_code ec;
    const auto base = std::filesystem::absolute(opt.out_dir, ec);
    std::string base_text = (ec ? std::filesystem::path(opt.out_dir) : base).string();
    if (!base_text.empty() && base_text.back() != '/') base_text += '/';
    folder = results_folder(base_text, opt.name);
    if (!opt.append) {
      const bool overwrite = opt.overwrite;
      const FolderCheck check = folder_check(
          folder, 0, [overwrite](const std::string&, const std::string&) { return overwrite; });
      if (!check.go) {
        err << (check.status ? check.status->text : std::string("cannot use ") + folder) << "\n";
        return 2;
      }
    }
    std::string problem;
    session = ResultsSession::start(folder, opt.name, opt.append, kWorkbookSaveInterval, problem);
    if (!session) {
      err << "velmora-batch: " << problem << "\n";
      return 2;
    }
  }
  bool save_failed = false;
  bool stopped = false;

  std::ostringstream discard;
  std::ostream& diag = opt.quiet ? discard : out;
  AppState app;
  if (session) app.run_counter = session->first_runcounter();
  OrderedRuns runs(cases.rows, opt.jobs, session.has_value());
  for (std::size_t i = 0; i < cases.rows.size(); ++i) {
    if (stop_signal != 0) {
      stopped = true;
      break;
    }
    const CaseRow& row = cases.rows[i];
    const SolvedRow solved = runs.take(i);
    const RunReport& report = solved.report;
    diag << solved.diagnostics;
    const int run_number = app.run_counter + 1;
    if (!report.failed) {
      const RunResults tables = build_tables(report, run_number);
      print_tables(tables, diag);
      if (session) {
        const plot::Figure& figure = *solved.figure;
        const auto statuses = session->add_run(
            app.run_counter,
            [&figure](const std::string& path) { plot::save_png(figure, path, 300); }, tables,
            report.runtime_s);
        for (const Status& st : statuses) {
          if (st.yellow) {
            err << "line " << row.line << ": " << st.text << "\n";
            save_failed = true;
          }
        }
        if (!statuses.empty()) diag << "line " << row.line << ": " << statuses.back().text << "\n";
      } else {
        diag << "line " << row.line << ": Run #" << run_number << " done\n";
      }
      app.record_completed_run(report.settings);
    } else {
      diag << "line " << row.line << ": Invalid Settings, Simulation Failed!\n";
    }
    if (json) *json << run_json(report, run_number).dump() << '\n';
    discard.str("");
    if (session) session->save_if_due();
  }
  if (session) {
    for (const Status& st : session->finish()) {
      err << st.text << "\n";
      save_failed = true;
    }
  }
  if (json) json->flush();
  if (json_file.is_open() && !json_file) {
    err << "velmora-batch: writing " << opt.json << " failed\n";
    return 2;
  }
  if (stopped) {
    err << "velmora-batch: stopped by a signal; the runs before it are saved\n";
    return 3;
  }
  if (!cases.errors.empty()) return 2;
  return save_failed ? 1 : 0;
}

namespace {
extern "C" void on_stop_signal(int) {
  stop_signal = 1;
}
}  // namespace

void stop_on_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace velmora::batch
