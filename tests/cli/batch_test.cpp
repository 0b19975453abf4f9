// The batch tool: malformed files give a message and status 2, good rows still run, and the
// JSON lines carry each run's results.
#include "cli/batch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cases_csv.hpp"
#include "column/result_files.hpp"
#include "column/run.hpp"
#include "platform/folder_lock.hpp"
#include "support/files.hpp"

namespace velmora::batch {
namespace {

// A tool that ends before the test writes to its input must fail the test, not kill it.
[[maybe_unused]] const bool kWritesToEndedPipesFail = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// The nine columns every row must fill, in this order; a row with fewer values is refused and its
// count is reported against these nine.
constexpr const char* kHeader = "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n";
// A lab-simulation row that runs and closes; the tests reuse it as the baseline, and the first
// test pins its results: Na 7, 15 tray compositions, feed tray 5 and an xB near 0.07569.
constexpr const char* kGoodRow = "Ethanol-Water System,Lab Simulation,45,0.15,25,2.87,7,21.1,55\n";

// What one in-process call of the tool gives back: its exit status and everything it wrote to each
// of its two streams.
struct Result {
  int status;
  std::string out, err;
};

// Calls run_batch directly with string streams in place of standard input, output and error, so no
// process is started. The exit code is cast to int so that expectations compare against plain
// numbers.
Result run(std::vector<std::string> args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  // The arguments are passed without a program name: the first element is already the cases file
  // or an option.
  const int status = static_cast<int>(run_batch(args, in, out, err));
  return {status, out.str(), err.str()};
}

TEST(Batch, BadRowsAreReportedAndTheOthersRun) {
  const std::string input =
      std::string(kHeader) + kGoodRow +
      "Ethanol-Water System,Lab Simulation,999,0.15,25,2.87,7,21.1,55\n" +
      "Ethanol-Water System,Design Simulation,135,0.15,70,2.74,43,798.9,55\n" + kGoodRow;
  // "-" as the cases file reads standard input, and "--json -" sends the JSON lines to standard
  // output. --quiet keeps the diagnostics off that stream, so every line of out parses as JSON.
  const Result r = run({"-", "--quiet", "--json", "-"}, input);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 3, column \"F_Lh\": 999"), std::string::npos) << r.err;

  std::istringstream lines(r.out);
  std::vector<nlohmann::json> runs;
  // Each output line is its own JSON document; a line that does not parse throws and fails the
  // test.
  for (std::string line; std::getline(lines, line);) runs.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]["run"], 1);
  // runs[1] is the failed line-4 row. It takes no run number, so the second good row becomes run 2
  // rather than run 3.
  EXPECT_TRUE(runs[1]["failed"].get<bool>()) << "an unusable column takes no run number";
  EXPECT_TRUE(runs[1]["run"].is_null());
  EXPECT_FALSE(runs[1].contains("xB"));
  EXPECT_EQ(runs[2]["run"], 2);
  // The rule the JSON keeps: "closed" is true exactly when xB_check is at most 1e-6, whether or
  // not the row failed.
  EXPECT_EQ(runs[1]["closed"].get<bool>(), runs[1]["xB_check"].get<double>() <= 1e-6);
  EXPECT_EQ(runs[1]["warnings"], nlohmann::json::array());
  EXPECT_EQ(runs[1]["closure"], "solve") << "it closes, on a column that is not usable";
  const auto& first = runs[0];
  EXPECT_TRUE(first["closed"].get<bool>());
  EXPECT_EQ(first["closure"], "solve");
  EXPECT_EQ(first["warnings"], nlohmann::json::array());
  EXPECT_EQ(first["settings"]["Na"], 7);
  // One liquid composition per tray reported; with this row's settings that comes to 15.
  EXPECT_EQ(first["xp"].size(), 15u);
  // Pinned to 1e-12, so any change in the solver's arithmetic for this row shows up here.
  EXPECT_NEAR(first["xB"].get<double>(), 0.0756903111375853, 1e-12);
  EXPECT_EQ(first["FTray"], 5);
  EXPECT_TRUE(first["ideal_complete"].get<bool>());
  // Only the presence of these keys is checked, not their values.
  for (const char* key :
       {"xD", "D",  "L",      "V",  "B",  "Lb", "Vb",  "F",   "q",       "xint",
        "Qc", "Qr", "NRatio", "xT", "yT", "TT", "xpe", "ype", "runtime", "xB_check"})
    EXPECT_TRUE(first.contains(key)) << key;
}

// Without --quiet the diagnostics, including the xB_check line and the settings table, go to
// standard output. With it, a good run and no --json leave standard output empty.
TEST(Batch, DiagnosticsUnlessQuiet) {
  const std::string input = std::string(kHeader) + kGoodRow;
  const Result loud = run({"-"}, input);
  EXPECT_EQ(loud.status, 0);
  EXPECT_NE(loud.out.find("xB_check: "), std::string::npos);
  EXPECT_NE(loud.out.find("Column Settings"), std::string::npos);
  const Result quiet = run({"-", "--quiet"}, input);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
}

