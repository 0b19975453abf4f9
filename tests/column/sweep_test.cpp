// Sweeps: the values over a range, points that match single runs, silence, and the CSV.
#include "column/sweep.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "column/run.hpp"
#include "support/files.hpp"

namespace velmora {
namespace {

// Only the system and mode are set; every other field keeps the SimulationSettings defaults, which
// the CSV and held-settings texts below expect to be 45.0 L/h, 0.15, 25.0 °C, R 2.87, 7 stages,
// 21.1 kW and 55.0 %.
SimulationSettings lab_defaults() {
  SimulationSettings s;
  s.system = std::string(kEthanolWater);
  s.mode = std::string(kLabMode);
  return s;
}

TEST(SweepValues, SpanTheRangeAndStagesStayWhole) {
  // Points are spread evenly from end to end: (3.5 - 0.5) / 3 = 1, so 0.5, 1.5, 2.5, 3.5; a single
  // point gives just the start.
  EXPECT_EQ(sweep_values(Setting::R, 0.5, 3.5, 4), (std::vector<double>{0.5, 1.5, 2.5, 3.5}));
  EXPECT_EQ(sweep_values(Setting::R, 2, 3, 1), (std::vector<double>{2}));
  // Stage counts are rounded to whole numbers and repeats dropped, so 21 points over 5-10 leave
  // six values and the midpoint 27.5 of 5-50 becomes 28.
  EXPECT_EQ(sweep_values(Setting::stages, 5, 10, 21), (std::vector<double>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(sweep_values(Setting::stages, 5, 50, 3), (std::vector<double>{5, 28, 50}));
  // Zero points give no values; the largest allowed count still ends exactly on the upper end.
  EXPECT_TRUE(sweep_values(Setting::zF, 0.1, 0.6, 0).empty());
  const auto v = sweep_values(Setting::zF, 0.1, 0.6, kMaxSweepPoints);
  EXPECT_EQ(v.size(), 201u);
  EXPECT_EQ(v.back(), 0.6);
}

TEST(SweepValues, AreRoundedToTheEntrysPrecision) {
  // Interpolated values carry the sum's error (0.5 + 3 * 0.225 is 1.1749999999999998); the
  // entry would show 1.175.
  struct Case {
    Setting setting;
    double from, to;
    int points;
    std::size_t index;
    double expected;
  } cases[] = {
      {Setting::R, 0.5, 5, 21, 3, 1.175},   {Setting::zF, 0.1, 0.8, 21, 7, 0.345},
      {Setting::F_Lh, 40, 1000, 7, 1, 200}, {Setting::reboiler_power_kW, 10, 1000, 21, 1, 59.5},
      {Setting::TF_C, 10, 70, 9, 1, 17.5},
  };
  // Each expected value is from + index * (to - from) / (points - 1), e.g. zF 0.1 + 7 * 0.035 =
  // 0.345 and power 10 + 3 * 990 / 20 = 59.5; the ends must come back exactly as given.
  for (const Case& c : cases) {
    const auto v = sweep_values(c.setting, c.from, c.to, c.points);
    ASSERT_GT(v.size(), c.index);
    EXPECT_EQ(v[c.index], c.expected) << setting_key(c.setting);
    EXPECT_EQ(v.front(), c.from);
    EXPECT_EQ(v.back(), c.to);
  }
}

TEST(SweepSettings, TheHeldSettingsAreListedWithTheirUnits) {
  // The swept setting, R here, is left out of the list; each held one shows its unit.
  EXPECT_EQ(fixed_settings_text(lab_defaults(), Setting::R),
            "F = 45.0 L/h, zF = 0.15, TF = 25.0 \u00b0C, stages = 7, Qreb = 21.1 kW, "
            "efficiency = 55.0 %");
}

TEST(SweepPoint, MatchesASingleRunAndPrintsNothing) {
  const SimulationSettings base = lab_defaults();
  const EquilibriumCurve curve(kEthanolWaterSystem);
  ::testing::internal::CaptureStdout();
  const SweepPoint p = sweep_point(base, Setting::R, 3.0, curve);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  SimulationSettings s = base;
  s.R = 3.0;
  std::ostringstream out;
  const RunReport run = solve_run(s, out);
  ASSERT_FALSE(run.failed);
  EXPECT_FALSE(p.failed);
  EXPECT_TRUE(p.closed);
  EXPECT_EQ(p.value, 3.0);
  EXPECT_EQ(p.xD, run.state.xD);
  EXPECT_EQ(p.xB, run.xB);
  EXPECT_EQ(p.Qc, run.Qc);
  EXPECT_EQ(p.Qr, run.Qr);
  // The point's R_min is the minimum reflux for that run's xD, xB, zF and feed q on the same
  // curve.
  EXPECT_EQ(p.R_min, minimum_reflux(curve, {run.state.xD, run.xB, s.zF, run.feed.q}).R_min);
}

TEST(SweepCsv, OneRowPerPointWithEmptyCellsWhereThereIsNoValue) {
  const SimulationSettings base = lab_defaults();
  const EquilibriumCurve curve(kEthanolWaterSystem);
  std::vector<SweepPoint> points =
      run_sweep(base, Setting::stages, sweep_values(Setting::stages, 6, 8, 3), curve);
  ASSERT_EQ(points.size(), 3u);
  // A default SweepPoint stands for a failed point: its row must read failed true, closed false
  // and leave every result cell empty.
  SweepPoint failed;
  failed.value = 9;
  points.push_back(failed);
  // A copy of a good point marked open with a NaN R_min keeps its xD but writes an empty R_min
  // cell.
  SweepPoint open = points[0];
  open.closed = false;
  open.R_min = NAN;
  points.push_back(open);

  std::ostringstream csv;
  write_sweep_csv(csv, base, Setting::stages, points);
  std::istringstream in(csv.str());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line,
            "stages,failed,closed,xD,xB,D_mol_s,B_mol_s,Qc_kW,Qr_kW,R_min,system,mode,F_Lh,zF,TF_C,"
            "R,reboiler_power_kW,reboiler_efficiency_pct");
  const std::vector<std::string> held = {
      "Ethanol-Water System", "Lab Simulation", "45.0", "0.15", "25.0", "2.87", "21.1", "55.0"};
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, ',')) cells.push_back(cell);
    // getline drops a final empty field, so a line ending in a comma gets that empty cell added
    // back to keep all 18 columns.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 18u);
    // Columns from the eleventh on repeat the base settings, without the swept stages, on every
    // row.
    EXPECT_EQ(std::vector<std::string>(row.begin() + 10, row.end()), held);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(6 + i));
    EXPECT_EQ(rows[i][1], "false");
    EXPECT_EQ(rows[i][2], "true");
    // Shortest round-trip digits: the file holds the values exactly.
    EXPECT_EQ(std::stod(rows[i][3]), points[i].xD);
    EXPECT_EQ(std::stod(rows[i][8]), points[i].Qr);
    EXPECT_EQ(std::stod(rows[i][9]), points[i].R_min);
  }
  EXPECT_EQ(std::vector<std::string>(rows[3].begin(), rows[3].begin() + 10),
            (std::vector<std::string>{"9", "true", "false", "", "", "", "", "", "", ""}));
  EXPECT_EQ(rows[4][2], "false");
  EXPECT_EQ(rows[4][9], "");
  EXPECT_EQ(std::stod(rows[4][3]), points[0].xD);
}

