// The batch tool's session: read the cases, run each as the window would, report.
#include "cli/batch.hpp"

#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cases_csv.hpp"
#include "column/app_state.hpp"
#include "column/run.hpp"

namespace velmora::batch {

namespace {

constexpr const char* kUsage =
    "Usage: velmora-batch CASES.csv [--json FILE] [--quiet]\n"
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
    "  --help        show this text\n"
    "\n"
    "Exit status: 0 when every row ran, 2 when a row or the file was refused.\n";

struct Options {
  std::string cases;
  std::string json;
  bool quiet = false;
};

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
  j["mode"] = s.Sim_Mode;
  j["settings"] = {{"F_Lh", num(s.F_Lh)},
                   {"zF", num(s.zF)},
                   {"TF", num(s.TF)},
                   {"R", num(s.R)},
                   {"Na", s.Na},
                   {"RP", num(s.RP)},
                   {"Qreb_eff_set", num(s.Qreb_eff_set)}};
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
  j["FTray"] = r.FTray;
  j["xT"] = nums(r.xT);
  j["yT"] = nums(r.yT);
  j["TT"] = nums(r.TT);
  j["xp"] = nums(st.xp);
  j["yp"] = nums(st.yp);
  j["xpe"] = nums(r.xpe);
  j["ype"] = nums(r.ype);
  j["ideal_complete"] = r.ideal_complete;
  j["runtime"] = num(r.time_int);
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
    } else if (a == "--json") {
      if (i + 1 == args.size()) {
        err << "velmora-batch: --json needs a file name\n";
        return 2;
      }
      o.json = args[++i];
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

  std::ostringstream discard;
  std::ostream& diag = opt.quiet ? discard : out;
  AppState app;
  for (const CaseRow& row : cases.rows) {
    const auto start = RunClock::now();
    const RunReport report = solve_run(row.settings, diag, start);
    const int run_number = app.runcounter + 1;
    if (!report.failed) {
      print_tables(build_tables(report, run_number), diag);
      app.record_completed_run(report.settings);
      diag << "line " << row.line << ": Run #" << run_number << " done\n";
    } else {
      diag << "line " << row.line << ": Invalid Settings, Simulation Failed!\n";
    }
    if (json) *json << run_json(report, run_number).dump() << '\n';
    discard.str("");
  }
  if (json) json->flush();
  if (json_file.is_open() && !json_file) {
    err << "velmora-batch: writing " << opt.json << " failed\n";
    return 2;
  }
  return cases.errors.empty() ? 0 : 2;
}

}  // namespace velmora::batch