// A row whose settings admit no exact solution still runs, takes run number 1 and keeps status 0.
// The JSON flags it with closed false, closure "jump", a warning and an xB_check above 1e-6.
TEST(Batch, ColumnThatDoesNotCloseIsFlaggedInJsonAndDiagnostics) {
  const std::string input = std::string(kHeader) +
                            "Ethanol-Water System,Lab Simulation,51.679,0.26507,40.486,3.47293,10,"
                            "32.989,59.6\n";
  const testing::TempDir dir("velmora_batch_warning");
  const auto json_path = dir.path() / "runs.json";
  // No --quiet here, so the warnings must also appear on standard output, as the loop at the end
  // checks.
  const Result r = run({"-", "--json", json_path.string()}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream f(json_path);
  // The whole file parses as one document only because a single row writes a single line.
  const nlohmann::json j = nlohmann::json::parse(f);
  EXPECT_EQ(j["run"], 1) << "it passes the usability test and takes its run number";
  EXPECT_FALSE(j["closed"].get<bool>());
  EXPECT_EQ(j["closure"], "jump");
  ASSERT_TRUE(j["warnings"].is_array());
  ASSERT_FALSE(j["warnings"].empty());
  const std::string sentence = j["warnings"][0];
  // rfind with a start position of 0 matches only at the beginning, so this is a prefix check on
  // the first warning.
  EXPECT_EQ(sentence.rfind("No exact solution exists for these settings", 0), 0u) << sentence;
  EXPECT_GT(j["xB_check"].get<double>(), 1e-6);
  EXPECT_TRUE(j.contains("xT")) << "its results are still reported";
  // Every warning in the JSON appears on standard output as its own "Warning: " line.
  for (const auto& w : j["warnings"])
    EXPECT_NE(r.out.find("Warning: " + w.get<std::string>() + "\n"), std::string::npos) << r.out;
}

// A failed row says why, in the same words the window shows under its status line: in the
// JSON's failure_reason and on the row's "Warning:" line before its verdict.
TEST(Batch, AFailedRowSaysWhyInJsonAndOnItsWarningLine) {
  const std::string failing =
      "Ethanol-Water System,Design Simulation,135,0.15,70,2.74,43,798.9,55\n";
  const testing::TempDir dir("velmora_batch_reason");
  const auto json_path = dir.path() / "runs.json";
  // No --quiet, so the row's Warning line and its verdict reach standard output for the check at
  // the end.
  const Result r =
      run({"-", "--json", json_path.string()}, std::string(kHeader) + kGoodRow + failing);
  // A row that runs and fails leaves the status at 0; only refused rows and arguments raise it, as
  // the first test shows.
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream f(json_path);
  std::vector<nlohmann::json> runs;
  for (std::string line; std::getline(f, line);) runs.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(runs.size(), 2u);
  // The good row carries failure_reason as JSON null, not as a missing key or an empty string.
  EXPECT_TRUE(runs[0]["failure_reason"].is_null());
  ASSERT_TRUE(runs[1]["failure_reason"].is_string());
  const std::string reason = runs[1]["failure_reason"];
  // The expected text comes from failure_reason itself, so the test follows any rewording of the
  // cause's sentence.
  EXPECT_EQ(reason, failure_reason(FailureCause::too_much_vapour));
  // The reason and the verdict come as two consecutive lines, with the verdict naming the row's
  // line number.
  EXPECT_NE(r.out.find("Warning: " + reason + "\nline 3: Invalid Settings, Simulation Failed!\n"),
            std::string::npos)
      << r.out;
}

// Each argument mistake gives status 2 and a message on standard error. --help and --version give
// status 0 and write to standard output. Every case is given the same valid input, so only the
// arguments differ.
TEST(Batch, ArgumentProblems) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // Selects which captured stream the expected text is searched in.
    const char* where;  // "out" or "err"
    const char* text;
  } cases[] = {
      {{"--help"}, 0, "out", "Usage: velmora-batch"},
      {{"--version"}, 0, "out", "velmora-batch " VELMORA_VERSION "\n"},
      {{}, 2, "err", "no cases file"},
      {{"-", "--json"}, 2, "err", "--json needs a file name"},
      {{"-", "--frobnicate"}, 2, "err", "unknown option --frobnicate"},
      {{"a.csv", "b.csv"}, 2, "err", "more than one"},
      {{"/nonexistent/cases.csv"},
       2,
       "err",
       "cannot read /nonexistent/cases.csv: No such file or directory"},
      {{"-", "--name", "bad\x1b[2Jname"}, 2, "err", "--name \"bad\\x1b[2Jname\""},
      {{"-", "--json", "/nonexistent/dir/out.json"}, 2, "err", "cannot write"},
      {{"-", "--jobs", "two"}, 2, "err", "--jobs \"two\": a whole number"},
      {{"-", "--jobs", "-1"}, 2, "err", "a whole number from 0 to 1024"},
      {{"-", "--jobs"}, 2, "err", "--jobs needs a number"},
      {{"-", "--target", "xD=0.8"}, 2, "err", "--target needs --vary R, Na or RP"},
      {{"-", "--target", "x=0.8", "--vary", "R"}, 2, "err", "xD=VALUE or xB=VALUE"},
      {{"-", "--target", "xB=1.5", "--vary", "R"}, 2, "err", "must lie between 0 and 1"},
      {{"-", "--target", "xB=0.1", "--vary", "TF"}, 2, "err", "--vary \"TF\": R, Na or RP"},
      {{"-", "--figure-format", "jpg"}, 2, "err", "--figure-format \"jpg\": png, svg or pdf"},
      {{"-", "--figure-format"}, 2, "err", "--figure-format needs png, svg or pdf"},
  };
  // Each case gets a fresh call with the good one-row input, so a failure can only come from the
  // arguments.
  for (const Case& c : cases) {
    const Result r = run(c.args, std::string(kHeader) + kGoodRow);
    EXPECT_EQ(r.status, c.status) << c.text;
    // Compares with std::string because comparing the two char pointers directly would compare
    // addresses.
    const std::string& text = std::string(c.where) == "out" ? r.out : r.err;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

// Each row runs at the cheapest reflux that meets the target; a row no reflux serves keeps its
// own settings, takes no run number and writes no result files, and the batch still passes.
TEST(Batch, TargetRowsRunAtTheValueFound) {
  // A methanol-isopropanol row that the search can bring to an xD of 0.75 by varying R alone.
  const std::string methanol =
      "Methanol-Isopropanol System,Lab Simulation,45,0.44,25,1.5,7,23,55\n";
  const testing::TempDir dir("velmora_batch_target");
  // Two jobs plus a target search: the run numbers and the results must still follow row order.
  // --out makes the rows write pictures, so the test can check which row took a number.
  const Result r = run({"-", "--quiet", "--json", "-", "--jobs", "2", "--target", "xD=0.75",
                        "--vary", "R", "--out", dir.path().string()},
                       std::string(kHeader) + methanol + kGoodRow);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<nlohmann::json> runs;
  for (std::string line; std::getline(lines, line);) runs.push_back(nlohmann::json::parse(line));
  // One JSON line per row: the row whose target cannot be met still writes one.
  ASSERT_EQ(runs.size(), 2u);

  // The test repeats the search itself on the same parsed row. The expected R is therefore
  // whatever design_to_target finds, not a fixed number, and the batch must give exactly that
  // value.
  const CasesFile cases = parse_cases(std::string(kHeader) + methanol + kGoodRow);
  const TargetResult methanol_target =
      design_to_target(cases.rows[0].settings, {TargetKey::xD, 0.75, Setting::R});
  // found is empty when no value of the varied setting meets the target; it is dereferenced below
  // only after this check.
  ASSERT_TRUE(methanol_target.found);
  const nlohmann::json& met = runs[0];
  EXPECT_EQ(met["run"], 1);
  EXPECT_EQ(met["settings"]["R"], *methanol_target.found);
  // The value found may fall short of the target by at most kTargetTolerance.
  EXPECT_GE(met["xD"].get<double>(), 0.75 - kTargetTolerance);
  // The whole target record is compared. reason is null when a value was found, and evaluations
  // must match the count from the test's own search.
  EXPECT_EQ(met["target"], (nlohmann::json{{"key", "xD"},
                                           {"value", 0.75},
                                           {"vary", "R"},
                                           {"found", *methanol_target.found},
                                           {"reason", nullptr},
                                           {"evaluations", methanol_target.evaluations}}));

  const nlohmann::json& unmet = runs[1];  // ethanol-water tops out near 0.73 at the most reflux
  EXPECT_TRUE(unmet["run"].is_null());
  EXPECT_TRUE(unmet["target"]["found"].is_null());
  // The reason names the most xD the column can reach, which is why this row keeps its settings.
  EXPECT_NE(unmet["target"]["reason"].get<std::string>().find("xD reaches at most"),
            std::string::npos);
  // 2.87 is the R that kGoodRow gives; the row ran with it unchanged.
  EXPECT_EQ(unmet["settings"]["R"], 2.87) << "the row's own settings";

  // With no --name the results go to the folder named for "Data". Only run 1 has a picture,
  // because the unmet row took no number.
  const auto folder = std::filesystem::path(results_folder(dir.path().string(), "Data"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Velmora_Data_Graph_Run1.png"));
  EXPECT_FALSE(std::filesystem::exists(folder / "Velmora_Data_Graph_Run2.png"));
}

// Results go to Results/Velmora_<name>/ under --out, with one Graph_Run<n>.png per run and one
// Results.xlsx workbook. A second invocation on the same folder needs --append or --overwrite.
TEST(Batch, ResultFilesAndTheFolderCheck) {
  namespace fs = std::filesystem;
  const testing::TempDir dir("velmora_batch");
  const fs::path base = dir.path();
  const std::string two_runs = std::string(kHeader) + kGoodRow + kGoodRow;
  const fs::path folder = base / "Results" / "Velmora_Trial-1";

  // Two good rows under the name Trial-1 give run pictures 1 and 2 and the workbook.
  Result r = run({"-", "--quiet", "--out", base.string(), "--name", "Trial-1"}, two_runs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run1.png"));
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run2.png"));
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Results.xlsx"));

  // A second invocation meets the folder of the first.
  r = run({"-", "--quiet", "--out", base.string(), "--name", "Trial-1"}, two_runs);
  // The folder from the first call exists, so the second is refused with status 2.
  EXPECT_EQ(r.status, 2);
  // The message names the program, the folder and the ways on.
  EXPECT_NE(r.err.find("velmora-batch: the results folder " + folder.string() +
                       "/ exists already; nothing was written (--append continues it, "
                       "--overwrite replaces it"),
            std::string::npos)
      << r.err;
  // The refusal removes nothing: the second picture from the first call is still there.
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run2.png")) << "nothing removed";

  // --overwrite with a single row replaces the folder: the old Run2 picture goes, and the new run
  // is numbered 1 again.
  r = run({"-", "--quiet", "--out", base.string(), "--name", "Trial-1", "--overwrite"},
          std::string(kHeader) + kGoodRow);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run1.png"));
  EXPECT_FALSE(fs::exists(folder / "Velmora_Trial-1_Graph_Run2.png")) << "the old folder went";

  // Names with a space, an empty name, a 26-letter name and a path going upward are each refused,
  // with a message naming --name.
  for (const char* bad : {"two words", "", "abcdefghijklmnopqrstuvwxyz", "../up"}) {
    r = run({"-", "--out", base.string(), "--name", bad}, two_runs);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--name"), std::string::npos) << r.err;
  }
  // The upward name left nothing beside the Results folder it tried to leave.
  EXPECT_FALSE(fs::exists(base / "Results" / "up"));
}

namespace fs = std::filesystem;

// --figure-format png writes only the PNGs. svg and pdf also write a second file beside each PNG
// with that extension. The workbook is written in every case.
TEST(Batch, FigureFormatWritesTheFigureBesideItsPicture) {
  const testing::TempDir dir("velmora_batch_figures");
  struct Case {
    const char* format;
    // An empty string marks a format that writes nothing beside the PNG.
    const char* extension;  // of the file written beside the PNG; "" for none
    const char* starts_with;
  };
  // "<?xml" and "%PDF-" are the first bytes a well-formed SVG and PDF file begin with.
  const Case cases[] = {{"png", "", ""}, {"svg", ".svg", "<?xml"}, {"pdf", ".pdf", "%PDF-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Each format gets its own --out, so their results folders never meet.
    const fs::path base = dir.path() / c.format;
    const Result r = run({"-", "--quiet", "--out", base.string(), "--figure-format", c.format},
                         std::string(kHeader) + kGoodRow + kGoodRow);
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path folder = base / "Results" / "Velmora_Data";
    std::vector<std::string> names;
    // The folder's full listing is compared, so a leftover temporary or an extra file fails the
    // test as well.
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<std::string> want = {"Velmora_Data_Graph_Run1.png", "Velmora_Data_Graph_Run2.png",
                                     "Velmora_Data_Results.xlsx"};
    // Tests for a non-empty extension: the empty string's first character is the terminating zero.
    if (*c.extension) {
      for (int n : {1, 2})
        want.push_back("Velmora_Data_Graph_Run" + std::to_string(n) + c.extension);
      std::sort(want.begin(), want.end());
      const std::string bytes =
          testing::bytes_of(folder / (std::string("Velmora_Data_Graph_Run1") + c.extension));
      // Only the first picture's signature is read; the listing check covers the second.
      EXPECT_EQ(bytes.substr(0, std::string(c.starts_with).size()), c.starts_with);
    }
    EXPECT_EQ(names, want);
  }
}

// Inputs that cannot be a cases file each give status 2, a short message on standard error and
// nothing on standard output. A folder, a FIFO and a device are refused by what they are, not by
// what they hold.
TEST(Batch, InputsThatAreNoCasesFile) {
  const testing::TempDir dir("velmora_batch");
  const fs::path fifo = dir.path() / "fifo.csv";
  // A named pipe with no writer: the tool refuses it as not a regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A field far longer than the 1000-byte ceiling on the whole message checked below.
  const std::string huge(20000, 'A');
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;  // standard input
    const char* message;
  } cases[] = {
      {"a folder", {dir.path().string()}, "", "Is a directory"},
      {"a FIFO", {fifo.string()}, "", "not a regular file"},
      {"a device", {"/dev/zero"}, "", "not a regular file"},
      {"zeros without a line end",
       {"-"},
       std::string(200000, '\0'),
       "line 1 is longer than 65536 bytes"},
      {"header only", {"-"}, kHeader, "holds a header but no rows to run"},
      {"a row of commas",
       {"-"},
       std::string(kHeader) + ",,,,,,,,\n",
       "line 2, column \"system\": unknown system \"\""},
      {"a row of fewer commas", {"-"}, std::string(kHeader) + ",,,\n", "4 values for 9 columns"},
      {"a huge field with control characters",
       {"-"},
       std::string(kHeader) + "\x1b]0;owned\x07" + huge +
           ",Lab Simulation,45,0.15,25,2.87,7,21.1,55\n",
       "unknown system \"\\x1b]0;owned\\x07AAAA"},
  };
  // Each case gets its own Watchdog, named after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Watchdog watchdog(c.name);
    std::vector<std::string> args = c.args;
    // --quiet is added to every case, so standard output must stay empty even before a row is
    // read.
    args.push_back("--quiet");
    const Result r = run(args, c.input);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 2000);
    // Control bytes in the input must reach standard error escaped, as the expected "\\x1b" text
    // shows, never as raw bytes.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    // The huge field is quoted only in part: the message stays under 1000 bytes though the field
    // holds 20000.
    EXPECT_LT(r.err.size(), 1000u) << "a huge field was quoted whole";
    EXPECT_EQ(r.out, "");
  }
}

// Every check passes before anything on disk changes: a refused invocation leaves the
// earlier results folder, the earlier JSON file and the cases file as they were.
TEST(Batch, RefusalsTouchNothing) {
  // Every refusal is checked against the same prepared state: an earlier picture in the results
  // folder, an earlier JSON file and the cases file.
  const testing::TempDir dir("velmora_batch");
  const fs::path base = dir.path();
  // The returned folder string is joined to file names directly below, so it must end in a
  // separator.
  const std::string folder = results_folder(base.string() + "/", "Data");
  const fs::path cases_file = base / "cases.csv";
  const fs::path json = base / "runs.json";
  const std::string good = std::string(kHeader) + kGoodRow;
  // Plain strings of the three paths, for the argument lists of the table.
  const std::string out = base.string(), js = json.string(), cf = cases_file.string();
  const struct {
    const char* name;
    std::string cases;
    std::vector<std::string> args;
    bool hold_lock;
    const char* message;
  } cases[] = {
      {"the only row has a typo",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,450,0.15,25,2.87,7,21.1,55\n",
       {cf, "--out", out, "--overwrite", "--json", js},
       false,
       "no row can run; nothing was written"},
      {"a header only", kHeader, {cf, "--out", out, "--overwrite", "--json", js}, false, "no rows"},
      {"--json names the cases file",
       good,
       {cf, "--out", out, "--overwrite", "--json", (base / "." / "cases.csv").string()},
       false,
       "is the cases file"},
      {"--json cannot be written",
       good,
       {cf, "--out", out, "--overwrite", "--json", (base / "none" / "x.json").string()},
       false,
       "cannot write"},
      {"--json names a folder",
       good,
       {cf, "--out", out, "--overwrite", "--json", out},
       false,
       "Is a directory"},
      {"the folder exists",
       good,
       {cf, "--out", out, "--json", js},
       false,
       "exists already; nothing was written"},
      {"another session holds the folder",
       good,
       {cf, "--out", out, "--overwrite", "--json", js},
       true,
       "is in use by another session"},
  };
  // Each case rebuilds the same state before the call, so no case depends on the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Creating the folder again is harmless when an earlier case left it in place.
    fs::create_directories(folder);
    std::ofstream(folder + "Velmora_Data_Graph_Run1.png") << "earlier picture";
    std::ofstream(json) << "earlier runs\n";
    std::ofstream(cases_file) << c.cases;
    FileLock other_session;
    if (c.hold_lock) {
      // When the case wants it, a second lock on the folder's lock path is taken and held before
      // the tool starts, standing for another session.
      ASSERT_EQ(other_session.lock(results_lock_path(folder)), FileLock::Result::locked);
    }

    // The cases come from the file, so standard input is empty.
    const Result r = run(c.args, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(testing::bytes_of(folder + "Velmora_Data_Graph_Run1.png"), "earlier picture");
    // The folder holds exactly one entry, the earlier picture: nothing was added to it, and
    // --overwrite removed nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_EQ(testing::bytes_of(json), "earlier runs\n");
    // The cases file is compared too, which matters for the case where --json names it through a
    // "." segment.
    EXPECT_EQ(testing::bytes_of(cases_file), c.cases);
    if (c.hold_lock) {
      EXPECT_NE(r.err.find(folder), std::string::npos) << "names the folder";
    }
    std::size_t entries = 0;
    // The count skips any entry named "none", the folder the unwritable --json path points into,
    // so the check is only about temporaries and stray files.
    for (const auto& e : fs::directory_iterator(base)) entries += e.path().filename() != "none";
    EXPECT_EQ(entries, 3u) << "Results, cases.csv, runs.json: no temporary left";
  }

  // Accepted, the JSON replaces the earlier file only once the runs are done.
  std::ofstream(cases_file) << good;
  // With every check passed, the same arguments are accepted, and the JSON replaces the earlier
  // file.
  const Result r = run({cf, "--quiet", "--out", out, "--overwrite", "--json", js}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  // One row gives one line, so the whole file parses as a single document with run 1.
  EXPECT_EQ(nlohmann::json::parse(testing::bytes_of(json))["run"], 1);
}

// A JSON file named as a results folder's workbook, picture (of any format) or lock, of this
// invocation's folder or another's, straight or through a link, is refused before anything is
// written.
TEST(Batch, JsonNeverTakesTheNameOfAResultsFile) {
  // Every name here points at a file that some results folder owns, whether directly, through a
  // link or through dot segments. Each must be refused with status 2, with that file unchanged and
  // no run made.
  const testing::TempDir dir("velmora_batch");
  const fs::path base = dir.path();
  // "mine" is the folder this invocation uses; "other" stands for a folder another session owns.
  const std::string mine = results_folder(base.string(), "J");
  const std::string other = results_folder(base.string(), "Other");
  const std::string book = workbook_path(mine, "J");
  const std::string good = std::string(kHeader) + kGoodRow;
  // A symbolic link named out.json, pointing at this folder's workbook.
  const fs::path link = base / "out.json";
  const struct {
    const char* what;
    std::string json;    // the name given
    std::string target;  // the results file it is
    // Runs the phase-diagram mode, which takes --json too, instead of appending to the folder.
    bool phase_diagram;
  } cases[] = {
      {"this folder's workbook", book, book, false},
      {"another folder's picture", graph_picture_path(other, "Other", 12),
       graph_picture_path(other, "Other", 12), false},
      {"a folder's lock", results_lock_path(other), results_lock_path(other), false},
      {"a link to the workbook", link.string(), book, false},
      {"a relative name with dot segments",
       (base / "Results" / "." / "Velmora_J" / ".." / "Velmora_J" / "Velmora_J_Results.xlsx")
           .string(),
       book, false},
      {"the phase diagram into the workbook", book, book, true},
      {"this folder's vector picture", mine + "Velmora_J_Graph_Run1.svg",
       mine + "Velmora_J_Graph_Run1.svg", false},
      {"the phase diagram into a PDF picture", other + "Velmora_Other_Graph_Run12.pdf",
       other + "Velmora_Other_Graph_Run12.pdf", true},
      {"a picture's temporary", mine + ".Velmora_J_Graph_Run1.svg.velmora-1-0.tmp",
       mine + ".Velmora_J_Graph_Run1.svg.velmora-1-0.tmp", false},
  };
  // Each case starts from scratch: the Results tree and the link are removed, then one SVG run
  // under the name J fills "mine" with its workbook and run 1's two pictures.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base / "Results");
    fs::remove(link);
    std::ofstream(base / "cases.csv") << good;
    // The preparing run must succeed, or the refusal below would prove nothing.
    ASSERT_EQ(run({(base / "cases.csv").string(), "--quiet", "--out", base.string(), "--name", "J",
                   "--figure-format", "svg"},
                  "")
                  .status,
              0);
    // The other folder is faked with plain text files; no batch ever ran there.
    fs::create_directories(other);
    for (const std::string& f : {graph_picture_path(other, "Other", 12), results_lock_path(other),
                                 other + "Velmora_Other_Graph_Run12.pdf"})
      std::ofstream(f) << "other session's";
    // The link is made again for every case, since each case begins by removing it.
    fs::create_symlink(book, link);
    // The target's bytes are taken before the call, so any write to it shows up in the comparison
    // below.
    const std::string before = testing::bytes_of(c.target);
    const Result r = c.phase_diagram
                         ? run({"--phase-diagram", "Ethanol-Water System", "--json", c.json}, "")
                         : run({(base / "cases.csv").string(), "--quiet", "--out", base.string(),
                                "--name", "J", "--append", "--json", c.json},
                               "");
    EXPECT_EQ(r.status, 2);
    // The message quotes the --json name exactly as it was given.
    EXPECT_NE(r.err.find("--json " + c.json + " is "), std::string::npos) << r.err;
    // The message also names the file it resolves to. weakly_canonical resolves the link and the
    // dot segments the same way, so both can be matched.
    EXPECT_NE(r.err.find(fs::weakly_canonical(c.target).string()), std::string::npos) << r.err;
    EXPECT_EQ(testing::bytes_of(c.target), before);
    // The SVG from the preparing run still begins like an SVG: nothing was drawn over it.
    EXPECT_EQ(testing::bytes_of(mine + "Velmora_J_Graph_Run1.svg").substr(0, 5), "<?xml");
    // No picture for a run 2 exists, so the refusal came before any run.
    EXPECT_FALSE(fs::exists(graph_picture_path(mine, "J", 2))) << "no run was made";
  }
}

// Threads the system refuses (here for want of address space) end in a message and status 1,
// never in an abort: the runs are all made on the threads that did start.
TEST(Batch, ThreadsTheSystemRefusesEndInAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Skipped under these sanitizers, since the address-space limit below would stop the process
  // itself from running.
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  // The child writes its two streams to these files, because its string streams end with it.
  const testing::TempDir dir("velmora_threads");
  const fs::path err_file = dir.path() / "err.txt", out_file = dir.path() / "out.txt";
  // The limit is set only in the forked child, so the test process keeps its own address space.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the program and a few thread stacks, far from the 1024 asked for.
    long pages = 0;
    // The first field of /proc/self/statm is the process's total size in pages.
    std::ifstream("/proc/self/statm") >> pages;
    // The current size plus 256 MiB: 256u << 20 is 268435456 bytes.
    const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256u << 20);
    // Soft and hard limits are set alike, so the tool cannot raise its own limit again.
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    std::istringstream in(std::string(kHeader) + kGoodRow + kGoodRow + kGoodRow);
    std::ostringstream out, err;
    // 1024 is the most --jobs accepts; far fewer of that many threads fit under the limit.
    const int status = static_cast<int>(
        run_batch({"-", "--quiet", "--jobs", "1024", "--json", "-"}, in, out, err));
    // _exit follows, so nothing of the forked test process runs at exit; the results must be
    // written out first.
    std::ofstream(err_file) << err.str();
    std::ofstream(out_file) << out.str();
    ::_exit(status);
  }
  int status = 0;
  // The wait status tells a normal exit from a signal, which is how an abort would show.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  const std::string err = testing::bytes_of(err_file);
  // Status 1, the tool's status for work it could not finish, not 2 for a refusal.
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  // The message reports how many of the 1024 threads were started.
  EXPECT_NE(err.find(" of 1024 worker threads could be started"), std::string::npos) << err;
  std::istringstream lines(testing::bytes_of(out_file));
  int runs = 0;
  // A line counts only when its run number is one more than the lines counted so far. Reaching 3
  // therefore means runs 1, 2 and 3 were written, in that order.
  for (std::string line; std::getline(lines, line);)
    runs += nlohmann::json::parse(line)["run"] == runs + 1;
  EXPECT_EQ(runs, 3);
}