// The CSV goes to the file the user named: through a link (which stays), whole or not at all.
TEST(Sweep, SavedCsvReplacesTheNamedFileWhole) {
  namespace fs = std::filesystem;
  const testing::TempDir dir;
  const fs::path real = dir.path() / "sweep.csv";
  // The real file starts with "old" and link.csv is a relative link to it, so the save must write
  // through the link and leave it a link.
  std::ofstream(real) << "old";
  fs::create_symlink("sweep.csv", dir.path() / "link.csv");
  SweepPoint p;
  p.value = 7;
  const SimulationSettings base = lab_defaults();
  save_sweep_csv((dir.path() / "link.csv").string(), base, Setting::stages, {p});
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
  std::ostringstream expected;
  write_sweep_csv(expected, base, Setting::stages, {p});
  EXPECT_EQ(testing::bytes_of(real), expected.str());
  const fs::path full = dir.path() / "full";
  // Where testing::make_device cannot make the device, the rest of the test is skipped; otherwise
  // saving to it must throw and leave it a character device.
  if (!testing::make_device(full, 7)) return;
  EXPECT_THROW(save_sweep_csv(full.string(), base, Setting::stages, {p}), std::system_error);
  EXPECT_TRUE(fs::is_character_file(full));
}

}  // namespace
}  // namespace velmora
