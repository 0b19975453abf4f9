// The phase diagram of a system as one JSON object: the batch tool's --phase-diagram file and
// the browser's phase diagram, made in this one place.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "column/phase_diagram.hpp"
#include "thermo/systems.hpp"

namespace velmora {

// {"x", "T": degC}, or null when the system has no azeotrope.
nlohmann::json azeotrope_record(const std::optional<Azeotrope>& azeotrope);

// {"system", "x", "T_bubble", "y", "T_dew", "boiling_points", "azeotrope"}: the curves point by
// point (null where a value is not finite), temperatures in degC.
nlohmann::json phase_diagram_record(const BinarySystem& sys, const PhaseDiagram& d);

}  // namespace velmora