// Limits on threads (ulimit -u) or address space (ulimit -v) with result files written end in
// a message and status 1, never in a signal: fonts are set up before the workers start, and a
// picture that cannot be drawn says so while the workbook is still written.
TEST(Batch, ProcessLimitsWithFilesWrittenEndInAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Skipped under these sanitizers for the same reason as the test above.
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  const struct {
    const char* what;
    int resource;
    const char* jobs;
    std::vector<std::string> said;
  } cases[] = {
      // One process for the user: no thread at all can start. The limit does not bind root,
      // so the child first becomes an unprivileged user.
      {"ulimit -u",
       RLIMIT_NPROC,
       "2",
       {"cannot set up the text of pictures", "worker threads could be started",
        "System Limit Reached, Graphical Result for Run 1 Not Saved!"}},
      {"ulimit -v", RLIMIT_AS, "1024", {"worker threads could be started"}},
  };
  // Each limit runs in its own child with its own temporary folder, so one case's results cannot
  // satisfy the other's check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir dir("velmora_limits");
    // The folder is opened to every user, so the child can still write there after it gives up
    // root.
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path err_file = dir.path() / "err.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.resource == RLIMIT_NPROC) {
        // setgid has to come before setuid, since after giving up root the process can no longer
        // change its group. Exit code 90 makes a failed switch show in the status check.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        const rlimit one{1, 1};
        ::setrlimit(RLIMIT_NPROC, &one);
      } else {
        // Same address-space room as the test above: the current size plus 256 MiB.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256u << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      // Three rows with --out, so pictures and the workbook are attempted under the limit.
      std::istringstream in(std::string(kHeader) + kGoodRow + kGoodRow + kGoodRow);
      std::ostringstream out, err;
      const int status = static_cast<int>(run_batch(
          {"-", "--quiet", "--jobs", c.jobs, "--out", dir.path().string()}, in, out, err));
      std::ofstream(err_file) << err.str();
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const std::string err = testing::bytes_of(err_file);
    // Either limit ends in status 1, never in a signal.
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    // Each listed message must appear in what the tool wrote to standard error.
    for (const std::string& part : c.said) EXPECT_NE(err.find(part), std::string::npos) << err;
    const std::string folder = results_folder(dir.path().string(), "Data");
    // The workbook is written even when the pictures and the threads fail.
    EXPECT_TRUE(fs::exists(workbook_path(folder, "Data"))) << err;
  }
}

