// The batch tool and any pair: the ways to name one in a cases file and in --phase-diagram,
// --systems for a user's file (refused by line and field when malformed), --list-systems.
#include "cli/system_options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace velmora::batch {
namespace {

// Holds run_batch's exit code as an int, next to both captured streams, so a failed check can
// print err.
struct Result {
  int status;
  std::string out, err;
};

// Runs the tool on in-memory streams; the tests pass "-" as the cases file so that input is read
// from standard input.
Result batch(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = static_cast<int>(run_batch(args, in, out, err));
  return {status, out.str(), err.str()};
}

// Binary mode writes the text exactly as given, so the line numbers in the parser's messages
// follow the "\n" characters of the text.
std::string write_file(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / ("velmora_batch_" + name);
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// The six names differ in word order, letter case and separator, and use either compound names or
// CAS numbers; each must resolve to the pair reported as "Acetone/Water".
TEST(BatchSystems, EveryWayToNameAPairRunsTheSamePair) {
  std::string cases = "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n";
  const char* names[] = {"acetone/water",       "Water + Acetone", "67-64-1/7732-18-5",
                         "7732-18-5 + 67-64-1", "ACETONE / WATER", "Acetone-Water"};
  for (const char* name : names)
    cases += std::string(name) + ",Lab Simulation,45,0.3,25,2.87,7,21.1,55\n";
  // The loop below parses every output line as JSON, so --quiet has to keep the diagnostic text
  // off standard output.
  const Result r = batch({"-", "--quiet", "--json", "-"}, cases);
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<double> xD;
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["system"], "Acetone/Water");
    xD.push_back(j["xD"].get<double>());
  }
  ASSERT_EQ(xD.size(), std::size(names));
  for (double v : xD) EXPECT_EQ(v, xD.front());  // the same numbers, bit for bit
}

// The row gives the name in lower case, yet the output carries the spelling from the file, so
// lookup ignores case.
TEST(BatchSystems, AUserFileIsNamedByRowsAndThePhaseDiagram) {
  const std::string path = write_file("lab.vsys",
                                      "[system]\nname = Batch lab pair\n"
                                      "components = Water / 67-64-1\nwilson = 0.3 0.6\n");
  const Result run = batch({"-", "--quiet", "--json", "-", "--systems", path},
                           "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n"
                           "batch lab pair,Lab Simulation,45,0.3,25,2.87,7,21.1,55\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["system"], "Batch lab pair");
  // The same file also serves --phase-diagram, which reads no cases at all.
  const Result diagram =
      batch({"--systems", path, "--phase-diagram", "Batch lab pair", "--json", "-"});
  ASSERT_EQ(diagram.status, 0) << diagram.err;
  EXPECT_EQ(nlohmann::json::parse(diagram.out)["system"], "Batch lab pair");
  std::filesystem::remove(path);
}

// The wilson field needs two numbers and the third line of the file gives one, so the message
// names that line and that field.
TEST(BatchSystems, AMalformedFileIsRefusedByLineAndField) {
  const std::string path = write_file("bad.vsys",
                                      "[system]\ncomponents = Water / 67-64-1\n"
                                      "wilson = 0.3\n");
  const Result r = batch({"--systems", path, "--list-systems"});
  // Exit status 2 means the input was refused, and nothing at all is listed, not even the built-in
  // pairs.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 3, field wilson: expected 2 numbers, found 1"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  // --systems given as the last argument, with no path after it.
  const Result missing = batch({"--systems"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("--systems needs a system file"), std::string::npos);
  std::filesystem::remove(path);
}

// The output is a tab-separated table whose header is followed by the two built-in systems. The
// first row is checked only as a prefix because more azeotrope text follows x=0.912.
TEST(BatchSystems, TheListNamesEachPairWithCasNumbersAndAzeotrope) {
  const Result r = batch({"--list-systems"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header, first, second;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(header, "system\tshort\tCAS 1\tCAS 2\tazeotrope");
  EXPECT_EQ(first.rfind("Ethanol-Water System\tEtOH-H2O\t64-17-5\t7732-18-5\tx=0.912", 0), 0u)
      << first;
  EXPECT_EQ(second, "Methanol-Isopropanol System\tMeOH-IPA\t67-56-1\t67-63-0\tnone");
  // The leading "\n" makes each match start at the beginning of a row.
  EXPECT_NE(r.out.find("\nAcetone/Chloroform\t"), std::string::npos);
  EXPECT_NE(r.out.find("(maximum-boiling)"), std::string::npos);
  EXPECT_NE(r.out.find("\nBenzene/Toluene\tBenzene-Toluene\t71-43-2\t108-88-3\tnone\n"),
            std::string::npos);
}

}  // namespace
}  // namespace velmora::batch
