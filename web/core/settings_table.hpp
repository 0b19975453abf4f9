// The sliders of the browser page: for each system and mode, every setting with its key (the
// cases file's column), caption, range, step and default, in the order the page shows them.
#pragma once

#include <nlohmann/json.hpp>

namespace velmora::web {

// {"System name": {"Lab Simulation": [{"key", "caption", "min", "max", "min_text", "max_text",
// "step", "decimals", "default"}, ...], "Design Simulation": [...]}, ...}
nlohmann::json settings_table_json();

}  // namespace velmora::web
