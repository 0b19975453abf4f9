// The sliders of the browser page: for each system and mode, every row of the settings table
// with its key (the cases file's column), caption, range, step and default, in page order.
#pragma once

#include <nlohmann/json.hpp>

namespace velmora {
struct BinarySystem;
}

namespace velmora::web {

// One system's part of the table: {"Lab Simulation": [...], "Design Simulation": [...]}.
nlohmann::json system_table_json(const BinarySystem& system);

// {"System name": {"Lab Simulation": [{"key", "caption", "min", "max", "min_text", "max_text",
// "step", "decimals", "default"}, ...], "Design Simulation": [...]}, ...}
nlohmann::json settings_table_json();

}  // namespace velmora::web
