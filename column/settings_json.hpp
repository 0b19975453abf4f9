// The settings table and the mode table as JSON, for the front ends that read them through a
// binding (the Python module, the browser page): the same names and precisions as the window.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "column/settings.hpp"

namespace velmora {

// One setting's row: "index" (its place in the table: the cases file's column order), "key",
// "short_name", "caption" (the MVC left out), "unit", "unit_joined", "group" ("feed"/"column"),
// "column", "step", "decimals" (what an entry keeps), "step_decimals" (what a shown value keeps at
// least), "result_decimals", "whole", "workbook_label" and "picture_label" ("{mvc}" left in for the
// caller's system), and "target_vary": its place among the settings a target may vary, null for the
// others.
nlohmann::json setting_row_json(Setting s);

// Every row in table order.
nlohmann::json settings_table_rows_json();

// [{"name": "Lab Simulation", "short_name": "Lab", "design": false}, ...].
nlohmann::json mode_table_json();

}  // namespace velmora