// Two invocations started together on one results folder: one writes all its runs, the
// other is refused and writes nothing.
TEST(Batch, TwoWritersOneFolder) {
  // Two real processes on one folder name. One must write runs 1 to 3 alone, and the other must be
  // refused with status 2 without adding to the workbook.
  const testing::TempDir dir("velmora_batch");
  const fs::path cases_file = dir.path() / "cases.csv";
  std::ofstream(cases_file) << std::string(kHeader) + kGoodRow + kGoodRow + kGoodRow;
  // Runs the built binary through the shell. The paths are single-quoted, and 2>&1 merges standard
  // error into the pipe, so the refusal message is read.
  const std::string command = std::string(VELMORA_BUILD_DIR) + "/velmora-batch '" +
                              cases_file.string() + "' --quiet --out '" + dir.path().string() +
                              "' --name Same 2>&1";
  // Both are started before either is read, so they run at the same time.
  FILE* first = ::popen(command.c_str(), "r");
  FILE* second = ::popen(command.c_str(), "r");
  ASSERT_TRUE(first != nullptr && second != nullptr);
  std::string said;
  // The first is read to its end before the second; the second keeps running meanwhile.
  for (FILE* p : {first, second}) {
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, p)) > 0;) said.append(buf, got);
  }
  // pclose returns the child's wait status, from which WEXITSTATUS takes the exit code.
  const int statuses[] = {WEXITSTATUS(::pclose(first)), WEXITSTATUS(::pclose(second))};
  // One invocation succeeds and the other is refused: the smaller status is 0 and the larger is 2.
  EXPECT_EQ(std::min(statuses[0], statuses[1]), 0) << said;
  EXPECT_EQ(std::max(statuses[0], statuses[1]), 2) << said;
  // Which message the loser gets depends on timing: the lock if the winner still holds it, or the
  // existing folder if the winner has already finished.
  EXPECT_TRUE(said.find("in use by another session") != std::string::npos ||
              said.find("exists already") != std::string::npos)
      << said;

  const fs::path folder = dir.path() / "Results" / "Velmora_Same";
  // Pictures 1 to 3 exist and a fourth does not: the refused invocation drew nothing.
  for (int run = 1; run <= 4; ++run)
    EXPECT_EQ(fs::exists(folder / ("Velmora_Same_Graph_Run" + std::to_string(run) + ".png")),
              run <= 3)
        << run;
  // Each block of the Result sheet is 8 columns wide, with its run number in row 13 of the block's
  // second column. Block k therefore keeps its run number at column 2 + 8k.
  const std::string runs = testing::run_python(
      dir.path(),
      "import sys\nfrom openpyxl import load_workbook\nws = load_workbook(sys.argv[1])['Result']\n"
      "print([ws.cell(13, 2 + 8 * k).value for k in range(4)])\n",
      {(folder / "Velmora_Same_Results.xlsx").string()});
  // Three numbered blocks and an empty fourth: the loser wrote nothing into the workbook.
  EXPECT_EQ(runs, "[1, 2, 3, None]\n");
}

