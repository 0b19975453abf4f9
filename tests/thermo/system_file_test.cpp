// System files: the built-ins read from data bit for bit, malformed files refused by line and
// field with nothing changed, the ways to name a pair, and Wilson parameters that vary with T.
#include "thermo/system_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "thermo/equilibrium.hpp"
#include "thermo/properties.hpp"
#include "thermo/systems.hpp"
#include "thermo/validity.hpp"

namespace velmora {
namespace {

// A small user file: two compounds of its own (database forms) and a constant Wilson pair.
constexpr std::string_view kGoodFile = R"(# a lecturer's pair
[compound]
name = Lightane
short = L
cas = 1-1-1
molar_mass = 58.08
vapour_pressure = eq101 72.77713 -5752.936 -7.680083 6.83076E-06 2 range 178.45 508.2
liquid_density = eq105 1.1051 0.24556 508.21 0.27409 range 178 508.2
heat_of_vaporization = eq106 6.6943E+07 3.4736 -8.9271 10.062 -4.1656 508.1
liquid_heat_capacity = eq16 107130 725.57 0.95296 0.025981 -0.00001439
liquid_viscosity = eq101 -14.064 1000.7 0.45349 3.9456E-07 2

[compound]
name = Heavane
cas = 2-2-2
molar_mass = 18.015
vapour_pressure = eq101 73.649 -7258.2 -7.3037 4.1653E-06 2
liquid_density = eq105 5.459 0.30542 647.13 0.081
heat_of_vaporization = eq106 5.2053E+07 0.3199 -0.212 0.25795 0 647.13
liquid_heat_capacity = eq100 276370 -2090.1 8.125 -0.014116 9.3701E-06
liquid_viscosity = eq101 -52.843 3703.6 5.866 -5.879E-29 10

[system]
name = Test pair
components = Heavane + Lightane
wilson = 0.4 0.2
)";

std::filesystem::path write_file(const std::string& name, std::string_view text) {
  const auto path = std::filesystem::temp_directory_path() / ("velmora_" + name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string s(text);
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return s.replace(at, from.size(), to);
}

TEST(SystemFile, ComponentOneIsTheLowerBoilingWhateverTheOrderNamed) {
  const BinarySystem sys = read_system_text(kGoodFile, "good.vsys");
  EXPECT_EQ(sys.more_volatile.name, "Lightane");
  EXPECT_EQ(sys.less_volatile.name, "Heavane");
  // Named heavy first: Lambda12 and Lambda21 swap with the compounds.
  EXPECT_EQ(sys.wilson_parameters[0], 0.2);
  EXPECT_EQ(sys.wilson_parameters[1], 0.4);
  EXPECT_EQ(sys.mvc_symbol, "L");
  EXPECT_EQ(sys.less_volatile.short_name, "Heavane");  // no short name: the name
  EXPECT_LT(normal_boiling_point(sys.more_volatile), normal_boiling_point(sys.less_volatile));
  // The settings rule filled what the file left out.
  EXPECT_FALSE(sys.settings_rule.empty());
  EXPECT_LT(sys.defaults.TF_C.value, bubble_point_temperature(sys, sys.defaults.zF.value, 760));
}

// Each fault names its line and field; the registry is as before.
TEST(SystemFile, MalformedFilesAreRefusedByLineAndFieldAndNothingChanges) {
  const struct {
    std::string_view what, from, to;
    int line;
    std::string_view field, reason;
  } cases[] = {
      {"unknown form", "eq101 73.649", "eq999 73.649", 17, "vapour_pressure", "unknown form eq999"},
      {"form of another property", "eq105 5.459", "eq16 5.459", 18, "liquid_density",
       "does not serve"},
      {"coefficient count", "eq105 5.459 0.30542 647.13 0.081", "eq105 5.459 0.30542", 18,
       "liquid_density", "takes 4 coefficients, found 2"},
      {"not finite", "molar_mass = 18.015", "molar_mass = inf", 16, "molar_mass",
       "\"inf\" is not a"},
      {"not a number", "wilson = 0.4 0.2", "wilson = 0.4 two", 26, "wilson", "not a number"},
      {"missing property", "liquid_viscosity = eq101 -52.843 3703.6 5.866 -5.879E-29 10\n", "", 13,
       "liquid_viscosity", "missing for compound Heavane"},
      {"duplicate key", "wilson = 0.4 0.2", "wilson = 0.4 0.2\nwilson = 0.5 0.2", 27, "wilson",
       "given twice (first on line 26)"},
      {"unknown compound", "Heavane + Lightane", "Heavane + Nothing", 25, "components",
       "no compound named Nothing"},
      {"unknown key", "name = Test pair", "nmae = Test pair", 24, "nmae", "unknown key"},
      {"no Wilson", "wilson = 0.4 0.2", "", 23, "wilson", "no Wilson parameters"},
      {"bad range", "range 178 508.2", "range 508.2 178", 8, "liquid_density", "not a range"},
      {"line without =", "[system]\n", "[system]\nhello\n", 24, "", "expected \"key = value\""},
  };
  const auto before = all_systems().size();
  for (const auto& c : cases) {
    const std::string text = replaced(kGoodFile, c.from, c.to);
    const auto path = write_file("bad.vsys", text);
    try {
      load_system_file(path);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SystemFileError& e) {
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
      EXPECT_EQ(e.field, c.field) << c.what << ": " << e.what();
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.vsys"), std::string::npos);
    }
    std::filesystem::remove(path);
  }
  EXPECT_EQ(all_systems().size(), before);
  EXPECT_EQ(find_system("Test pair"), nullptr);
}

TEST(SystemFile, AUserFileIsAddedOnceAndNamesLibraryCompounds) {
  const auto path = write_file("lab.vsys", R"([system]
name = Lab acetone-water
components = Water / 67-64-1
wilson = 0.3 0.6
)");
  const auto before = all_systems().size();
  const BinarySystem& sys = load_system_file(path);
  EXPECT_EQ(all_systems().size(), before + 1);
  EXPECT_EQ(all_systems().back(), &sys);
  EXPECT_EQ(find_system("lab acetone-water"), &sys);
  EXPECT_EQ(sys.more_volatile.cas, "67-64-1");
  EXPECT_EQ(sys.wilson_parameters[0], 0.6);  // acetone is component 1
  EXPECT_EQ(sys.origin, SystemOrigin::user_file);
  EXPECT_EQ(&load_system_file(path), &sys);  // the same file again: the same system
  // Another file of the same name is refused.
  const auto other = write_file("lab2.vsys", R"([system]
name = LAB ACETONE-WATER
components = Water / 67-64-1
wilson = 0.35 0.6
)");
  EXPECT_THROW(load_system_file(other), SystemFileError);
  EXPECT_EQ(all_systems().size(), before + 1);
  std::filesystem::remove(other);
  std::filesystem::remove(path);
}

TEST(SystemNames, EveryAcceptedFormFindsThePair) {
  const BinarySystem* acetone_water = find_system("Acetone/Water");
  ASSERT_NE(acetone_water, nullptr);
  EXPECT_EQ(acetone_water->more_volatile.name, "Acetone");
  const struct {
    std::string_view name;
    const BinarySystem* want;
  } cases[] = {
      {"Ethanol-Water System", &kEthanolWaterSystem},
      {"methanol-isopropanol system", &kMethanolIsopropanolSystem},
      {"EtOH-H2O", &kEthanolWaterSystem},
      {"ethanol/water", &kEthanolWaterSystem},  // the library's copy is the built-in
      {"Water + Ethanol", &kEthanolWaterSystem},
      {"64-17-5/7732-18-5", &kEthanolWaterSystem},
      {"MeOH/IPA", &kMethanolIsopropanolSystem},
      {"acetone/water", acetone_water},
      {"Water + Acetone", acetone_water},
      {"67-64-1/7732-18-5", acetone_water},
      {"7732-18-5 + 67-64-1", acetone_water},
      {"WATER / ACETONE", acetone_water},
      {"acetone", nullptr},
      {"acetone/acetone", nullptr},
      {"Acetone-Water", acetone_water},  // its short name
      {"acetone water", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(find_system(c.name), c.want) << c.name;
}

TEST(SystemNames, BuiltInsFirstThenTheLibrary) {
  const auto systems = all_systems();
  ASSERT_GT(systems.size(), 100u);
  EXPECT_EQ(systems[0], &kEthanolWaterSystem);
  EXPECT_EQ(systems[1], &kMethanolIsopropanolSystem);
  for (std::size_t i = 2; i < systems.size(); ++i)
    if (systems[i]->origin == SystemOrigin::built_in) ADD_FAILURE() << systems[i]->name;
  // Every name resolves to its own system: no alias is shadowed by another pair's.
  for (const BinarySystem* s : systems) EXPECT_EQ(find_system(s->name), s) << s->name;
}

// Lambda_ij = exp(a_ij + b_ij / T) reduces to the constant case when b = 0; with b it moves
// the bubble point, which the solve must follow rather than hold at its start.
TEST(SystemFile, TemperatureDependentWilsonAgreesWithConstantAtBZero) {
  BinarySystem constant = read_system_text(kGoodFile, "c.vsys");
  BinarySystem varying = constant;
  varying.wilson_temperature = std::array<double, 4>{std::log(0.2), 0, std::log(0.4), 0};
  for (double x : {0.1, 0.5, 0.9}) {
    EXPECT_NEAR(bubble_point_temperature(varying, x, 760),
                bubble_point_temperature(constant, x, 760), 1e-9);
  }
  varying.wilson_temperature = std::array<double, 4>{std::log(0.2), -100, std::log(0.4), 50};
  const double T = bubble_point_temperature(varying, 0.5, 760);
  const auto [g1, g2] = PureComponentProperties(varying, T).activity_coefficients(0.5);
  const auto [P1, P2] = PureComponentProperties(varying, T).vapour_pressure_mmHg();
  EXPECT_NEAR(0.5 * g1 * P1 + 0.5 * g2 * P2, 760, 1e-6);
}

// A run beyond a correlation's range says which property of which compound, and how far.
TEST(RangeWarnings, NamePropertyCompoundAndDistance) {
  EXPECT_TRUE(range_warnings(kEthanolWaterSystem, -50, 200).empty());  // fitted sets: no range
  BinarySystem sys = kEthanolWaterSystem;
  auto& vp = *sys.more_volatile.correlations[static_cast<int>(Property::vapour_pressure)];
  vp.T_min_K = 300.15;
  vp.T_max_K = 340.15;
  auto& cp = *sys.less_volatile.correlations[static_cast<int>(Property::liquid_heat_capacity)];
  cp.T_min_K = 303.15;  // 30 degC: the enthalpies' reference at 25 degC lies below
  cp.T_max_K = 400;
  EXPECT_EQ(range_warnings(sys, 40, 60),
            (std::vector<std::string>{"Liquid heat capacity of water is used down to "
                                      "25.0 \u00b0C, 5.0 K below its range (30.0 to 126.9 "
                                      "\u00b0C)"}));
  const auto w = range_warnings(sys, 20, 90);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0],
            "Vapour pressure of ethanol is used down to 20.0 \u00b0C, 7.0 K below and up to "
            "90.0 \u00b0C, 23.0 K above its range (27.0 to 67.0 \u00b0C)");
}

}  // namespace
}  // namespace velmora
