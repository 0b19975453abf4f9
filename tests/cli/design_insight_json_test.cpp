// The batch tool's design numbers: column limits in each passing run's JSON, and the phase
// diagram written by --phase-diagram.
#include "cli/design_insight_json.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/batch.hpp"
#include "support/files.hpp"
#include "thermo/equilibrium.hpp"

namespace velmora::batch {
namespace {

// Holds one run's exit status as an int, beside the text it wrote to standard output and to
// standard error.
struct Result {
  int status;
  std::string out, err;
};

// Runs the batch tool in-process: `input` stands in for standard input and both output streams are
// captured as strings. Files are touched only when the arguments name one.
Result run(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = static_cast<int>(run_batch(args, in, out, err));
  return {status, out.str(), err.str()};
}

// Parses each newline-separated line as a JSON document of its own, the shape `--json` gives with
// one line per run. A line that is not JSON makes `parse` throw and fails the test.
std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::istringstream lines(text);
  std::vector<nlohmann::json> v;
  for (std::string line; std::getline(lines, line);) v.push_back(nlohmann::json::parse(line));
  return v;
}

TEST(BatchColumnLimits, PassingRunsCarryTheirLimitsAndFailedRunsDoNot) {
  // Five rows, one case each: a tangent pinch, a feed pinch, zero minimum reflux, a run closed by
  // the search, and a run that fails.
  const std::string input =
      "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n"
      "Ethanol-Water System,Design Simulation,45,0.15,25,3.14,34,21.1,55\n"
      "Ethanol-Water System,Lab Simulation,45,0.15,25,2.87,7,21.1,55\n"
      "Methanol-Isopropanol System,Lab Simulation,45,0.44,25,1.5,7,23,55\n"
      "Methanol-Isopropanol System,Design Simulation,45,0.45,25,0.5,35,10,55\n"
      "Ethanol-Water System,Design Simulation,135,0.15,70,2.74,43,798.9,55\n";
  // The first "-" reads the cases from `input`. The last "-" sends the JSON lines to `out`, which
  // `json_lines` then splits.
  const Result r = run({"-", "--quiet", "--json", "-"}, input);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto runs = json_lines(r.out);
  // The failed fifth row still writes its own line, so the count is five.
  ASSERT_EQ(runs.size(), 5u);

  const auto& tangent = runs[0];
  EXPECT_EQ(tangent["pinch_kind"], "rectifying");
  EXPECT_GT(tangent["pinch_x"].get<double>(), 0.7);
  EXPECT_LT(tangent["R_min"].get<double>(), 3.14);
  // Ties `ideal_stages` to the length of `xpe`. For example, 15 entries give (15 - 1) / 2 = 7
  // stages.
  EXPECT_EQ(tangent["ideal_stages"].get<int>(), static_cast<int>(tangent["xpe"].size() - 1) / 2);
  // The efficiency is the ideal stage count divided by this row's Na of 34.
  EXPECT_DOUBLE_EQ(tangent["overall_efficiency"].get<double>(),
                   tangent["ideal_stages"].get<double>() / 34);
  EXPECT_GE(tangent["ideal_stages"].get<int>(), tangent["N_min"].get<int>());

  // The lab row pinches at the feed. Its pinch x lies above `xB` and within 0.1 of the row's zF.
  EXPECT_EQ(runs[1]["pinch_kind"], "feed");
  EXPECT_GT(runs[1]["pinch_x"].get<double>(), runs[1]["xB"].get<double>());
  EXPECT_LT(runs[1]["pinch_x"].get<double>(), runs[1]["settings"]["zF"].get<double>() + 0.1);

  // Zero minimum reflux touches nowhere.
  EXPECT_EQ(runs[2]["R_min"].get<double>(), 0.0);
  // With no pinch, the keys stay present and hold JSON null. The failed run below leaves the keys
  // out altogether.
  EXPECT_TRUE(runs[2]["pinch_x"].is_null());
  EXPECT_TRUE(runs[2]["pinch_kind"].is_null());

  // Starved of reflux and reboiler power: the first solve stops on a column whose lines cross
  // the curve; the column the search closes lies just above minimum reflux and counts its
  // ideal stages.
  EXPECT_EQ(runs[3]["closure"], "search");
  EXPECT_TRUE(runs[3]["ideal_complete"].get<bool>());
  // The search ends at or above minimum reflux, so the R it reports cannot be below `R_min`.
  EXPECT_GE(runs[3]["settings"]["R"].get<double>(), runs[3]["R_min"].get<double>());
  EXPECT_EQ(runs[3]["ideal_stages"].get<int>(), static_cast<int>(runs[3]["xpe"].size() - 1) / 2);

  // A failed run carries no design number at all, not even a null one.
  EXPECT_TRUE(runs[4]["failed"].get<bool>());
  for (const char* key :
       {"R_min", "pinch_x", "pinch_kind", "N_min", "ideal_stages", "overall_efficiency"})
    EXPECT_FALSE(runs[4].contains(key)) << key;
}

TEST(BatchPhaseDiagram, WritesTheCurvesAndTheAzeotrope) {
  const testing::TempDir dir("velmora_phase");
  const std::string file = (dir.path() / "ew.json").string();
  // Writes to a named file rather than "-", so the test reads the result back from disk.
  Result r = run({"--phase-diagram", "Ethanol-Water System", "--json", file});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(file);
  const nlohmann::json j = nlohmann::json::parse(in);
  EXPECT_EQ(j["system"], "Ethanol-Water System");
  // The default sampling gives 101 points. That puts x = 0.5 at index 50, and `--points 10` below
  // gives 11.
  for (const char* key : {"x", "T_bubble", "y", "T_dew"}) EXPECT_EQ(j[key].size(), 101u) << key;
  EXPECT_EQ(j["x"][50].get<double>(), 0.5);
  // Each vapour value must match the equilibrium model at column pressure exactly, the same call
  // the runs use.
  EXPECT_DOUBLE_EQ(j["y"][50].get<double>(),
                   equilibrium_vapour(kEthanolWaterSystem, 0.5, kColumnPressure_mmHg));
  // The pure boiling points come ethanol first, then water, in °C.
  EXPECT_NEAR(j["boiling_points"][0].get<double>(), 78.29, 0.01);
  EXPECT_NEAR(j["boiling_points"][1].get<double>(), 100.0, 0.01);
  EXPECT_NEAR(j["azeotrope"]["x"].get<double>(), 0.912, 1e-3);
  EXPECT_NEAR(j["azeotrope"]["T"].get<double>(), 78.17, 0.005);

  r = run({"--phase-diagram", "Methanol-Isopropanol System", "--points", "10", "--json", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json m = nlohmann::json::parse(r.out);
  EXPECT_EQ(m["x"].size(), 11u);
  // This pair has no azeotrope, so the key holds null rather than being absent.
  EXPECT_TRUE(m["azeotrope"].is_null());

  // The short names the Python module takes, in any case, give the same system.
  for (const char* short_name : {"methanol-isopropanol", "Methanol-Isopropanol"}) {
    r = run({"--phase-diagram", short_name, "--points", "10", "--json", "-"});
    ASSERT_EQ(r.status, 0) << short_name << ": " << r.err;
    // The whole document must equal `m`, so a short name in either case selects exactly the same
    // system.
    EXPECT_EQ(nlohmann::json::parse(r.out), m) << short_name;
  }
}

TEST(BatchPhaseDiagram, ArgumentProblems) {
  const struct {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"--phase-diagram", "Benzene-Mercury", "--json", "-"}, "unknown system \"Benzene-Mercury\""},
      {{"--phase-diagram", "ethanol-water system x", "--json", "-"}, "unknown system"},
      {{"--phase-diagram", "ethanol", "--json", "-"}, "unknown system"},
      {{"--phase-diagram", "Ethanol-Water System"}, "needs --json FILE"},
      {{"--phase-diagram"}, "--phase-diagram needs a value"},
      {{"--phase-diagram", "Ethanol-Water System", "--points", "0", "--json", "-"}, "--points"},
      {{"--phase-diagram", "Ethanol-Water System", "--points", "5x", "--json", "-"}, "--points"},
      {{"--phase-diagram", "Ethanol-Water System", "--quiet", "--json", "-"},
       "--quiet does not go with --phase-diagram"},
  };
  for (const auto& c : cases) {
    const Result r = run(c.args);
    // Each argument problem exits with 2, which keeps it apart from the write failures below,
    // which exit with 1.
    EXPECT_EQ(r.status, 2) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
}

// The JSON file is the user's: a link is followed and stays, a FIFO nobody reads is refused
// without waiting, and a write that fails (a missing folder, a full disk) leaves exit status 1
// and the earlier file whole.
TEST(BatchPhaseDiagram, TheNamedFileIsReplacedWholeOrWrittenInPlace) {
  namespace fs = std::filesystem;
  const testing::TempDir dir;
  const auto diagram = [](const fs::path& file) {
    return run({"--phase-diagram", "Ethanol-Water System", "--json", file.string()});
  };
  const fs::path real = dir.path() / "real.json";
  // The target starts with "old", so a replacement is visible in its content.
  std::ofstream(real) << "old";
  // The link's target is relative, so it resolves inside `dir`.
  fs::create_symlink("real.json", dir.path() / "link.json");
  EXPECT_EQ(diagram(dir.path() / "link.json").status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
  // The diagram landed in the link's target, and the check above shows the link itself was not
  // swapped for a regular file.
  EXPECT_EQ(nlohmann::json::parse(testing::bytes_of(real))["system"], "Ethanol-Water System");

  const fs::path fifo = dir.path() / "fifo";
  // The FIFO is made with no reader, so any write to it has no one to receive it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    testing::Watchdog watchdog("a phase diagram into a FIFO with no reader");
    const Result r = diagram(fifo);
    EXPECT_EQ(r.status, 1);
    // "No such device or address" is the ENXIO text, the error a non-blocking open for writing
    // gives on a FIFO with no reader.
    EXPECT_NE(r.err.find("cannot write " + fifo.string() +
                         ": No such device or address (nothing reads from it)"),
              std::string::npos)
        << r.err;
  }
  // The failed write leaves the FIFO as a FIFO, not replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(fifo));
  {
    testing::Watchdog watchdog("runs into a FIFO with no reader");
    std::istringstream cases(
        "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n"
        "Ethanol-Water System,Lab Simulation,45,0.15,25,2.87,7,21.1,55\n");
    std::ostringstream out, err;
    // Batch runs into the same FIFO end with `ExitCode::refused` and the same explanation.
    EXPECT_EQ(run_batch({"-", "--json", fifo.string()}, cases, out, err), ExitCode::refused);
    EXPECT_NE(err.str().find("(nothing reads from it)"), std::string::npos) << err.str();
  }

  // A path whose folder does not exist cannot be written, and the run exits with 1.
  const Result missing = diagram("/nonexistent/dir/p.json");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot write /nonexistent/dir/p.json"), std::string::npos);

  testing::SmallDisk disk(8192);
  // Without a mountable small file system the rest is skipped, not failed.
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const fs::path good = disk.path() / "p.json";
  // The earlier content, "good", must survive a write that runs out of space.
  std::ofstream(good) << "good";
  const Result full = diagram(good);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  // The full disk left the earlier file byte for byte as it was.
  EXPECT_EQ(testing::bytes_of(good), "good");
}

}  // namespace
}  // namespace velmora::batch