TEST(Batch, AFullDiskIsReportedWithTheSystemsReason) {
  // A file system of 64 KiB, too small for the results of even one run.
  testing::SmallDisk disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const Result r =
      run({"-", "--quiet", "--out", disk.path().string()}, std::string(kHeader) + kGoodRow);
  // Status 1 for output the tool could not write.
  EXPECT_EQ(r.status, 1);
  // The message names the row's line, the run whose picture was lost and, in parentheses, what
  // failed, ending with the system's own reason.
  EXPECT_NE(r.err.find("line 2: Disk Full, Graphical Result for Run 1 Not Saved! (cannot "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("No space left on device)"), std::string::npos) << r.err;
}

// Every cell of every sheet as "sheet!cell=value" lines, the measured runtimes left out, and
// each sheet's comments; read by openpyxl.
constexpr const char* kDumpWorkbook = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    skip = set()
    for row in ws.iter_rows():
        for c in row:
            if c.value == "Runtime (s)":
                skip.add((c.row, c.column + 1))
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None and (c.row, c.column) not in skip:
                print(f"{ws.title}!{c.coordinate}={c.value!r}")
            if c.comment is not None:
                print(f"{ws.title}!{c.coordinate} comment {c.comment.text!r}")
            if c.font is not None and c.font.b:
                print(f"{ws.title}!{c.coordinate} bold")
)py";

