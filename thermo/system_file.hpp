// The system file: compounds with their correlations and binary pairs with Wilson parameters,
// in lines of "key = value" under [compound] and [system] headings (docs/systems.md).
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "thermo/systems.hpp"

namespace velmora {

// What a file holds: its compounds and its systems.
struct SystemFile {
  std::vector<ComponentData> compounds;
  std::vector<BinarySystem> systems;
};

// Every compound and system of a file's text, component 1 of each system the lower normal
// boiling point. Components may name compounds of the file itself or of known (by name, short
// name or CAS number). Throws SystemFileError naming line, field and reason for the first fault.
SystemFile read_system_file(std::string_view text, std::string_view file, SystemOrigin origin,
                            std::span<const ComponentData* const> known = {});

}  // namespace velmora
