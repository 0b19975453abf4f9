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

struct SimulationSettings {
  std::string name;
  std::string system;                   // "Ethanol-Water System" or "Methanol-Isopropanol System"
  std::string mode;                     // "Lab Simulation" or "Design Simulation"
  double F_Lh = 45;                     // feed rate, L/h
  double zF = 0.15;                     // feed MVC mole fraction
  double TF_C = 25;                     // feed temperature, degC
  double R = 2.87;                      // reflux ratio
  int stages = 7;                       // number of stages (the integer part of the stage entry)
  double reboiler_power_kW = 21.1;      // reboiler power, kW
  double reboiler_efficiency_pct = 55;  // reboiler efficiency, %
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