// Strips what differs from one run to the next: "Time: " and "Runtime (s)" lines, the "runtime"
// key and value of each JSON line, and any text from "Runtime: " on. Every kept line ends in a
// newline, so outputs with and without a final line end compare equal.
std::string without_timings(const std::string& text) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Time: ", 0) == 0 || line.rfind("Runtime (s)", 0) == 0) continue;
    const auto at = line.find("\"runtime\":");
    // Cuts from the key to the next comma or closing brace. For example,
    // {"a":1,"runtime":0.5,"b":2} becomes {"a":1,,"b":2}, which is the same for every job count.
    if (at != std::string::npos) line.erase(at, line.find_first_of(",}", at) - at);
    const auto rt = line.find("Runtime: ");
    if (rt != std::string::npos) line.erase(rt);
    kept += line + '\n';
  }
  return kept;
}

// Three job counts must give the same output, pictures and workbook, byte for byte apart from
// timings. There are eight rows: one good, one failing, the methanol row and five design rows with
// Na from 10 to 14.
TEST(Batch, ParallelRunsGiveWhatOneJobGives) {
  namespace fs = std::filesystem;
  const testing::TempDir dir("velmora_jobs");
  std::string input = std::string(kHeader) + kGoodRow +
                      "Ethanol-Water System,Design Simulation,135,0.15,70,2.74,43,798.9,55\n" +
                      "Methanol-Isopropanol System,Lab Simulation,45,0.44,25.0,1.5,7,23,55\n";
  // Five design rows that differ only in Na, from 10 to 14.
  for (int i = 0; i < 5; ++i)
    input += "Ethanol-Water System,Design Simulation,500,0.3,30,3," + std::to_string(10 + i) +
             ",400,55\n";
  std::map<std::string, std::string> seen;
  for (const char* jobs : {"1", "2", "3"}) {
    const fs::path base = dir.path() / jobs;
    // Each job count writes under its own --out, so the three workbooks stay apart.
    const Result r = run({"-", "--json", "-", "--out", base.string(), "--jobs", jobs}, input);
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path folder = base / "Results" / "Velmora_Data";
    std::string files;
    // Seven runs for eight rows, because the failing row takes no number.
    for (int run = 1; run <= 7; ++run)
      files +=
          testing::bytes_of(folder / ("Velmora_Data_Graph_Run" + std::to_string(run) + ".png"));
    EXPECT_FALSE(fs::exists(folder / "Velmora_Data_Graph_Run8.png"));
    // The stripped output, the seven pictures' bytes and the workbook dump are joined into one
    // string, so a single comparison covers all three.
    seen[jobs] = without_timings(r.out) + files +
                 testing::run_python(dir.path(), kDumpWorkbook,
                                     {(folder / "Velmora_Data_Results.xlsx").string()});
  }
  EXPECT_EQ(seen["1"], seen["2"]);
  EXPECT_EQ(seen["1"], seen["3"]);
  // The failing row's verdict appears under every job count; the check runs on the one-job output.
  EXPECT_NE(seen["1"].find("line 3: Invalid Settings"), std::string::npos);
}

// --append starts the folder when it is missing, continues the run numbering, keeps what others
// added to the workbook and takes its next number from the highest picture present.
TEST(Batch, AppendContinuesAFolderAndKeepsWhatIsInIt) {
  namespace fs = std::filesystem;
  const testing::TempDir dir("velmora_append");
  const std::string base = dir.path().string();
  const fs::path folder = dir.path() / "Results" / "Velmora_Sweep";
  const fs::path book = folder / "Velmora_Sweep_Results.xlsx";
  const std::string two = std::string(kHeader) + kGoodRow + kGoodRow;
  // The same arguments serve every call, so each call continues the folder the one before left.
  const std::vector<std::string> args{"-",  "--quiet", "--json", "-",       "--out",
                                      base, "--name",  "Sweep",  "--append"};

  // --append on a folder that is not there yet starts it.
  Result r = run(args, two);
  ASSERT_EQ(r.status, 0) << r.err;
  // Someone adds a sheet, a comment and a bold label.
  testing::run_python(dir.path(), R"py(
import sys, openpyxl
from openpyxl.comments import Comment
from openpyxl.styles import Font
wb = openpyxl.load_workbook(sys.argv[1])
wb["Result"]["A1"].comment = Comment("checked", "me")
wb["Result"]["B10"].font = Font(b=True)
wb.create_sheet("Notes")["C3"] = "keep me"
wb.save(sys.argv[1])
)py",
                      {book.string()});
  // The dump lists every cell, comment and bold cell, but leaves out the measured runtimes.
  const std::string before = testing::run_python(dir.path(), kDumpWorkbook, {book.string()});

  r = run(args, two);
  ASSERT_EQ(r.status, 0) << r.err;
  // The second call continues from the two runs already there, so its runs are numbered 3 and 4.
  EXPECT_NE(r.out.find("\"run\":3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"run\":4"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder / "Velmora_Sweep_Graph_Run4.png"));
  const std::string after = testing::run_python(dir.path(), kDumpWorkbook, {book.string()});
  std::istringstream lines(before);
  // Every line of the earlier dump must still appear after the append, the outside edits included.
  for (std::string line; std::getline(lines, line);)
    EXPECT_NE(after.find(line + '\n'), std::string::npos) << "lost: " << line;
  // Block k keeps its run number at column 2 + 8k. Run 4 is k = 3, column 26, which is Z.
  EXPECT_NE(after.find("Result!Z13=4"), std::string::npos) << "Run # of the fourth block";

  // A picture with a higher number than the last block moves the numbering on.
  fs::copy_file(folder / "Velmora_Sweep_Graph_Run4.png", folder / "Velmora_Sweep_Graph_Run9.png");
  r = run(args, std::string(kHeader) + kGoodRow);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"run\":10"), std::string::npos) << r.out;
  // Run 10 is k = 9, column 2 + 72 = 74, which is BV.
  EXPECT_NE(testing::run_python(dir.path(), kDumpWorkbook, {book.string()}).find("Result!BV13=10"),
            std::string::npos);

  auto refused = args;
  refused.push_back("--overwrite");
  // --append and --overwrite together are refused with status 2, and the workbook stays.
  r = run(refused, two);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--append and --overwrite"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(book));
}

