// The batch tool: malformed files give a message and status 2, good rows still run, and the
// JSON lines carry each run's results.
#include "cli/batch.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/cases_csv.hpp"
#include "support/files.hpp"

namespace velmora::batch {
namespace {

constexpr const char* kHeader = "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n";
constexpr const char* kGoodRow = "Ethanol-Water System,Lab Simulation,45,0.15,25,2.87,7,21.1,55\n";

struct Result {
  int status;
  std::string out, err;
};

Result run(std::vector<std::string> args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = run_batch(args, in, out, err);
  return {status, out.str(), err.str()};
}

TEST(CasesCsv, MalformedFilesAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // a piece of the message
    bool fatal;
  } cases[] = {
      {"empty file", "", "empty", true},
      {"blank lines only", "\n\r\n  \n", "empty", true},
      {"missing column", "system,mode,F_Lh,zF,TF,R,Na,RP\n", "Qreb_eff_set", true},
      {"duplicate column", std::string("Na,") + kHeader, "more than once", true},
      {"unterminated quote", std::string(kHeader) + "\"Ethanol-Water System,Lab", "never closed",
       true},
      {"text after a closing quote", std::string(kHeader) + "\"a\"b,", "closing quote", true},
      {"too few values", std::string(kHeader) + "Ethanol-Water System,Lab Simulation,45\n",
       "3 values for 9 columns", false},
      {"too many values",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,45,0.15,25,2.87,7,21.1,55,9\n",
       "10 values", false},
      {"unknown system",
       std::string(kHeader) + "Benzene,Lab Simulation,45,0.15,25,2.87,7,21.1,55\n",
       "unknown system \"Benzene\"", false},
      {"unknown mode",
       std::string(kHeader) + "Ethanol-Water System,Lab,45,0.15,25,2.87,7,21.1,55\n",
       "unknown mode", false},
      {"unreadable number",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,abc,0.15,25,2.87,7,21.1,55\n",
       "column \"F_Lh\": \"abc\" is not a number (allowed 15-100)", false},
      {"empty number",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,,0.15,25,2.87,7,21.1,55\n",
       "\"\" is not a number", false},
      {"nan",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,45,nan,25,2.87,7,21.1,55\n",
       "not a number", false},
      {"above range",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,150,0.15,25,2.87,7,21.1,55\n",
       "line 2, column \"F_Lh\": 150 is outside the allowed range 15-100 for Lab Simulation, "
       "Ethanol-Water System",
       false},
      {"infinite",
       std::string(kHeader) + "Ethanol-Water System,Design Simulation,45,0.15,25,inf,7,21.1,55\n",
       "inf is outside the allowed range 0.5-5", false},
      {"Lab feed temperature",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,45,0.15,60,2.87,7,21.1,55\n",
       "outside the allowed range 20-49", false},
      {"stages",
       std::string(kHeader) +
           "Methanol-Isopropanol System,Lab Simulation,45,0.44,25,1.5,10.5,23,55\n",
       "\"Na\": 10.5 is outside the allowed range 5-10", false},
  };
  for (const Case& c : cases) {
    const CasesFile f = parse_cases(c.text);
    EXPECT_EQ(f.fatal, c.fatal) << c.name;
    EXPECT_TRUE(f.rows.empty()) << c.name;
    ASSERT_FALSE(f.errors.empty()) << c.name;
    EXPECT_NE(f.errors.front().find(c.message), std::string::npos)
        << c.name << ": " << f.errors.front();
  }
}

TEST(CasesCsv, ColumnsInAnyOrderQuotesAndLineEnds) {
  const std::string text =
      "\xEF\xBB\xBF"
      "Na, RP ,Qreb_eff_set,system,mode,F_Lh,zF,TF,R,note\r\n"
      "7.9,21.1,55,\"Ethanol-Water System\",Lab Simulation,45,0.15,25,2.87,\"a, b\"\r\n"
      "\r\n"
      "10,23,55,Methanol-Isopropanol System,Design Simulation,1e2,0.44,25.0,1.5,\"say "
      "\"\"hi\"\"\"\r\n";
  const CasesFile f = parse_cases(text);
  EXPECT_TRUE(f.errors.empty()) << f.errors.front();
  ASSERT_EQ(f.rows.size(), 2u);
  EXPECT_EQ(f.rows[0].settings.stages, 7) << "the integer part of the stage entry";
  EXPECT_EQ(f.rows[0].settings.reboiler_power_kW, 21.1);
  EXPECT_EQ(f.rows[0].line, 2);
  EXPECT_EQ(f.rows[1].settings.F_Lh, 100.0);
  EXPECT_EQ(f.rows[1].settings.system, "Methanol-Isopropanol System");
  EXPECT_EQ(f.rows[1].line, 4);
  EXPECT_EQ(f.notes.size(), 1u) << "the extra column is named and ignored";
}

TEST(Batch, BadRowsAreReportedAndTheOthersRun) {
  const std::string input =
      std::string(kHeader) + kGoodRow +
      "Ethanol-Water System,Lab Simulation,999,0.15,25,2.87,7,21.1,55\n" +
      "Ethanol-Water System,Design Simulation,135,0.15,70,2.74,43,798.9,55\n" + kGoodRow;
  const Result r = run({"-", "--quiet", "--json", "-"}, input);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 3, column \"F_Lh\": 999"), std::string::npos) << r.err;

  std::istringstream lines(r.out);
  std::vector<nlohmann::json> runs;
  for (std::string line; std::getline(lines, line);) runs.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]["run"], 1);
  EXPECT_TRUE(runs[1]["failed"].get<bool>()) << "an unusable column takes no run number";
  EXPECT_TRUE(runs[1]["run"].is_null());
  EXPECT_FALSE(runs[1].contains("xB"));
  EXPECT_EQ(runs[2]["run"], 2);
  EXPECT_EQ(runs[1]["closed"].get<bool>(), runs[1]["xB_check"].get<double>() <= 1e-6);
  EXPECT_EQ(runs[1]["warnings"], nlohmann::json::array());
  const auto& first = runs[0];
  EXPECT_TRUE(first["closed"].get<bool>());
  EXPECT_EQ(first["warnings"], nlohmann::json::array());
  EXPECT_EQ(first["settings"]["Na"], 7);
  EXPECT_EQ(first["xp"].size(), 15u);
  EXPECT_NEAR(first["xB"].get<double>(), 0.0756903111375853, 1e-12);
  EXPECT_EQ(first["FTray"], 5);
  EXPECT_TRUE(first["ideal_complete"].get<bool>());
  for (const char* key :
       {"xD", "D",  "L",      "V",  "B",  "Lb", "Vb",  "F",   "q",       "xint",
        "Qc", "Qr", "NRatio", "xT", "yT", "TT", "xpe", "ype", "runtime", "xB_check"})
    EXPECT_TRUE(first.contains(key)) << key;
}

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

