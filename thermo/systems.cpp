// Coefficient tables of ethanol-water and methanol-isopropanol, exactly as fitted.
#include "thermo/systems.hpp"

#include <limits>

namespace velmora {

namespace {

const ComponentData kEthanol{
    .name = "ethanol",
    .liquid_density = {0.276, 0.276682673878301, 516.25, 0.2367},
    .molar_mass = 46,
    .liquid_heat_capacity = {238.308038502899, -2.38064232646184, 0.0133170564597485,
                             -3.19962372614431e-05, 3.15051120535816e-08},
    .vapour_heat_capacity = {53.777048429513, -0.207301605099529, 0.00142227077769417,
                             -2.62982313956358e-06, 2.39648619777309e-09, -1.08912257461417e-12,
                             1.9639329537972e-16},
    .heat_of_vaporization = {60.80360007232, 516.25, 0.38},
    .antoine = {8.13483752001364, 1662.48418828713, 238.131130005114},
    .liquid_viscosity = {-3.19704296163865, 740.842587280764, 0.00462910023228339,
                         -7.17154963859033e-06},
    .vapour_viscosity = {1.80855488628391, 0.30503751253849, -3.98371767057429e-05,
                         -2.57879071903066e-09},
    .surface_tension = {43.8068967433211, 516.25, 0.8},
};

const ComponentData kWater{
    .name = "water",
    .liquid_density = {0.325, 0.27, 647.13, 0.23},
    .molar_mass = 18,
    .liquid_heat_capacity = {-22.4170167713592, 0.876972155520207, -0.00257039287293562,
                             2.48383325796128e-06, 0},
    .vapour_heat_capacity = {33.1743818702509, -0.00324633355028777, 1.74365275243944e-05,
                             -5.97957584435752e-09, 0, 0, 0},
    .heat_of_vaporization = {54, 647.13, 0.34},
    .antoine = {8.05572952535223, 1723.64251152938, 233.076427486302},
    .liquid_viscosity = {-11.6224767105396, 1948.96319239153, 0.0216414289178841,
                         -1.59901179038427e-05},
    .vapour_viscosity = {22.8211228871081, 0.17386812650393, 0.000324647760278453,
                         -1.43337009669491e-07},
    .surface_tension = {134.833602882584, 647.13, 1},
};

// The density critical temperatures of this pair stand as fitted (508.31 for methanol,
// 512.58 for isopropanol), unlike the Tc of their latent-heat and surface-tension sets.
const ComponentData kMethanol{
    .name = "methanol",
    .liquid_density = {0.26785, 0.26475, 508.31, 0.243},
    .molar_mass = 32.04,
    .liquid_heat_capacity = {40.152, 0.31046, -0.0010291, 1.4598e-06, 0},
    .vapour_heat_capacity = {52.3587879977561, -0.20230896969683, 0.000942060372552304,
                             -1.53537116213389e-06, 1.29220098801123e-09, -5.55676000464971e-13,
                             9.62759837349274e-17},
    .heat_of_vaporization = {52.7227, 512.58, 0.377},
    .antoine = {7.87863, 1473.11, 230.0},
    .liquid_viscosity = {-5.09784545205327, 825.291050196868, 0.0106572138535414,
                         -1.25769422582265e-05},
    .vapour_viscosity = {-13.6114905125129, 0.385116094281068, -5.495563140641e-05,
                         -4.19697236214542e-09},
    .surface_tension = {44.3562723109448, 512.58, 0.8},
};

const ComponentData kIsopropanol{
    .name = "isopropanol",
    .liquid_density = {0.27197, 0.27192, 512.58, 0.2331},
    .molar_mass = 60.1,
    .liquid_heat_capacity = {72.525, 0.79553, -0.002633, 3.6498e-06, 0},
    .vapour_heat_capacity = {48.7560897957478, -0.0960832223874791, 0.00142277965769277,
                             -2.85799487787927e-06, 2.68889289477077e-09, -1.24099316759054e-12,
                             2.25612625596253e-16},
    .heat_of_vaporization = {58.9824, 508.31, 0.326},
    .antoine = {6.6604, 813.055, 132.93},
    .liquid_viscosity = {-7.46805518736289, 1546.37084290551, 0.0121313076217598,
                         -1.15802331708398e-05},
    .vapour_viscosity = {-10.1700701177911, 0.303446670903065, -3.77610517668669e-05,
                         -5.74274901840653e-09},
    .surface_tension = {42.4112326234903, 508.31, 0.8},
};

constexpr std::string_view kFittedSets =
    "coefficient sets fitted for this program over the column's range, kept exactly as fitted";

}  // namespace

const BinarySystem kEthanolWaterSystem{
    .name = kEthanolWater,
    .mvc_symbol = "EtOH",
    .wilson_parameters = {0.1388, 0.9296},
    .more_volatile = kEthanol,
    .less_volatile = kWater,
    .data_source = kFittedSets,
    .starts = {.xB = 0.0111,
               .dew_T_C = 78,
               // The curve flattens towards the azeotrope: a vapour-rich start there.
               .dew_bands = {{{0.75, 1, std::numeric_limits<double>::quiet_NaN()},
                              {0.6, 0.75, 0.55},
                              {0.5, 0.6, 0.3},
                              {0.35, 0.5, 0.1}}},
               .dew_band_count = 4,
               .dew_x_default = 0.01},
    .lab_ranges = {.stages = {Number::integer(5), Number::integer(10)},
                   .R = {Number::real(0.5), Number::real(3.5)},
                   .reboiler_power_kW = {Number::integer(10), Number::integer(60)},
                   .zF = {Number::real(0.1), Number::real(0.6)},
                   .F_Lh = {Number::integer(15), Number::integer(100)},
                   .TF_C = {Number::integer(20), Number::integer(49)},
                   .reboiler_efficiency_pct = {Number::integer(50), Number::integer(60)}},
    .defaults = {.R = Number::real(2.87),
                 .reboiler_power_kW = Number::real(21.1),
                 .zF = Number::real(0.15),
                 .F_Lh = Number::integer(45),
                 .TF_C = Number::integer(25),
                 .stages = Number::integer(7),
                 .reboiler_efficiency_pct = Number::integer(55)},
    .measured_azeotrope = MeasuredAzeotrope{.x = 0.894, .T_C = 78.15},
};

const BinarySystem kMethanolIsopropanolSystem{
    .name = kMethanolIsopropanol,
    .mvc_symbol = "MeOH",
    .wilson_parameters = {1.689, 0.5445},
    .more_volatile = kMethanol,
    .less_volatile = kIsopropanol,
    .data_source = kFittedSets,
    .starts = {.xB = 0.2511, .dew_T_C = 72, .dew_x_default = 0.5},
    .lab_ranges = {.stages = {Number::integer(5), Number::integer(10)},
                   .R = {Number::real(0.7), Number::integer(4)},
                   .reboiler_power_kW = {Number::integer(13), Number::integer(36)},
                   .zF = {Number::real(0.2), Number::real(0.7)},
                   .F_Lh = {Number::integer(28), Number::integer(83)},
                   .TF_C = {Number::integer(10), Number::integer(50)},
                   .reboiler_efficiency_pct = {Number::integer(50), Number::integer(60)}},
    .defaults = {.R = Number::real(1.5),
                 .reboiler_power_kW = Number::integer(23),
                 .zF = Number::real(0.44),
                 .F_Lh = Number::integer(45),
                 .TF_C = Number::integer(25),
                 .stages = Number::integer(7),
                 .reboiler_efficiency_pct = Number::integer(55)},
    .measured_azeotrope = std::nullopt,  // the pair boils without one
};

const BinarySystem* find_system(std::string_view name) {
  for (const BinarySystem* s : all_systems())
    if (s->name == name) return s;
  return nullptr;
}

std::span<const BinarySystem* const> all_systems() {
  static constexpr const BinarySystem* kAll[] = {&kEthanolWaterSystem, &kMethanolIsopropanolSystem};
  return kAll;
}

std::string system_names_text() {
  std::string text;
  const auto systems = all_systems();
  for (std::size_t i = 0; i < systems.size(); ++i) {
    if (i > 0) text += i + 1 == systems.size() ? " or " : ", ";
    text += '"' + std::string(systems[i]->name) + '"';
  }
  return text;
}

}  // namespace velmora
