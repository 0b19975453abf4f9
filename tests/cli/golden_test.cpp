// Solver results stay bit for bit what they were: random in-range settings of both systems and
// both modes (tests/data/make_golden_cases.py) against results recorded from an earlier build.
// Every double of the JSON lines and every diagnostic line count; the measured runtime does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.hpp"
#include "support/files.hpp"

namespace velmora::batch {
namespace {

const std::string kData = VELMORA_TEST_DATA;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The diagnostic text of each row (up to its "line N: ..." verdict), without the timings.
std::vector<std::string> diagnostics_per_row(const std::string& text) {
  std::vector<std::string> rows(1);
  for (const std::string& line : split_lines(text)) {
    if (line.rfind("Time: ", 0) == 0 || line.rfind("Runtime (s)", 0) == 0) continue;
    rows.back() += line + '\n';
    if (line.rfind("line ", 0) == 0) rows.emplace_back();
  }
  rows.pop_back();
  return rows;
}

std::string fnv1a(const std::string& s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

struct Outcome {
  std::vector<nlohmann::json> runs;
  std::vector<std::string> diag_hashes;
};

Outcome run_cases(const std::string& cases, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{cases, "--json", "-"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(run_batch(args, in, out, err), ExitCode::ok) << err.str();
  // The JSON lines and the diagnostics share standard output; JSON lines start with '{'.
  Outcome o;
  std::string diag;
  for (const std::string& line : split_lines(out.str())) {
    if (!line.empty() && line[0] == '{') {
      auto j = nlohmann::json::parse(line);
      j.erase("runtime");
      o.runs.push_back(std::move(j));
    } else {
      diag += line + '\n';
    }
  }
  for (const std::string& row : diagnostics_per_row(diag)) o.diag_hashes.push_back(fnv1a(row));
  return o;
}

TEST(Golden, ResultsAreBitForBitTheRecordedOnes) {
  const Outcome now = run_cases(kData + "/golden_cases.csv");
  if (const char* dir = std::getenv("VELMORA_WRITE_GOLDEN")) {
    std::ofstream runs(std::string(dir) + "/golden_runs.jsonl", std::ios::binary);
    for (const auto& j : now.runs) runs << j.dump() << '\n';
    std::ofstream diag(std::string(dir) + "/golden_diagnostics.txt", std::ios::binary);
    for (const auto& h : now.diag_hashes) diag << h << '\n';
    GTEST_SKIP() << "golden files written to " << dir;
  }
  const auto golden_runs = split_lines(testing::bytes_of(kData + "/golden_runs.jsonl"));
  const auto golden_diag = split_lines(testing::bytes_of(kData + "/golden_diagnostics.txt"));
  ASSERT_EQ(now.runs.size(), golden_runs.size());
  ASSERT_EQ(now.diag_hashes.size(), golden_diag.size());
  for (std::size_t i = 0; i < golden_runs.size(); ++i) {
    // Keys added later may follow; every recorded key keeps its exact text (-0.0 included).
    const auto want = nlohmann::json::parse(golden_runs[i]);
    for (const auto& [key, value] : want.items()) {
      ASSERT_TRUE(now.runs[i].contains(key)) << "row " << i << ": " << key;
      EXPECT_EQ(now.runs[i][key].dump(), value.dump()) << "row " << i << ": " << key;
    }
    EXPECT_EQ(now.diag_hashes[i], golden_diag[i]) << "diagnostic lines of row " << i;
  }
}

}  // namespace
}  // namespace velmora::batch
