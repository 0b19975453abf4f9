// The inputs of one run and the input ranges and defaults that the page and the batch tool apply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "column/number_text.hpp"
#include "thermo/systems.hpp"

namespace velmora {

inline constexpr std::string_view kLabMode = "Lab Simulation";
inline constexpr std::string_view kDesignMode = "Design Simulation";

// The values start as the first system's defaults (its record holds them), as the page starts.
struct SimulationSettings {
  std::string name;
  std::string system;  // "Ethanol-Water System" or "Methanol-Isopropanol System"
  std::string mode;    // "Lab Simulation" or "Design Simulation"
  double F_Lh = kEthanolWaterSystem.defaults.F_Lh.value;  // feed rate, L/h
  double zF = kEthanolWaterSystem.defaults.zF.value;      // feed MVC mole fraction
  double TF_C = kEthanolWaterSystem.defaults.TF_C.value;  // feed temperature, degC
  double R = kEthanolWaterSystem.defaults.R.value;        // reflux ratio
  // Number of stages (the integer part of the stage entry).
  int stages = static_cast<int>(kEthanolWaterSystem.defaults.stages.value);
  double reboiler_power_kW = kEthanolWaterSystem.defaults.reboiler_power_kW.value;  // kW
  double reboiler_efficiency_pct = kEthanolWaterSystem.defaults.reboiler_efficiency_pct.value;  // %
};

// Ranges of the Lab table for the system, or of the Design table; nullopt for an unknown
// mode or system.
std::optional<InputRanges> input_ranges(std::string_view mode, std::string_view system);

// Defaults written into the inputs when the user chooses a system.
std::optional<SystemDefaults> system_defaults(std::string_view system);

// The settings the page starts a system with, in either mode: the system's defaults for reflux,
// reboiler power and feed composition, the common ones for the rest.
SimulationSettings default_settings(const BinarySystem& sys, std::string_view mode);

}  // namespace velmora
