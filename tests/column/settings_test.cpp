// The settings table: its keys are those of every file and interface that names the settings,
// each row reads and writes its own field, and the texts and defaults it gives.
#include "column/settings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "column/case_check.hpp"
#include "column/run.hpp"
#include "column/run_record.hpp"

namespace velmora {
namespace {

std::vector<std::string> table_keys() {
  std::vector<std::string> keys;
  for (const SettingInfo& info : kSettingTable) keys.emplace_back(info.key);
  return keys;
}

TEST(SettingTable, KeysAreTheCasesHeaderAndTheRunRecordsSettings) {
  // The header of the committed cases file, as users' files have it.
  std::ifstream csv(VELMORA_TEST_DATA "/golden_cases.csv");
  std::string header;
  ASSERT_TRUE(std::getline(csv, header));
  std::vector<std::string> columns;
  std::stringstream fields(header);
  for (std::string f; std::getline(fields, f, ',');) columns.push_back(f);
  ASSERT_EQ(columns.size(), 2 + kSettingTable.size()) << header;
  EXPECT_EQ(std::vector<std::string>(columns.begin() + 2, columns.end()), table_keys());

  // The JSON record's settings object, from a run.
  SimulationSettings s = default_settings(kEthanolWaterSystem, kLabMode);
  std::ostringstream quiet;
  const nlohmann::json record = run_record(solve_run(s, quiet), 1);
  std::set<std::string> json_keys;
  for (const auto& [key, value] : record.at("settings").items()) json_keys.insert(key);
  const std::vector<std::string> keys = table_keys();
  EXPECT_EQ(json_keys, std::set<std::string>(keys.begin(), keys.end()));
  EXPECT_EQ(record["settings"]["Na"].dump(), "7");  // a count, never 7.0
  EXPECT_EQ(record["settings"]["TF"].dump(), "25.0");
}

TEST(SettingTable, EveryRowReadsAndWritesItsOwnField) {
  // A row that points at the wrong field would sweep one setting and report another.
  for (Setting s : kSettings) {
    SimulationSettings a;
    const SimulationSettings before = a;
    set_setting(a, s, 8.75);
    EXPECT_EQ(setting_value(a, s), setting_info(s).whole ? 8 : 8.75) << setting_key(s);
    for (Setting other : kSettings) {
      if (other == s) continue;
      EXPECT_EQ(setting_value(a, other), setting_value(before, other))
          << setting_key(s) << " changed " << setting_key(other);
    }
  }
}

TEST(SettingTable, DefaultsAndRangesComeFromTheSystemRecord) {
  for (const BinarySystem* sys : all_systems()) {
    for (const std::string_view mode : {kLabMode, kDesignMode}) {
      const SimulationSettings d = default_settings(*sys, mode);
      EXPECT_EQ(d.system, sys->name);
      EXPECT_EQ(d.mode, mode);
      const InputRanges r = *input_ranges(mode, sys->name);
      for (Setting s : kSettings) {
        EXPECT_EQ(setting_value(d, s), setting_default(*sys, s).value)
            << sys->name << ": " << setting_key(s);
        EXPECT_TRUE(setting_range(r, s).contains(setting_value(d, s)))
            << sys->name << ", " << mode << ": " << setting_key(s);
      }
    }
  }
  EXPECT_DOUBLE_EQ(default_settings(kMethanolIsopropanolSystem, kLabMode).zF, 0.44);
}

TEST(SettingTable, TextsOfASetting) {
  const Range lab_tf = kEthanolWaterSystem.lab_ranges.TF_C;
  EXPECT_EQ(setting_caption(Setting::TF_C, "EtOH", lab_tf), "Feed Temperature (20-49\u00b0C)");
  EXPECT_EQ(setting_caption(Setting::zF, "MeOH", kDesignRanges.zF),
            "Feed MeOH mole fraction (0.1-0.8)");
  EXPECT_EQ(setting_caption(Setting::F_Lh, "", kDesignRanges.F_Lh), "Feed Rate (40-1000 L/h)");
  EXPECT_EQ(setting_label(Setting::zF), "Feed mole fraction");
  EXPECT_EQ(setting_label(Setting::reboiler_power_kW), "Reboiler Power (kW)");
  EXPECT_EQ(with_unit(Setting::reboiler_efficiency_pct, "55"), "55%");
  // Shown at the step's decimals at least, the table's precision at most, every digit of a
  // value with more.
  const struct {
    Setting setting;
    double value;
    const char* text;
  } shown[] = {{Setting::R, 1.5, "1.50"},
               {Setting::R, 1.175, "1.175"},
               {Setting::R, 1.2345, "1.2345"},
               {Setting::F_Lh, 45, "45"},
               {Setting::F_Lh, 45.5, "45.5"},
               {Setting::reboiler_power_kW, 21.1, "21.1"},
               {Setting::reboiler_power_kW, 20, "20.0"},
               {Setting::stages, 7, "7"},
               {Setting::zF, 0.15, "0.15"}};
  for (const auto& c : shown) EXPECT_EQ(setting_text(c.setting, c.value), c.text) << c.value;
}

TEST(SettingTable, PictureTextsRoundToThePicturesPrecision) {
  // Rounded to the picture's decimals, trailing zeros dropped down to the step's: an input
  // between two steps shows as typed, a long one stays as wide as the picture leaves room for.
  const struct {
    Setting setting;
    double value;
    const char* text;
  } cases[] = {
      {Setting::zF, 0.155, "EtOH Frac: 0.155"},
      {Setting::zF, 0.15, "EtOH Frac: 0.15"},
      {Setting::zF, 0.15549, "EtOH Frac: 0.155"},
      {Setting::reboiler_efficiency_pct, 54.5, "Reboiler Efficiency: 54.5%"},
      {Setting::reboiler_efficiency_pct, 55, "Reboiler Efficiency: 55%"},
      {Setting::reboiler_efficiency_pct, 54.56, "Reboiler Efficiency: 54.6%"},
      {Setting::reboiler_power_kW, 20, "Reboiler Power: 20.0 kW"},
      {Setting::R, 1.2345678901234567, "Reflux Ratio: 1.2345678901234567"},
      {Setting::stages, 7, "Number of Stages: 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(picture_text(c.setting, c.value, "EtOH"), c.text) << c.value;
}

TEST(ModeTable, NamesShortNamesAndRanges) {
  ASSERT_NE(find_mode("Design Simulation"), nullptr);
  EXPECT_EQ(find_mode("design"), nullptr) << "the short form is the package's, not a name";
  EXPECT_EQ(mode_short_name(kLabMode), "Lab");
  EXPECT_EQ(mode_short_name(kDesignMode), "Design");
  EXPECT_EQ(mode_short_name("Pilot"), "Pilot");
  EXPECT_EQ(mode_names_text(), "\"Lab Simulation\" or \"Design Simulation\"");
  EXPECT_EQ(mode_names(), (std::vector<std::string>{"Lab Simulation", "Design Simulation"}));
  // The design mode takes the wide ranges whatever the system; lab ones are the system's.
  EXPECT_EQ(input_ranges(kDesignMode, kMethanolIsopropanol)->stages.maximum.value,
            kDesignRanges.stages.maximum.value);
  EXPECT_EQ(input_ranges(kLabMode, kEthanolWater)->TF_C.maximum.value,
            kEthanolWaterSystem.lab_ranges.TF_C.maximum.value);
  EXPECT_FALSE(input_ranges("Pilot", kEthanolWater));
}

}  // namespace
}  // namespace velmora
