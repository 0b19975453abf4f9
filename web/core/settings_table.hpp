// The sliders of the browser page: for each system and mode, every row of the settings table
// with its key (the cases file's column), caption, range, step and default, in page order.
#pragma once

#include <nlohmann/json.hpp>

namespace velmora {
struct BinarySystem;
}

namespace velmora::web {

// One system's part of the table: {"Lab Simulation": [row, ...], "Design Simulation": [...]}:
// each row the settings table's (setting_row_json) with the system's "label" (caption with its
// MVC), "caption" (and the range), "workbook_label", "min", "max", "min_text", "max_text",
// "default".
nlohmann::json system_table_json(const BinarySystem& system);

// {"System name": system_table_json(system), ...} for every system.
nlohmann::json settings_table_json();

}  // namespace velmora::web