TEST(Batch, ColumnThatDoesNotCloseIsFlaggedInJsonAndDiagnostics) {
  const std::string input = std::string(kHeader) +
                            "Ethanol-Water System,Lab Simulation,51.679,0.26507,40.486,3.47293,10,"
                            "32.989,59.6\n";
  const testing::TempDir dir("velmora_batch_warning");
  const auto json_path = dir.path() / "runs.json";
  const Result r = run({"-", "--json", json_path.string()}, input);
  EXPECT_EQ(r.status, 0) << r.err;
  std::ifstream f(json_path);
  const nlohmann::json j = nlohmann::json::parse(f);
  EXPECT_EQ(j["run"], 1) << "it passes the usability test and takes its run number";
  EXPECT_FALSE(j["closed"].get<bool>());
  ASSERT_TRUE(j["warnings"].is_array());
  ASSERT_FALSE(j["warnings"].empty());
  const std::string sentence = j["warnings"][0];
  EXPECT_EQ(sentence.rfind("The column closes only to within ", 0), 0u) << sentence;
  EXPECT_GT(j["xB_check"].get<double>(), 1e-6);
  EXPECT_TRUE(j.contains("xT")) << "its results are still reported";
  for (const auto& w : j["warnings"])
    EXPECT_NE(r.out.find("Warning: " + w.get<std::string>() + "\n"), std::string::npos) << r.out;
}

TEST(Batch, ArgumentProblems) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* where;  // "out" or "err"
    const char* text;
  } cases[] = {
      {{"--help"}, 0, "out", "Usage: velmora-batch"},
      {{}, 2, "err", "no cases file"},
      {{"-", "--json"}, 2, "err", "--json needs a file name"},
      {{"-", "--frobnicate"}, 2, "err", "unknown option --frobnicate"},
      {{"a.csv", "b.csv"}, 2, "err", "more than one"},
      {{"/nonexistent/cases.csv"}, 2, "err", "cannot read /nonexistent/cases.csv"},
      {{"-", "--json", "/nonexistent/dir/out.json"}, 2, "err", "cannot write"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args, std::string(kHeader) + kGoodRow);
    EXPECT_EQ(r.status, c.status) << c.text;
    const std::string& text = std::string(c.where) == "out" ? r.out : r.err;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

TEST(Batch, ResultFilesAndTheFolderCheck) {
  namespace fs = std::filesystem;
  const testing::TempDir dir("velmora_batch");
  const fs::path base = dir.path();
  const std::string two_runs = std::string(kHeader) + kGoodRow + kGoodRow;
  const fs::path folder = base / "Results" / "Velmora_Trial-1";

  Result r = run({"-", "--quiet", "--out", base.string(), "--name", "Trial-1"}, two_runs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run1.png"));
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run2.png"));
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Results.xlsx"));

  // A second invocation meets the folder of the first.
  r = run({"-", "--quiet", "--out", base.string(), "--name", "Trial-1"}, two_runs);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Folder Already Exists!\n Please Re-enter Simulation File Name!"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run2.png")) << "nothing removed";

  r = run({"-", "--quiet", "--out", base.string(), "--name", "Trial-1", "--overwrite"},
          std::string(kHeader) + kGoodRow);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(folder / "Velmora_Trial-1_Graph_Run1.png"));
  EXPECT_FALSE(fs::exists(folder / "Velmora_Trial-1_Graph_Run2.png")) << "the old folder went";

  for (const char* bad : {"two words", "", "abcdefghijklmnopqrstuvwxyz", "../up"}) {
    r = run({"-", "--out", base.string(), "--name", bad}, two_runs);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--name"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(base / "Results" / "up"));
}

}  // namespace
}  // namespace velmora::batch