// The JSON the user names is theirs: inside a results folder it survives the session's own
// clean-up (and --overwrite of that folder is refused); a device is written, never replaced;
// a write that fails, to standard output too, gives status 1 and names what failed.
TEST(Batch, TheJsonFileSurvivesAndEveryWriteIsChecked) {
  namespace fs = std::filesystem;
  // The JSON named by the user is checked as a file of its own. It is kept through --append,
  // refused with --overwrite when it lies inside the folder, written in place when it is a device,
  // and every failed write is reported.
  const testing::TempDir dir("velmora_json");
  const std::string base = dir.path().string();
  const fs::path folder = dir.path() / "Results" / "Velmora_Data";
  const std::string two = std::string(kHeader) + kGoodRow + kGoodRow;
  // The folder exists but is empty, so --append continues it from nothing.
  fs::create_directories(folder);
  const fs::path inside = folder / "runs.json";
  for (const char* mode : {"--append", "--overwrite"}) {
    SCOPED_TRACE(mode);
    // The JSON path lies inside the very results folder the run writes to.
    const Result r = run({"-", "--quiet", "--out", base, "--json", inside.string(), mode}, two);
    if (std::string(mode) == "--append") {
      EXPECT_EQ(r.status, 0) << r.err;
      std::istringstream lines(testing::bytes_of(inside));
      int count = 0;
      for (std::string line; std::getline(lines, line);) ++count;
      // Two rows give two lines in the JSON kept inside the folder.
      EXPECT_EQ(count, 2);
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("inside the results folder"), std::string::npos) << r.err;
      // The refused --overwrite left the folder: the picture from the --append call is still
      // there.
      EXPECT_TRUE(fs::exists(folder / "Velmora_Data_Graph_Run2.png")) << "folder removed";
    }
  }

  // A killed batch's temporary of the JSON goes; a live one's stays.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // A temporary name built from that ended process id: the tool removes such a file.
  const fs::path stale = dir.path() / (".out.json.velmora-" + std::to_string(gone) + "-0.tmp");
  // A temporary name built from this process's own id, which the in-process batch shares: the tool
  // leaves it.
  const fs::path live = dir.path() / (".out.json.velmora-" + std::to_string(::getpid()) + "-9.tmp");
  std::ofstream(stale) << "{";
  std::ofstream(live) << "{";
  // This run's JSON, out.json, lies beside both temporaries.
  EXPECT_EQ(run({"-", "--quiet", "--json", (dir.path() / "out.json").string()}, two).status, 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));

  const fs::path null = dir.path() / "null", full = dir.path() / "full";
  // The device part runs only when both devices can be made here.
  if (testing::make_device(null, 3) && testing::make_device(full, 7)) {
    Result r = run({"-", "--quiet", "--json", null.string()}, two);
    EXPECT_EQ(r.status, 0) << r.err;
    // Still a character device afterwards: the JSON was written into it, not swapped for a new
    // file.
    EXPECT_TRUE(fs::is_character_file(null));
    r = run({"-", "--quiet", "--json", full.string()}, two);
    // Writing to this device fails, which gives status 1 and a message with the system's reason.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("writing " + full.string() + " failed: No space left on device"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_character_file(full));
  }

  std::istringstream in(two);
  std::ostringstream err;
  // An ostream with no buffer fails every write, standing for a standard output that cannot be
  // written.
  std::ostream broken(nullptr);  // a standard output that takes nothing
  // The JSON lines go to this stream, so the very first write fails and the run ends as
  // incomplete.
  EXPECT_EQ(run_batch({"-", "--quiet", "--json", "-"}, in, broken, err), ExitCode::incomplete);
  EXPECT_NE(err.str().find("writing standard output failed"), std::string::npos) << err.str();
}

// Before any run: a results folder that is a link, a picture numbered past the workbook's
// blocks, a full workbook and a workbook with a duplicated entry are refused, and nothing is
// written.
TEST(Batch, AppendRefusesWhatItCannotContinue) {
  namespace fs = std::filesystem;
  // Each refusal here comes before any run: the folder's listing, and the workbook's bytes where
  // checked, stay as they were.
  const testing::TempDir dir("velmora_refuse");
  const std::string base = dir.path().string();
  const fs::path folder = dir.path() / "Results" / "Velmora_Data";
  const std::string one = std::string(kHeader) + kGoodRow;
  const std::vector<std::string> append{"-", "--quiet", "--out", base, "--append"};
  // A sorted list of the entries in a folder, for comparing before and after.
  const auto files_in = [](const fs::path& p) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(p)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };

  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(folder.parent_path());
  // The results folder itself is a link to another folder.
  fs::create_directory_symlink(elsewhere, folder);
  Result r = run(append, one);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is a symbolic link"), std::string::npos) << r.err;
  // The folder the link points to stays empty.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // Removes the link itself, not the folder it points to.
  fs::remove(folder);

  // A real run creates the folder with run 1 and the workbook.
  ASSERT_EQ(run(append, one).status, 0);
  // Each number lies past the workbook's 2048 blocks: 2049 is one past the last, and the other two
  // also exceed what a 32-bit int holds, or reach its largest value.
  for (const char* number : {"2147483647", "99999999999", "2049"}) {
    SCOPED_TRACE(number);
    const fs::path stray = folder / ("Velmora_Data_Graph_Run" + std::string(number) + ".png");
    std::ofstream(stray) << "x";
    const auto before = files_in(folder);
    r = run(append, one);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(stray.filename().string() +
                         ": picture number beyond the workbook's 2048 blocks"),
              std::string::npos)
        << r.err;
    // The folder listing is unchanged: no picture was written and no temporary was left.
    EXPECT_EQ(files_in(folder), before);
    fs::remove(stray);
  }
  // The last block taken: the workbook is full, refused before a picture is written.
  std::ofstream(folder / "Velmora_Data_Graph_Run2048.png") << "x";
  const auto before_full = files_in(folder);
  r = run(append, one);
  EXPECT_EQ(r.status, 2) << "the workbook is full";
  EXPECT_NE(r.err.find("Workbook Full: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(continue under another --name); nothing was written"), std::string::npos)
      << r.err;
  EXPECT_EQ(files_in(folder), before_full);
  fs::remove(folder / "Velmora_Data_Graph_Run2048.png");

  const fs::path book = folder / "Velmora_Data_Results.xlsx";
  // Rewrites the archive with its last entry stored twice, so the zip holds a duplicated name.
  testing::run_python(dir.path(), R"py(
import sys, zipfile, warnings
warnings.simplefilter("ignore")
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = [(n, z.read(n)) for n in z.namelist()]
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for n, b in parts + parts[-1:]:
        z.writestr(n, b)
)py",
                      {book.string()});
  const std::string damaged = testing::bytes_of(book);
  const auto before = files_in(folder);
  r = run(append, one);
  EXPECT_EQ(r.status, 2);
  // The damaged workbook is refused as unreadable, and its bytes stay as they were.
  EXPECT_NE(r.err.find("Workbook Unreadable"), std::string::npos) << r.err;
  EXPECT_EQ(files_in(folder), before);
  EXPECT_EQ(testing::bytes_of(book), damaged);
}

// Starts the batch tool with its standard input on a pipe; returns its process id and the
// pipe's writing end.
std::pair<pid_t, int> start_batch_on_pipe(const std::vector<std::string>& args) {
  // The pipe's read end becomes the child's standard input; the write end stays with the test.
  int fds[2];
  // Both values are -1 when the pipe cannot be made, which the caller's ASSERT_GT on the id
  // catches.
  if (::pipe(fds) != 0) return {-1, -1};
  std::vector<char*> argv;
  std::string program = std::string(VELMORA_BUILD_DIR) + "/velmora-batch";
  argv.push_back(program.data());
  // A copy of the arguments, because posix_spawn takes char* and the strings must stay alive until
  // the call returns.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end becomes descriptor 0 in the child.
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The child must not hold the write end, or its read would never see the end of input once the
  // test closes its own end.
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  // Standard output is discarded; standard error is inherited from the test.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // EXPECT rather than ASSERT, since a void-returning ASSERT cannot be used in a function that
  // returns a value. On failure pid stays -1.
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  return {pid, fds[1]};
}

// Whether the process is blocked reading its standard input (its system call, as /proc shows
// it): by then its signal handlers are in place.
bool reading_standard_input(pid_t pid) {
  // /proc/<pid>/syscall begins with the number of the call the process is blocked in, then the
  // call's arguments in hexadecimal.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd;
  // The first argument of read is the descriptor; "0x0" is standard input.
  return in >> number >> fd && number == SYS_read && fd == "0x0";
}

// Waits for a state of another process, however busy the machine; false after ten minutes.
template <class Ready>
bool wait_until(Ready ready) {
  // Polls every 5 ms against a steady clock, so a change of wall-clock time does not end the wait
  // early.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    ::usleep(5000);
  }
  return true;
}

// A stop signal that comes while the cases are still being read is honoured before anything
// on disk changes: --overwrite removes nothing and no run is claimed.
TEST(Batch, AStopBeforeTheFirstRunChangesNothing) {
  namespace fs = std::filesystem;
  // SIGTERM arrives while the tool waits for its cases. It must exit with status 3 and leave the
  // folder it would have overwritten untouched.
  const testing::TempDir dir("velmora_early_stop");
  const fs::path old_picture =
      dir.path() / "Results" / "Velmora_Data" / "Velmora_Data_Graph_Run1.png";
  fs::create_directories(old_picture.parent_path());
  // An earlier picture that --overwrite would otherwise remove.
  std::ofstream(old_picture) << "earlier run";
  const auto [pid, input] =
      start_batch_on_pipe({"-", "--quiet", "--out", dir.path().string(), "--overwrite"});
  ASSERT_GT(pid, 0);
  // The signal is sent only once the tool is blocked reading standard input.
  ASSERT_TRUE(wait_until([pid] { return reading_standard_input(pid); }));
  // The handler runs before the read returns, whatever comes through the pipe after the signal.
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const std::string cases = std::string(kHeader) + kGoodRow;
  // The cases are written after the signal; if the stop were ignored, they would be enough to run.
  ASSERT_EQ(::write(input, cases.data(), cases.size()), static_cast<ssize_t>(cases.size()));
  ::close(input);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 3 marks a stopped batch.
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // The earlier picture is unchanged: the stop came before --overwrite acted.
  EXPECT_EQ(testing::bytes_of(old_picture), "earlier run");
}

// Starts the batch tool on a cases file; returns its process id.
pid_t start_batch(const std::vector<std::string>& args) {
  // Standard input is inherited here; the cases come from a file named in the arguments.
  std::vector<char*> argv;
  std::string program = std::string(VELMORA_BUILD_DIR) + "/velmora-batch";
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error both go to /dev/null; only the exit status and the files
  // are checked.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Blocks of the workbook: for each block that has any cell, whether all six tables are there.
constexpr const char* kWholeBlocks = R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["Result"]
blocks = (ws.max_column + 7) // 8
whole = 0
for b in range(blocks):
    left = 8 * b + 1
    labels = [ws.cell(row=r, column=c).value for r in range(1, 30) for c in (left, left + 4)]
    need = ["Tray# 1", "Simulation Mode", "NS", "xD", "xB", "Optimum Feed Location"]
    if all(n in labels for n in need) and ws.cell(row=13, column=left + 1).value == b + 1:
        whole += 1
print(blocks, whole)
)py";

// 2000 rows, stopped after the workbook first appears: by SIGTERM, which ends with status 3, and
// by SIGKILL. Every block in the workbook must hold all six tables under its right run number.
TEST(Batch, AStoppedOrKilledBatchLeavesWholeBlocks) {
  namespace fs = std::filesystem;
  const testing::TempDir dir("velmora_kill");
  std::string input = kHeader;
  for (int i = 0; i < 2000; ++i) input += kGoodRow;
  const fs::path cases = dir.path() / "cases.csv";
  std::ofstream(cases) << input;

  // Each signal uses its own --name, so the two folders stay apart.
  for (int sig : {SIGTERM, SIGKILL}) {
    const std::string name = sig == SIGTERM ? "Term" : "Kill";
    const fs::path book =
        dir.path() / "Results" / ("Velmora_" + name) / ("Velmora_" + name + "_Results.xlsx");
    const pid_t pid =
        start_batch({cases.string(), "--quiet", "--out", dir.path().string(), "--name", name});
    ASSERT_GT(pid, 0);
    // The first write comes a couple of seconds in; stop the batch after it.
    ASSERT_TRUE(wait_until([&book] { return fs::exists(book); }));
    ::usleep(300000);  // into the runs after it: the signal meets work in hand
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (sig == SIGTERM) {
      ASSERT_TRUE(WIFEXITED(status));
      // SIGTERM is handled: the tool exits with status 3, not by the signal.
      EXPECT_EQ(WEXITSTATUS(status), 3) << "stopped early";
    } else {
      // SIGKILL cannot be handled, so the process ends by the signal.
      EXPECT_TRUE(WIFSIGNALED(status));
    }
    // The workbook survives either signal.
    ASSERT_TRUE(fs::exists(book));
    std::istringstream counts(testing::run_python(dir.path(), kWholeBlocks, {book.string()}));
    int blocks = 0, whole = 0;
    counts >> blocks >> whole;
    // At least one block was written before the signal came.
    EXPECT_GT(blocks, 0);
    // Every block counted is whole, so the signal never left a part-written block in the workbook.
    EXPECT_EQ(whole, blocks) << name;
    if (sig == SIGTERM) {
      // A clean stop saves the block of every picture written.
      int pictures = 0;
      for (const auto& e : fs::directory_iterator(book.parent_path()))
        pictures += e.path().extension() == ".png";
      // After a clean stop, one block stands in the workbook for each PNG in the folder.
      EXPECT_EQ(blocks, pictures);
    }
  }
}

// Memory follows the input: the largest cases file of commas the tool reads is refused row by
// row without holding its fields. Measured as the tool's peak resident size above its peak for
// one such row, which holds what every start costs (the systems read, a sanitizer's shadow): the
// file may be held a few times over while it is read, never as a string per empty field, which
// would take gigabytes.
TEST(Batch, AFileOfCommasTakesLittleMemory) {
  namespace fs = std::filesystem;
  // A file of nothing but commas must be refused row by row, without the memory growing with the
  // number of empty fields.
  const testing::TempDir dir("velmora_commas");
  // Each line is kMaxLineBytes bytes long, its newline included.
  const std::string line = std::string(kMaxLineBytes - 1, ',') + "\n";
  // Writes the header, then whole lines for as long as the next one keeps the total under the
  // given size. It runs the tool on that file and returns the peak resident size reported for the
  // child.
  const auto peak_kib = [&](const fs::path& cases, std::size_t bytes) {
    {
      std::ofstream f(cases, std::ios::binary);
      f << kHeader;
      // For a size of 2 × line.size() this writes exactly one line: after the first, size +
      // line.size() equals the bound, so the loop stops.
      for (std::size_t size = 0; size + line.size() < bytes; size += line.size()) f << line;
    }
    const pid_t pid = start_batch({cases.string(), "--quiet"});
    EXPECT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    // wait4 also returns the child's resource use; ru_maxrss is its peak resident size, counted in
    // KiB on Linux.
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(status));
    // Every row of commas names no system, so no row can run and the status is 2.
    EXPECT_EQ(WEXITSTATUS(status), 2) << "every row refused";
    return static_cast<long>(usage.ru_maxrss);
  };
  // One row gives the cost every start has, which is subtracted from the large file's peak.
  const long one_row = peak_kib(dir.path() / "one.csv", 2 * line.size());
  // As many lines as fit in 100 bytes under kMaxFileBytes.
  const long whole = peak_kib(dir.path() / "commas.csv", kMaxFileBytes - 100);
  // The growth above one row must stay under three times the file's size in KiB.
  EXPECT_LT(whole - one_row, static_cast<long>(3 * kMaxFileBytes / 1024))
      << "peak resident size in KiB above one row's " << one_row;
}

}  // namespace
}  // namespace velmora::batch
